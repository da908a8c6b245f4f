#pragma once

#include "backend/installed_app.h"
#include "session/anchor_chain.h"
#include "session/dive_mode.h"
#include "session/session_state.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

// The dive set-up state the popover's and the main window's flows share, without widgets: the chosen mode, the
// anchor, the proposed lists, reasoning and chain, and which set-up step shows. A setter that moves the screen switch
// asks the derived flow to evaluate it, at once or when the last open Batch ends.
class DiveSetupState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<halvane::DiveMode> selectedMode READ selectedMode NOTIFY selectedModeChanged)
    Q_PROPERTY(QString anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(bool showingApproval READ showingApproval NOTIFY showingApprovalChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(QList<halvane::InstalledApp> allowedApps READ allowedApps WRITE setAllowedApps NOTIFY appsChanged)
    Q_PROPERTY(QList<halvane::InstalledApp> blockedApps READ blockedApps WRITE setBlockedApps NOTIFY appsChanged)
    Q_PROPERTY(QStringList blockedDomains READ blockedDomains WRITE setBlockedDomains NOTIFY blockedDomainsChanged)
    Q_PROPERTY(std::optional<QString> aiReasoning READ aiReasoning NOTIFY aiReasoningChanged)
    Q_PROPERTY(
        halvane::PomodoroConfig pomodoroConfig READ pomodoroConfig WRITE setPomodoroConfig NOTIFY pomodoroConfigChanged)
    Q_PROPERTY(
        std::optional<halvane::AnchorChain> pendingAnchorChain READ pendingAnchorChain NOTIFY pendingAnchorChainChanged)
    Q_PROPERTY(bool showingCustomSession READ showingCustomSession NOTIFY showingCustomSessionChanged)
    Q_PROPERTY(bool isAnchorFocused READ isAnchorFocused WRITE setAnchorFocused NOTIFY isAnchorFocusedChanged)

public:
    static PomodoroConfig initialPomodoroConfig() { return PomodoroConfig{25, 5, 15, 4, false}; }

    ~DiveSetupState() override;

    const std::optional<DiveMode> &selectedMode() const { return m_selectedMode; }
    const QString &anchor() const { return m_anchor; }
    bool showingApproval() const { return m_showingApproval; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    const QList<InstalledApp> &allowedApps() const { return m_allowedApps; }
    const QList<InstalledApp> &blockedApps() const { return m_blockedApps; }
    const QStringList &blockedDomains() const { return m_blockedDomains; }
    const std::optional<QString> &aiReasoning() const { return m_aiReasoning; }
    const PomodoroConfig &pomodoroConfig() const { return m_pomodoroConfig; }
    const std::optional<AnchorChain> &pendingAnchorChain() const { return m_pendingAnchorChain; }
    bool showingCustomSession() const { return m_showingCustomSession; }
    bool isAnchorFocused() const { return m_isAnchorFocused; }

    // Two-way bindings of the screens.
    void setAnchor(const QString &anchor);
    void setAllowedApps(const QList<InstalledApp> &apps);
    void setBlockedApps(const QList<InstalledApp> &apps);
    void setBlockedDomains(const QStringList &domains);
    void setPomodoroConfig(const PomodoroConfig &config);
    void setAnchorFocused(bool focused);
    // The apps no dive blocks (AlwaysAllowedApps): the lists never hold one as blocked, whoever sets them.
    void setAlwaysAllowedRule(std::function<bool(const QString &appId)> rule);
    bool isAlwaysAllowed(const QString &appId) const;
    // The apps the last proposal (the user's custom or saved session, a recent task) named as blocked that are
    // always allowed: the lists show them allowed, and keptAllowedNote() says why, so no choice vanishes unsaid.
    const QList<InstalledApp> &keptAllowedApps() const { return m_keptAllowedApps; }
    QString keptAllowedNote() const;

    // Holds the switch while a handler changes several values; the last one to end evaluates it once.
    class Batch {
    public:
        explicit Batch(DiveSetupState &state);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        QPointer<DiveSetupState> m_state;
    };

Q_SIGNALS:
    void selectedModeChanged();
    void anchorChanged();
    void showingApprovalChanged();
    void isAnalyzingChanged();
    void appsChanged();
    void blockedDomainsChanged();
    void aiReasoningChanged();
    void pomodoroConfigChanged();
    void pendingAnchorChainChanged();
    void showingCustomSessionChanged();
    void isAnchorFocusedChanged();

protected:
    explicit DiveSetupState(QObject *parent = nullptr);

    // The derived flow runs its screen switch on what it reads now.
    virtual void evaluateScreen() = 0;
    // Evaluates now, or once the last open Batch ends.
    void requestEvaluation();

    void setSelectedMode(std::optional<DiveMode> mode);
    void setShowingApproval(bool showing);
    void setIsAnalyzing(bool analyzing);
    void setAiReasoning(std::optional<QString> reasoning);
    void setPendingAnchorChain(std::optional<AnchorChain> chain);
    void setShowingCustomSession(bool showing);
    // Both lists with one change signal.
    void setApps(QList<InstalledApp> allowed, QList<InstalledApp> blocked);
    // A new proposal's lists: as setApps, and the always-allowed apps it names as blocked are kept for the note.
    void proposeApps(QList<InstalledApp> allowed, QList<InstalledApp> blocked);

private:
    void evaluateNow();

    int m_batchDepth = 0;
    bool m_evaluationWanted = false;

    std::optional<DiveMode> m_selectedMode;
    QString m_anchor;
    bool m_showingApproval = false;
    bool m_isAnalyzing = false;
    QList<InstalledApp> m_allowedApps;
    QList<InstalledApp> m_blockedApps;
    QStringList m_blockedDomains;
    std::optional<QString> m_aiReasoning;
    PomodoroConfig m_pomodoroConfig = initialPomodoroConfig();
    std::optional<AnchorChain> m_pendingAnchorChain;
    bool m_showingCustomSession = false;
    bool m_isAnchorFocused = false;
    std::function<bool(const QString &)> m_isAlwaysAllowed;
    QList<InstalledApp> m_keptAllowedApps;
};

} // namespace halvane
