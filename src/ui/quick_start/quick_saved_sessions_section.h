#pragma once

#include "session/dive_mode.h"

#include <QList>
#include <QWidget>

class QGridLayout;

namespace halvane {

class ElidedLabel;
class PlainButton;
class QuickSavedSessionCard;
class QuickStartFlow;
class SymbolView;

// The panel's collapsible list of saved sessions: a header with the count that folds the grid of cards (two per
// row, in stored order); a card starts its session at once.
class QuickSavedSessionsSection final : public QWidget {
    Q_OBJECT
public:
    explicit QuickSavedSessionsSection(QuickStartFlow &flow, QWidget *parent = nullptr);

    PlainButton *header() const { return m_header; }
    QString countText() const;
    QString chevronSymbol() const;
    bool isGridShown() const;
    const QList<QuickSavedSessionCard *> &cards() const { return m_cards; }
    // Its controls as drawn: the header, then the cards.
    QList<QWidget *> tabStops() const;

Q_SIGNALS:
    // The cards were made anew: an owner that chains Tab through tabStops() does it again.
    void tabStopsChanged();

private:
    void rebuild();
    void refreshExpanded();

    QuickStartFlow &m_flow;
    PlainButton *m_header;
    ElidedLabel *m_count;
    SymbolView *m_chevron;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QList<QuickSavedSessionCard *> m_cards;
};

} // namespace halvane
