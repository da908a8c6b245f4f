/*
 * Shows a title over a caption on the left and a status symbol at the right edge. The current
 * Status is kept in m_status, and applyStatus maps it onto the symbol's name and colour.
 * applyStatus runs at construction, on every setStatus and on each palette change, so the symbol's
 * colour follows the theme.
 */
#include "ui/common/status_row.h"

#include "ui/common/elided_label.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

StatusRow::StatusRow(const QString &title, const QString &caption, Status status, QWidget *parent)
    : QWidget(parent), m_status(status) {
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(title, theme::TextStyle::subheadline, this);
    m_caption = new ElidedLabel(caption, theme::TextStyle::caption, this);
    m_caption->setHierarchy(theme::Hierarchy::secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_caption);
    // Stretch 1 gives the texts all the spare width, which keeps the symbol at its natural size at
    // the end of the line.
    line->addLayout(texts, 1);
    // The symbol starts with no name and no colour; applyStatus fills both in before the
    // constructor returns.
    m_symbol = new SymbolView(QString(), QColor(), 15, this);
    line->addWidget(m_symbol, 0, Qt::AlignVCenter);
    applyStatus();
}

void StatusRow::setTitle(const QString &title) {
    m_title->setText(title);
}

void StatusRow::setCaption(const QString &caption) {
    m_caption->setText(caption);
}

QString StatusRow::title() const {
    return m_title->text();
}

QString StatusRow::caption() const {
    return m_caption->text();
}

void StatusRow::setContentsMarginsOfRow(const QMargins &margins) {
    // This acts on the outer horizontal layout the constructor installed on the widget.
    layout()->setContentsMargins(margins);
}

void StatusRow::setStatus(Status status) {
    m_status = status;
    applyStatus();
}

void StatusRow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The status is applied again after the base handler, so the palette has already changed when
    // the colour is looked up.
    if (event->type() == QEvent::PaletteChange)
        applyStatus();
}

void StatusRow::applyStatus() {
    switch (m_status) {
    case Status::done:
        m_symbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_symbol->setColor(theme::SystemColor::green);
        break;
    case Status::waiting:
        m_symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
        m_symbol->setColor(theme::SystemColor::orange);
        break;
    case Status::absent:
        m_symbol->setSymbol(QStringLiteral("minus.circle.fill"));
        // For absent, the explicit colour is cleared and the tertiary hierarchy is set instead.
        // The other cases set a system colour directly.
        m_symbol->setColor(QColor());
        m_symbol->setHierarchy(theme::Hierarchy::tertiary);
        break;
    }
}

} // namespace halvane
