#include "ui/settings/settings_section.h"

#include "ui/common/elided_label.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The rounded box of the rows, with a hairline between visible rows.
class SectionBox final : public QWidget {
public:
    explicit SectionBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = theme::isDark(this);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = theme::continuousRoundedRect(frame, 8);
        painter.fillPath(shape, theme::withAlpha(theme::primary(this), dark ? 0.06 : 0.035));
        painter.setPen(QPen(theme::withAlpha(theme::primary(this), dark ? 0.12 : 0.08), 1));
        painter.drawPath(shape);
        const QLayout *rows = layout();
        bool first = true;
        for (int i = 0; rows && i < rows->count(); ++i) {
            const QWidget *row = rows->itemAt(i)->widget();
            if (!row || row->isHidden())
                continue;
            if (!first) {
                const qreal y = row->geometry().top() - 0.5;
                painter.setPen(QPen(theme::withAlpha(theme::primary(this), dark ? 0.12 : 0.08), 1));
                painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
            }
            first = false;
        }
    }
    bool event(QEvent *event) override {
        // A row shown or hidden moves the dividers.
        if (event->type() == QEvent::LayoutRequest)
            update();
        return QWidget::event(event);
    }
};

} // namespace

SettingsSection::SettingsSection(const QString &header, QWidget *parent) : QWidget(parent) {
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(6);
    if (!header.isEmpty()) {
        auto *title = new ElidedLabel(header, theme::TextStyle::headline, this);
        title->setContentsMargins(4, 0, 4, 0);
        m_outer->addWidget(title);
    }
    m_box = new SectionBox(this);
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(1); // room for the hairline
    m_outer->addWidget(m_box);
}

QMargins SettingsSection::rowMargins() {
    return {12, 8, 12, 8};
}

void SettingsSection::addRow(QWidget *row) {
    row->setParent(m_box);
    if (row->layout() && row->layout()->contentsMargins().isNull())
        row->layout()->setContentsMargins(rowMargins());
    m_rows->addWidget(row);
}

void SettingsSection::setFooter(const QString &text) {
    QWidget *footer = captionText(text);
    footer->setParent(this);
    footer->setContentsMargins(4, 0, 4, 0);
    m_outer->addWidget(footer);
}

QWidget *SettingsSection::toggleRow(const QString &title, ToggleSwitch *toggle, QWidget *below) {
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(rowMargins());
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::standardSpacing);
    auto *label = new ElidedLabel(title, theme::TextStyle::body, row);
    line->addWidget(label, 1);
    toggle->setParent(row);
    toggle->setTint(theme::cyan(row));
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(line);
    if (below) {
        below->setParent(row);
        column->addWidget(below);
    }
    return row;
}

QWidget *SettingsSection::captionText(const QString &text) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::setTextStyle(label, theme::TextStyle::caption, theme::Hierarchy::secondary);
    return label;
}

} // namespace halvane
