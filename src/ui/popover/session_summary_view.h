#pragma once

#include "session/focus_milestone.h"
#include "session/session_summary.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvane {

class ElidedLabel;
class KitButton;
class MilestoneCard;
class StatRow;
class SymbolView;
class WrappingLabel;

// The screen after a dive: a check mark and "Dive Complete!", the statistics arriving one after another, the
// milestone card when one was reached, an encouragement and "Done". Also shown by the main window's flow.
class SessionSummaryView final : public QWidget {
    Q_OBJECT
public:
    SessionSummaryView(const SessionSummary &summary, std::optional<FocusMilestone> milestone,
                       std::function<void()> onDismiss, QWidget *parent = nullptr);

    // A newer summary (or milestone) while the screen shows: the contents change, the entrance does not replay.
    void setSummary(const SessionSummary &summary, std::optional<FocusMilestone> milestone);

    bool showStats() const { return m_showStats; }
    bool showMilestone() const { return m_showMilestone; }
    bool triggerCheckmark() const { return m_triggerCheckmark; }
    const QList<StatRow *> &statRows() const { return m_rows; }
    QStringList captions() const;
    QString encouragement() const;
    MilestoneCard *milestoneCard() const { return m_milestoneCard; }
    SymbolView *checkmark() const { return m_check; }
    KitButton *doneButton() const { return m_done; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildStats();
    void buildMilestone();
    void appear();

    SessionSummary m_summary;
    std::optional<FocusMilestone> m_milestone;
    std::function<void()> m_onDismiss;
    bool m_showStats = false;
    bool m_showMilestone = false;
    bool m_triggerCheckmark = false;
    bool m_appeared = false;

    QVBoxLayout *m_column = nullptr;
    SymbolView *m_check = nullptr;
    ElidedLabel *m_title = nullptr;
    QWidget *m_card = nullptr;
    QVBoxLayout *m_cardRows = nullptr;
    QList<StatRow *> m_rows;
    QList<ElidedLabel *> m_captions;
    MilestoneCard *m_milestoneCard = nullptr;
    WrappingLabel *m_encouragement = nullptr;
    KitButton *m_done = nullptr;
};

} // namespace halvane
