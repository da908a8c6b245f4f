#include "ui/settings/settings_form.h"

#include "ui/common/slim_scroll_bar.h"
#include "ui/common/theme.h"
#include "ui/settings/settings_section.h"

#include <QVBoxLayout>

namespace halvane {

SettingsForm::SettingsForm(QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own (it shows no focus): a control Tab reaches scrolls itself into view.
    setFocusPolicy(Qt::NoFocus);
    SlimScrollBar::install(this, SlimScrollBar::windowLook);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                                 theme::standardPadding);
    m_column->setSpacing(18);
    m_column->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

SettingsSection *SettingsForm::addSection(const QString &header) {
    auto *section = new SettingsSection(header);
    addWidget(section);
    return section;
}

void SettingsForm::addWidget(QWidget *widget) {
    // Before the trailing stretch, so the sections sit at the top.
    m_column->insertWidget(m_column->count() - 1, widget);
}

void SettingsForm::addStretch() {
    m_column->insertStretch(m_column->count() - 1, 1);
}

} // namespace halvane
