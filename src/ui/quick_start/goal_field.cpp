/*
 * Keeps a plain-text editor at a fixed height that follows its wrapped line count: every text
 * change and every resize recounts the laid-out lines and sets the height for two to three of
 * them. Past three lines the height stays put and the editor scrolls to keep the cursor in view,
 * with both scroll bars hidden. Return is handled before the base class sees it.
 */
#include "ui/quick_start/goal_field.h"

#include "ui/common/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace halvane {

namespace {
constexpr int minimumLines = 2;
constexpr int maximumLines = 3;
} // namespace

GoalField::GoalField(const QString &placeholder, QWidget *parent) : QPlainTextEdit(parent) {
    setPlaceholderText(placeholder);
    setFont(theme::font(theme::TextStyle::body));
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    // Drawn on the card behind it.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightForLines(minimumLines));
    connect(this, &QPlainTextEdit::textChanged, this, &GoalField::fitToText);
}

int GoalField::heightForLines(int lines) const {
    // Line spacing times lines, rounded up, plus 2: with a spacing of 17.5, two lines give 35 + 2
    // = 37 and three give 53 + 2 = 55.
    return qCeil(QFontMetricsF(font()).lineSpacing() * lines) + 2;
}

void GoalField::fitToText() {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = std::clamp(lines, minimumLines, maximumLines);
    setFixedHeight(heightForLines(shown));
    if (lines > maximumLines)
        ensureCursorVisible();
}

QSize GoalField::sizeHint() const {
    return QSize(200, height());
}

QSize GoalField::minimumSizeHint() const {
    return QSize(40, heightForLines(minimumLines));
}

void GoalField::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text anew.
    fitToText();
}

void GoalField::keyPressEvent(QKeyEvent *event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        emit submitted();
        return;
    }
    if (isReturn) {
        // Shift+Return adds a plain newline and is accepted here, so the base class never handles
        // it.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace halvane
