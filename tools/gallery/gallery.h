#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>

class QWidget;

namespace halvane::gallery {

class Environment;

struct ShotOptions {
    bool light = true;    // render in the light appearance ...
    bool dark = true;     // ... and in the dark one (one picture each: <name>-light.png, <name>-dark.png)
    bool desktop = false; // over a desktop-like backdrop, so translucency and rounded corners can be judged
    QSize size;           // a fixed size; empty: the widget's own size (height for `width` when it has one)
    int width = 0;        // a fixed width with the height the widget asks for at it
    int settleMs = 0;     // above 0: animations really run (not immediate) this long before the picture
    int margin = 16;      // backdrop around the widget
    qreal fontPoints = 0; // above 0: the desktop's application font at this size (the kit's text scale follows it)
};

using Builder = std::function<QWidget *(Environment &)>;

// One picture of one screen state. The builder makes the widget (the gallery takes ownership), may set up state
// through the environment (start a dive, move the clock) and returns it; nullptr counts as a failed shot.
struct Shot {
    QString name; // "<subsystem>_<view>_<state>", e.g. "popover_mode_picker_empty"
    Builder build;
    ShotOptions options = {};
};

// Registers shots while the program starts. Each subsystem keeps its own file, e.g. `popover_shots.cpp`:
//   static const halvane::gallery::Registrar shots{
//       {"popover_anchor_empty", [](Environment &env) { return new AnchorEntryView(...); }},
//       {"in_dive_timer", [](Environment &env) { env.startDive(); ... }, {.dark = true, .light = false, .desktop =
//       true}},
//   };
class Registrar {
public:
    Registrar(std::initializer_list<Shot> shots);
};

// Registers shots to be pictured a second time at a larger desktop font, as "<name>_large_text" (14 pt, where the
// kit's text is 1.4 times as large).
class LargeTextRegistrar {
public:
    LargeTextRegistrar(std::initializer_list<const char *> names);
};
inline constexpr qreal largeTextPoints = 14;

// Every shot, the large-text variants after the others.
const QList<Shot> &allShots();

} // namespace halvane::gallery
