#pragma once

#include <QMenu>

#include <functional>

class QActionGroup;

namespace halvane {

// The kit's pop-up list of choices (durations, minutes, cycles): it takes the look of the surface it opens from
// (the dark panel gives a dark list) and shows one choice as chosen, with a radio mark rather than check boxes.
class ChoiceMenu : public QMenu {
    Q_OBJECT

public:
    // `anchor` is the control the list opens from; the list takes its appearance.
    explicit ChoiceMenu(QWidget *anchor);

    QAction *addChoice(const QString &text, bool chosen, std::function<void()> choose);
    // Opens under the anchor, at least as wide as it, `gap` pixels below, with the chosen entry highlighted.
    void popupBelow(int gap = 4);
    QAction *chosenAction() const;

    // Gives any menu the palette, font and frame the kit's menus share.
    static void takeLookOf(QMenu *menu, const QWidget *anchor);

private:
    QWidget *m_anchor;
    QActionGroup *m_group;
};

} // namespace halvane
