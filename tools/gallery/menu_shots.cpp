// The kit's pop-up list of choices, over a surface that follows the desktop and over the always-dark quick start panel.

#include "gallery.h"
#include "gallery_environment.h"
#include "ui/common/choice_menu.h"
#include "ui/common/theme.h"

#include <QWidget>

namespace {

using halvane::ChoiceMenu;
using halvane::gallery::Environment;

// Builds the duration menu used by both shots; with darkPanel the dark appearance is forced on the
// anchor, so the menu parented to it draws as on the quick start panel instead of following the
// desktop.
QWidget *choices(Environment &env, bool darkPanel) {
    QWidget &anchor = env.make<QWidget>();
    anchor.resize(200, 40);
    if (darkPanel)
        halvane::theme::applyAppearance(&anchor, halvane::theme::Appearance::dark);
    // The anchor is the menu's Qt parent and is kept by the environment, while the menu itself is
    // what the shot captures.
    auto *menu = new ChoiceMenu(&anchor);
    const QStringList texts{QStringLiteral("15 minutes"), QStringLiteral("30 minutes"), QStringLiteral("45 minutes"),
                            QStringLiteral("1 hour"),     QStringLiteral("1.5 hours"),  QStringLiteral("2 hours")};
    // Only "1 hour" is passed as selected, so exactly one of the six choices carries the mark; the
    // empty third argument gives the choice no action.
    for (const QString &text : texts)
        menu->addChoice(text, text == QStringLiteral("1 hour"), {});
    menu->setMinimumWidth(200);
    return menu;
}

// Each entry pairs a shot name with its factory; the quick start entry also turns off the light
// capture and draws over the desktop with a 24 margin.
const halvane::gallery::Registrar shots{
    {QStringLiteral("kit_choice_menu"), [](Environment &env) { return choices(env, false); }},
    {QStringLiteral("quick_start_duration_menu"),
     [](Environment &env) { return choices(env, true); },
     {.light = false, .desktop = true, .margin = 24}},
};

} // namespace
