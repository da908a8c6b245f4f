#pragma once

#include "ui/onboarding/brown_noise_preference.h"
#include "ui/onboarding/setup_flow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace halvane {

// The main window's setup screen: holds exactly one of the setup's screens (the explanation, the brown-noise
// choice, the startup review, the steps or the sign-in screen) as its flow decides, and makes a fresh one each
// time the flow moves on. Made without arguments by the main window over the shell's services; that one makes its
// first screen when first shown, after the flow's appearance check, which at the start of a user who went through
// the setup moves the main window on at once (the main window measures its screens once they are shown).
class MainWindowSetupView final : public QWidget {
    Q_OBJECT
public:
    enum class FirstScreen { atOnce, whenShown };

    explicit MainWindowSetupView(QWidget *parent = nullptr);
    explicit MainWindowSetupView(const SetupServices &services, QWidget *parent = nullptr,
                                 FirstScreen first = FirstScreen::atOnce);
    ~MainWindowSetupView() override;

    SetupFlow &flow() { return *m_flow; }
    QWidget *currentScreen() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScreen(SetupFlow::Screen screen);
    void makeFirstScreen();
    void clipSignIn();

    std::unique_ptr<SetupFlow> m_flow;
    std::unique_ptr<BrownNoisePreference> m_brownNoise;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_current;
    bool m_appeared = false;
};

} // namespace halvane
