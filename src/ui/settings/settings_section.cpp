/*
 * Builds a settings section: an optional header label, a card box holding the rows, and a footer
 * label added on first use, all in m_outer. addRow puts a hairline before every row after the
 * first, and a DividerFollower ties that hairline's visibility to the row that follows it. The
 * box's fill and stroke are recomputed whenever the appearance changes.
 */
#include "ui/settings/settings_section.h"

#include "ui/common/card.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Keeps a row's divider shown exactly while the row is.
class DividerFollower final : public QObject {
public:
    // Parented to the row, so it is deleted with the row. It sets the divider's state at once,
    // because the row may already be hidden.
    DividerFollower(QWidget *row, QWidget *divider) : QObject(row), m_divider(divider) {
        row->installEventFilter(this);
        divider->setVisible(!row->isHidden());
    }

protected:
    // Explicit show and hide of the row arrive as ShowToParent and HideToParent. isHidden()
    // reflects only that explicit state, so hiding an ancestor does not hide the divider.
    // Returning false lets the event go on.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            m_divider->setVisible(!static_cast<QWidget *>(watched)->isHidden());
        return false;
    }

private:
    QWidget *m_divider;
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
    auto *box = new Card(QColor(), 8, this);
    theme::followAppearance(box, [box] {
        // Dark appearance uses 6 % fill and 12 % stroke of the primary colour; light uses 3.5 %
        // and 8 %.
        box->setFill(theme::withAlpha(theme::primary(box), theme::isDark(box) ? 0.06 : 0.035));
        box->setStroke(theme::withAlpha(theme::primary(box), theme::isDark(box) ? 0.12 : 0.08));
    });
    m_box = box;
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_outer->addWidget(m_box);
}

QMargins SettingsSection::rowMargins() {
    return {12, 8, 12, 8};
}

// Takes ownership of the row. Its layout margins are replaced by rowMargins() only when all four
// are zero, so a row with margins of its own keeps them. For example, a layout at 0,0,0,0 becomes
// 12,8,12,8.
void SettingsSection::addRow(QWidget *row) {
    row->setParent(m_box);
    if (row->layout() && row->layout()->contentsMargins().isNull())
        row->layout()->setContentsMargins(rowMargins());
    if (m_rows->count() > 0) {
        auto *line = new QWidget(m_box);
        auto *inset = new QHBoxLayout(line);
        inset->setContentsMargins(12, 0, 12, 0);
        inset->addWidget(new Divider(Qt::Horizontal, line));
        m_rows->addWidget(line);
        new DividerFollower(row, line);
    }
    m_rows->addWidget(row);
}

void SettingsSection::setFooter(const QString &text) {
    // Later calls only change the text, so the footer stays a single label at the bottom of
    // m_outer.
    if (m_footer) {
        m_footer->setText(text);
        return;
    }
    m_footer = static_cast<QLabel *>(captionText(text));
    m_footer->setParent(this);
    m_footer->setContentsMargins(4, 0, 4, 0);
    m_outer->addWidget(m_footer);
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
    toggle->setParent(row); // in the palette's highlight, the cyan of its appearance
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(line);
    if (below) {
        below->setParent(row);
        column->addWidget(below);
    }
    return row;
}

// The label is returned with no parent; the caller's layout or setParent takes ownership.
QWidget *SettingsSection::captionText(const QString &text) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::setTextStyle(label, theme::TextStyle::caption, theme::Hierarchy::secondary);
    return label;
}

} // namespace halvane
