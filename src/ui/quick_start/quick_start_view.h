#pragma once

#include "ui/quick_start/quick_start_flow.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace halvane {

class AppSearchRow;
class Card;
class DiveManager;
class MainWindowApprovalView;
class ElidedLabel;
class GoalField;
class ModeButton;
class PlainButton;
class QuickAdvancedOptions;
class RowStops;
class QuickBlockChip;
class QuickSavedSessionsSection;
class SelectedAppChip;
class SymbolView;
class TextField;
class ToggleSwitch;

// The quick start panel's content: a fixed header, the form's sections in a scrolling middle and a fixed footer
// with "Dive In", over the panel's gradient; after an analysis the approval screen takes the whole panel. Built
// fresh on every opening; all rules live in its QuickStartFlow.
class QuickStartView final : public QWidget {
    Q_OBJECT
public:
    QuickStartView(DiveManager &engine, QuickStartFlow::Services services, std::function<void()> onDismiss,
                   QWidget *parent = nullptr);
    ~QuickStartView() override;

    QuickStartFlow &flow() { return *m_flow; }

    // What the view runs when it first comes on screen, all at once (callable before showing, once). Shown by the
    // panel, it reads the installed applications right after its first paint instead, so the panel shows at once.
    void appear();

    // Parts, for tests and the walk-through.
    PlainButton *closeButton() const { return m_close; }
    QWidget *header() const { return m_header; }
    QWidget *footer() const { return m_footer; }
    QScrollArea *scrollArea() const { return m_scroll; }
    GoalField *goalField() const { return m_goal; }
    PlainButton *durationButton() const { return m_durationButton; }
    QString durationText() const;
    ModeButton *aiModeButton() const { return m_aiMode; }
    ModeButton *manualModeButton() const { return m_manualMode; }
    QString modeHintText() const;
    QWidget *manualSection() const { return m_manual; }
    ToggleSwitch *listModeSwitch() const { return m_listSwitch; }
    QString listModeText() const;
    QString listModeSymbol() const;
    const QList<QuickBlockChip *> &quickBlockChips() const { return m_chips; }
    TextField *searchField() const { return m_search; }
    PlainButton *clearSearchButton() const { return m_clearSearch; }
    QList<AppSearchRow *> searchRows() const;
    bool showsNoAppsFound() const;
    QList<SelectedAppChip *> selectedChips() const;
    // Empty while hidden.
    QString selectionHintText() const;
    Card *advancedCard() const { return m_advancedCard; }
    QuickAdvancedOptions *advancedOptions() const { return m_advanced; }
    QuickSavedSessionsSection *savedSessions() const { return m_saved; }
    PlainButton *advancedToggle() const { return m_advancedToggle; }
    QString advancedToggleText() const;
    PlainButton *diveButton() const { return m_dive; }
    QString diveButtonText() const;
    bool diveButtonShowsSpinner() const;
    MainWindowApprovalView *approvalView() const;
    QWidget *form() const { return m_form; }
    // The panel's controls in Tab order, as drawn from the close button to "Dive In" (hidden ones included).
    QList<QWidget *> tabStops() const;
    // The height the panel takes: what the laid-out form (or the approval screen) needs at the panel's width,
    // within 400…600; the form scrolls beyond that.
    int measuredHeight() const;

Q_SIGNALS:
    // The height the panel window should take now (400…600).
    void windowHeightChanged(int height);
    // Escape or the close button is closing the panel: the keyboard goes back to the window that had it.
    void closedByUser();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleGoalFocus();
    QWidget *buildHeader();
    QWidget *buildForm();
    QWidget *buildFooter();
    QWidget *section(const QString &caption, QWidget *body);
    QWidget *buildGoal();
    QWidget *buildDuration();
    QWidget *buildMode();
    QWidget *buildManual();
    QWidget *buildSearchBox();
    void chooseDuration();
    void refresh();
    void refreshListMode();
    void rebuildResults();
    void refreshResultSelection();
    void chainTabStops();
    void closeByUser();
    void revealResults();
    void scrollResultsIntoView();
    void rebuildSelected();
    void showApproval(bool show);
    QColor siteAccent() const;
    QColor appAccent() const;

    QuickStartFlow *m_flow;
    bool m_appeared = false;
    bool m_appsPending = false;
    QPixmap m_backdrop; // the gradient at the current size and glow, drawn once
    QColor m_backdropGlow;
    int m_lastHeight = -1;
    bool m_measureQueued = false;
    void announceHeight();
    void queueMeasure();

    QVBoxLayout *m_root = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_header = nullptr;
    PlainButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QuickSavedSessionsSection *m_saved = nullptr;
    QWidget *m_savedSection = nullptr;
    GoalField *m_goal = nullptr;
    PlainButton *m_durationButton = nullptr;
    ElidedLabel *m_durationLabel = nullptr;
    ModeButton *m_aiMode = nullptr;
    ModeButton *m_manualMode = nullptr;
    ElidedLabel *m_modeHint = nullptr;
    QWidget *m_manual = nullptr;
    Card *m_listRow = nullptr;
    SymbolView *m_listSymbol = nullptr;
    ElidedLabel *m_listText = nullptr;
    ToggleSwitch *m_listSwitch = nullptr;
    QList<QuickBlockChip *> m_chips;
    TextField *m_search = nullptr;
    PlainButton *m_clearSearch = nullptr;
    QWidget *m_results = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    RowStops *m_resultStops = nullptr;
    QScrollArea *m_selectedScroll = nullptr;
    QHBoxLayout *m_selectedLayout = nullptr;
    ElidedLabel *m_selectionHint = nullptr;
    ElidedLabel *m_runningNote = nullptr;
    bool m_revealResultsPending = false;
    Card *m_advancedCard = nullptr;
    QuickAdvancedOptions *m_advanced = nullptr;
    QWidget *m_footer = nullptr;
    PlainButton *m_advancedToggle = nullptr;
    SymbolView *m_advancedSymbol = nullptr;
    ElidedLabel *m_advancedText = nullptr;
    PlainButton *m_dive = nullptr;
    SymbolView *m_diveSpinner = nullptr;
    SymbolView *m_diveSymbol = nullptr;
    ElidedLabel *m_diveText = nullptr;
    QPointer<MainWindowApprovalView> m_approval;
};

} // namespace halvane
