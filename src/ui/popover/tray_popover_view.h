#pragma once

#include "ui/popover/active_dive_view.h"
#include "ui/popover/popover_flow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace halvane {

class SavedSessionsStore;
class UserDefaults;

// The root of the menu-bar popover: shows exactly one screen, the one the flow's switch picks, and builds a screen
// only when the switch picks another kind. It lives as long as the application, so what the user typed and a
// running analysis survive closing the popover.
class TrayPopoverView final : public QWidget {
    Q_OBJECT
public:
    using CustomSessionFactory = std::function<QWidget *(PopoverFlow &flow, QWidget *parent)>;

    struct Context {
        SavedSessionsStore &savedSessions;
        UserDefaults &defaults;
        std::function<void()> openSettings;
        std::function<void()> quit;
        ActiveDiveView::Actions diveActions;
        // The custom session form for the popover; its result goes to PopoverFlow::handleCustomSession. Absent: a
        // short note with a way back.
        CustomSessionFactory customSession;
    };

    TrayPopoverView(PopoverFlow &flow, Context context, QWidget *parent = nullptr);

    PopoverFlow &flow() const { return m_flow; }
    PopoverFlow::Screen shownScreen() const { return m_shown; }
    QWidget *currentScreen() const { return m_screen; }
    template <class T> T *screenAs() const { return qobject_cast<T *>(m_screen.data()); }

    void setCustomSessionFactory(CustomSessionFactory factory) { m_context.customSession = std::move(factory); }
    void setDiveActions(ActiveDiveView::Actions actions) { m_context.diveActions = std::move(actions); }

Q_SIGNALS:
    // A new screen was built and put in place.
    void screenReplaced(halvane::PopoverFlow::Screen screen);

private:
    void showScreen(PopoverFlow::Screen screen);
    QWidget *build(PopoverFlow::Screen screen);

    PopoverFlow &m_flow;
    Context m_context;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_screen;
    PopoverFlow::Screen m_shown;
};

} // namespace halvane
