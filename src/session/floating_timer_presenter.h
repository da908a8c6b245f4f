#pragma once

namespace halvane {

// The floating oxygen-tank timer as the dive engine sees it: shown once per dive at submerge, hidden at surfacing.
// The application hands the engine the real window controller; until one is set the engine uses a presenter that
// shows nothing.
class FloatingTimerPresenter {
public:
    virtual ~FloatingTimerPresenter() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
};

} // namespace halvane
