#pragma once

#include "session/focus_milestone.h"
#include "session/session_summary.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvane {

class WrappingLabel;
class ElidedLabel;
class KitButton;
class SymbolView;

// After a dive: the bouncing checkmark, "Dive Complete!", focus time, blocked distractions, streak and tasks, a
// milestone card when one was reached, and an encouragement by the number of distractions. "Done" hands back.
class MainWindowSessionSummaryView final : public QWidget {
    Q_OBJECT
public:
    MainWindowSessionSummaryView(const SessionSummary &summary, std::optional<FocusMilestone> milestone,
                           std::function<void()> onDismiss, QWidget *parent = nullptr);

    // The engine publishes the milestone just after the summary: the card follows it.
    void setMilestone(std::optional<FocusMilestone> milestone);

    bool showStats() const { return m_showStats; }
    bool triggerCheckmark() const { return m_triggerCheckmark; }
    SymbolView *checkmark() const { return m_check; }
    SymbolView *milestoneSymbol() const { return m_milestoneSymbol; }
    QWidget *milestoneCard() const { return m_milestoneCard; }
    // The three statistics' values, left to right.
    QStringList statValues() const;
    QColor blockedColor() const;
    // Absent without tasks.
    std::optional<QString> taskLine() const;
    QColor taskSymbolColor() const;
    QString encouragement() const;
    QString milestoneTitle() const;
    QString milestoneText() const;
    KitButton *doneButton() const { return m_done; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setStatsOpacity(qreal opacity);

    std::function<void()> m_onDismiss;
    bool m_showStats = false;
    bool m_triggerCheckmark = false;
    bool m_started = false;
    SymbolView *m_check;
    ElidedLabel *m_title;
    QWidget *m_stats;
    QList<ElidedLabel *> m_values;
    QList<ElidedLabel *> m_captions;
    ElidedLabel *m_taskText = nullptr;
    SymbolView *m_taskSymbol = nullptr;
    QVBoxLayout *m_milestoneSlot = nullptr;
    std::optional<FocusMilestone> m_milestone;
    QWidget *m_milestoneCard = nullptr;
    SymbolView *m_milestoneSymbol = nullptr;
    ElidedLabel *m_milestoneTitle = nullptr;
    WrappingLabel *m_milestoneText = nullptr;
    WrappingLabel *m_encouragement;
    KitButton *m_done;
    qreal m_statsOpacity = 0;
};

} // namespace halvane
