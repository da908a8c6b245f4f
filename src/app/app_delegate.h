#pragma once

#include "ui/quick_start/quick_start_flow.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace halvane {

class DiveManager;

// Reacts to the hotkey by showing or closing the quick-start panel, and hands opened "halvane" URLs to the account
// manager (a browser sign-in coming back).
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    static constexpr int panelWidth = 420;
    static constexpr int panelHeight = 400;
    static constexpr int panelMaxHeight = 600;

    using CallbackHandler = std::function<void(const QUrl &)>;
    AppDelegate(DiveManager &engine, CallbackHandler oauthCallback, QObject *parent = nullptr);
    ~AppDelegate() override;

    // What every new quick start panel reads (the hotkey settings, stores, inventory, account); set once the
    // application has built them.
    void setQuickStartServices(QuickStartFlow::Services services) { m_quickStartServices = std::move(services); }
    // Builds and paints one panel off screen and drops it, so the first hotkey press does not pay the one-time
    // set-up of its fonts, glyphs and styles.
    void warmUpQuickStart();

    QWidget *quickStartWindow() const { return m_quickStartWindow; }

    // Hotkey notification: the toggle runs on a later turn of the event loop.
    void handleHotKeyActivated();
    void toggleQuickStartWindow();
    void openURLs(const QList<QUrl> &urls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeQuickStartWindow();

    DiveManager &m_engine;
    CallbackHandler m_oauthCallback;
    QuickStartFlow::Services m_quickStartServices;
    QPointer<QWidget> m_quickStartWindow;
};

} // namespace halvane
