#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace halvane {

class DiveManager;
class Divider;
class ElidedLabel;
class KitButton;
class LinearProgressBar;
class OxygenTankView;
class PlainButton;
class StatBadge;
class SymbolView;
class WrappingLabel;

// The popover while a dive runs: header, oxygen tank, cycle or dive progress, the anchor, two live statistics and
// the controls (sound, oxygen-tank window, checklist window, Surface). Follows the engine by itself: each tick and
// each change of the session updates the widgets in place, so pulses, hover states and effects carry on.
class ActiveDiveView final : public QWidget {
    Q_OBJECT
public:
    // The in-dive windows this screen opens; either may be absent (its button then does nothing).
    struct Actions {
        std::function<void()> showOxygenTank;
        std::function<void()> toggleChecklist;
    };

    ActiveDiveView(DiveManager &engine, Actions actions, QWidget *parent = nullptr);

    // Reads the session and the clock again; the engine's signals call it.
    void refresh();
    // Reads the clock again: what a second changes (the tank, the progress, the time elapsed). The session itself
    // changes only with the engine's signal, and the palette with the window's.
    void refreshTime();

    OxygenTankView *tank() const { return m_tank; }
    SymbolView *headerIcon() const { return m_headerIcon; }
    QString title() const;
    QString subtitle() const;
    QString anchorText() const;
    bool breakHintShown() const;
    StatBadge *blockedBadge() const { return m_blocked; }
    StatBadge *elapsedBadge() const { return m_elapsed; }
    KitButton *soundButton() const { return m_sound; }
    PlainButton *oxygenButton() const { return m_oxygen; }
    KitButton *checklistButton() const { return m_checklist; }
    KitButton *surfaceButton() const { return m_surface; }
    LinearProgressBar *progressBar() const { return m_progress; }
    QWidget *cycleDots() const { return m_dots; }

protected:
    void changeEvent(QEvent *event) override;

private:
    DiveManager &m_engine;
    Actions m_actions;
    SymbolView *m_headerIcon;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    OxygenTankView *m_tank;
    QWidget *m_progressRow;
    LinearProgressBar *m_progress;
    QWidget *m_dots;
    SymbolView *m_anchorSymbol;
    WrappingLabel *m_anchor;
    QWidget *m_breakHint;
    StatBadge *m_blocked;
    StatBadge *m_elapsed;
    KitButton *m_sound;
    PlainButton *m_oxygen;
    KitButton *m_checklist;
    KitButton *m_surface;
    bool m_built = false;
};

} // namespace halvane
