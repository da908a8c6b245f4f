#include "ui/common/choice_menu.h"

#include "ui/common/theme.h"

#include <QActionGroup>

namespace halvane {

ChoiceMenu::ChoiceMenu(QWidget *anchor) : QMenu(anchor), m_anchor(anchor), m_group(new QActionGroup(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    takeLookOf(this, anchor);
}

QAction *ChoiceMenu::addChoice(const QString &text, bool chosen, std::function<void()> choose) {
    QAction *action = addAction(text);
    action->setCheckable(true);
    action->setChecked(chosen);
    m_group->addAction(action);
    connect(action, &QAction::triggered, this, [choose = std::move(choose)] {
        if (choose)
            choose();
    });
    return action;
}

void ChoiceMenu::popupBelow(int gap) {
    if (!m_anchor)
        return;
    setMinimumWidth(m_anchor->width());
    popup(m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + gap)));
    // The keyboard starts on the current value: the arrows move from it, not from an end of the list.
    if (QAction *chosen = chosenAction())
        setActiveAction(chosen);
}

QAction *ChoiceMenu::chosenAction() const {
    return m_group->checkedAction();
}

void ChoiceMenu::takeLookOf(QMenu *menu, const QWidget *anchor) {
    if (!menu)
        return;
    // A pop-up is a window of its own and inherits no palette: hand it the anchor's appearance.
    theme::applyAppearance(menu, theme::appearanceOf(anchor));
    menu->setFont(theme::font(theme::TextStyle::body));
}

} // namespace halvane
