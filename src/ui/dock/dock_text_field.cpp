/*
 * A one-line text input drawn on a painted rounded fill. A frameless QLineEdit sits in a
 * horizontal row, with an optional leading symbol inserted in front of it and an optional clear
 * button appended after it. The line edit's text changes and return presses are passed on as this
 * widget's own signals, and each text change also decides again whether the clear button shows.
 * Font and colours come from the theme in refreshLook, which runs at construction and again on
 * every palette change; paintEvent draws the fill and its corner radius.
 */
#include "ui/dock/dock_text_field.h"

#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace halvane {

DockTextField::DockTextField(const QString &placeholder, theme::TextStyle style, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_style(style) {
    // Leaves the area outside the rounded path drawn in paintEvent see-through, rather than filled
    // with the palette background.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    // These are the default 8-point insets on every side; setPadding replaces them.
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Stretch 1 gives the line edit all the spare width, so the symbol and the clear button keep
    // their natural size at the ends.
    row->addWidget(m_edit, 1);
    // Focus given to the field, by setFocus or by tab order, goes straight to the line edit.
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Runs before the relay, so the clear button's visibility already matches the new text
        // when listeners react.
        refreshClear();
        emit textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &DockTextField::submitted);
    refreshLook();
}

QString DockTextField::text() const {
    return m_edit->text();
}

void DockTextField::setText(const QString &text) {
    // Guarded so that setting the same text leaves the line edit and its cursor as they are.
    if (text != m_edit->text())
        m_edit->setText(text);
}

void DockTextField::setLeadingSymbol(const QString &name) {
    // The symbol view is created on the first call only and placed at index 0, ahead of the line
    // edit. Later calls just swap its symbol.
    if (!m_leading) {
        m_leading = new SymbolView(name, QColor(), theme::pixelSize(m_style), this);
        m_leading->setHierarchy(theme::Hierarchy::secondary);
        // The cast holds because the constructor installed a QHBoxLayout as this widget's layout.
        static_cast<QHBoxLayout *>(layout())->insertWidget(0, m_leading);
    }
    m_leading->setSymbol(name);
}

void DockTextField::setClearButton(bool shown) {
    // Kept apart from the button because the button is never deleted once it is made; refreshClear
    // only toggles its visibility.
    m_clearWanted = shown;
    if (shown && !m_clear) {
        m_clear = new PlainButton(this);
        m_clear->setObjectName(QStringLiteral("clearButton"));
        m_clear->setAccessibleName(QStringLiteral("Clear"));
        auto *inner = new QHBoxLayout(m_clear);
        inner->setContentsMargins(0, 0, 0, 0);
        // No parent is given here: adding it to the inner layout reparents it into the button.
        auto *symbol = new SymbolView(QStringLiteral("xmark.circle.fill"), QColor(), theme::pixelSize(m_style));
        symbol->setHierarchy(theme::Hierarchy::secondary);
        // Clicks over the symbol fall through to the button beneath it.
        symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(symbol);
        // Appended after the line edit, so it sits at the trailing end of the row.
        layout()->addWidget(m_clear);
        // Clearing emits textChanged with an empty string, and refreshClear then hides this
        // button.
        connect(m_clear, &QAbstractButton::clicked, m_edit, &QLineEdit::clear);
    }
    refreshClear();
}

void DockTextField::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void DockTextField::setPadding(int horizontal, int vertical) {
    // Replaces the constructor's 8-point insets; for example, setPadding(12, 4) gives 12 left and
    // right and 4 top and bottom.
    layout()->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void DockTextField::setFill(const QColor &fill) {
    m_fill = fill;
    update();
}

void DockTextField::refreshClear() {
    // Shown only when it is wanted and the text is non-empty. With no button created yet, there is
    // nothing to update.
    if (m_clear)
        m_clear->setVisible(m_clearWanted && !m_edit->text().isEmpty());
}

void DockTextField::refreshLook() {
    m_edit->setFont(theme::font(m_style));
    QPalette palette = m_edit->palette();
    // A transparent base lets the painted fill show through the frameless line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme::primary(this));
    palette.setColor(QPalette::PlaceholderText, theme::tertiary(this));
    // Selections use the theme's cyan at 35 % opacity.
    palette.setColor(QPalette::Highlight, theme::withAlpha(theme::cyan(this), 0.35));
    palette.setColor(QPalette::HighlightedText, theme::primary(this));
    m_edit->setPalette(palette);
}

void DockTextField::changeEvent(QEvent *event) {
    // Theme colours may differ after a palette change, so the line edit's explicit palette is
    // rebuilt.
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
    QWidget::changeEvent(event);
}

void DockTextField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // An invalid fill, the default, falls back to the theme's quaternary colour, so
    // setFill(QColor()) restores the default.
    painter.setBrush(m_fill.isValid() ? m_fill : theme::quaternary(this));
    painter.drawPath(theme::continuousRoundedRect(QRectF(rect()), m_radius));
}

} // namespace halvane
