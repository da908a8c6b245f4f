#pragma once

#include "session/focus_milestone.h"

#include <QWidget>

namespace halvane {

class SymbolView;

// The card of a milestone the dive reached: its symbol bounces up shortly after the card first shows.
class MilestoneCard final : public QWidget {
    Q_OBJECT
public:
    explicit MilestoneCard(FocusMilestone milestone, QWidget *parent = nullptr);
    FocusMilestone milestone() const { return m_milestone; }
    SymbolView *symbolView() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    FocusMilestone m_milestone;
    SymbolView *m_symbol;
    bool m_animateMilestone = false;
};

} // namespace halvane
