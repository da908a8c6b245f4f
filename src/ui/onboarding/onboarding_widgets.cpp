#include "ui/onboarding/onboarding_widgets.h"

#include "ui/main_window/main_window_scroll_area.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace halvane::onboarding {

QLabel *wrappedText(const QString &text, theme::TextStyle style, theme::Hierarchy level, Qt::Alignment alignment,
                    QFont::Weight weight, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFont(theme::font(style, weight));
    theme::setTextColor(label, level);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A wrapped label's own minimum is its height at a narrow width, far taller than at the page's width: its height
    // comes from height-for-width instead, so a scrolling page is only as tall as its text at the actual width.
    label->setMinimumSize(1, 1);
    return label;
}

QString emphasisMarkup(const QString &text) {
    QString out;
    const QStringList parts = text.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Odd pieces lie between a pair of markers; a marker without its partner is shown as written.
        const bool closed = i % 2 == 1 && i + 1 < parts.size();
        const bool unpaired = i % 2 == 1 && !closed;
        if (unpaired)
            out += QStringLiteral("**");
        out += closed ? QStringLiteral("<b>") + parts[i].toHtmlEscaped() + QStringLiteral("</b>")
                      : parts[i].toHtmlEscaped();
    }
    return out;
}

QLabel *emphasizedText(const QString &text, theme::TextStyle style, theme::Hierarchy level, QWidget *parent) {
    auto *label = wrappedText(QString(), style, level, Qt::AlignLeft, QFont::Normal, parent);
    label->setTextFormat(Qt::RichText);
    label->setText(emphasisMarkup(text));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    return label;
}

QScrollArea *verticalScrollArea(QWidget *content, QWidget *parent) {
    // The main window's scroll area: see-through, a slim bar, and as tall as its content wants, so a window that
    // takes its screen's height shows the page whole where it can.
    auto *scroll = new MainWindowScrollArea(Qt::Vertical, parent);
    scroll->setContent(content);
    return scroll;
}

int pageHeight(const QScrollArea *scroll, int width) {
    const QWidget *content = scroll->widget();
    if (!content)
        return 0;
    const int inner = width - scroll->verticalScrollBar()->sizeHint().width();
    return content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
}

} // namespace halvane::onboarding
