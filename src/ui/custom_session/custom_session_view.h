#pragma once

#include "ui/common/card.h"
#include "ui/common/text_field.h"
#include "ui/custom_session/custom_session_flow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace halvane {

class AppPickerList;
class Chip;
class ElidedLabel;
class FlowLayout;
class GroupingButton;
class KitButton;
class PlainButton;
class SymbolView;
class ToggleSwitch;
class WrappingLabel;

// The custom session form: a header with the back button, the seven sections in a scrolling column, and the footer
// with "Save" and the main action, always in view below the scrolling part. Hosted by the popover and the main
// window: a host builds it with its onAnalyze/onCancel, initial anchor and initial duration, and calls appear()
// whenever it switches to the form (the first show does so when the host has not). The rules live in
// CustomSessionFlow; this widget shows its state and forwards clicks and typing.
class CustomSessionView final : public QWidget {
    Q_OBJECT
public:
    using Host = CustomSessionFlow::Host;
    using Dependencies = CustomSessionFlow::Dependencies;

    // The scrolling part asks for its content's height up to this many pixels; the host may give it less.
    static constexpr int defaultScrollHeight = 440;

    // Over the application's inventory, custom groupings and saved sessions.
    explicit CustomSessionView(Host host, QWidget *parent = nullptr);
    // Over the given ones (tests, the gallery).
    CustomSessionView(Host host, Dependencies dependencies, QWidget *parent = nullptr);
    ~CustomSessionView() override;

    CustomSessionFlow &flow() const { return *m_flow; }

    // The on-appear step (fresh inventory and groupings; the initial anchor and duration only the first time).
    void appear();
    void setPreferredScrollHeight(int height);

    // Parts, for hosts, tests and the gallery.
    QScrollArea *scrollArea() const { return m_scroll; }
    KitButton *backButton() const { return m_back; }
    TextField *anchorField() const { return m_anchorField; }
    ToggleSwitch *flexibleSwitch() const { return m_flexible; }
    QSlider *durationSlider() const { return m_durationSlider; }
    ElidedLabel *durationLabel() const { return m_durationLabel; }
    const QList<Chip *> &presetChips() const { return m_presetChips; }
    const QList<PlainButton *> &depthCards() const { return m_depthCards; }
    QLabel *depthDescription() const { return m_depthDescription; }
    QSlider *tabLimitSlider() const { return m_tabSlider; }
    ElidedLabel *tabLimitLabel() const { return m_tabLabel; }
    ToggleSwitch *aiSwitch() const { return m_aiSwitch; }
    QLabel *aiDescription() const { return m_aiDescription; }
    Chip *appPickerButton() const { return m_pickerButton; }
    ElidedLabel *noAppsLabel() const { return m_noApps; }
    QList<Chip *> appChips() const;
    // Says why chosen apps that are always allowed are not blocked; hidden when there are none.
    QLabel *keptAllowedNote() const { return m_keptNote; }
    Card *appPicker() const { return m_picker; }
    TextField *appSearchField() const { return m_searchField; }
    AppPickerList *appPickerList() const { return m_pickerList; }
    Chip *newGroupButton() const { return m_newGroup; }
    QList<GroupingButton *> groupingButtons() const;
    Card *groupingCreator() const { return m_creator; }
    TextField *groupingNameField() const { return m_groupingName; }
    QPlainTextEdit *groupingDomainsField() const { return m_groupingDomains; }
    KitButton *createGroupingButton() const { return m_create; }
    KitButton *cancelGroupingButton() const { return m_cancelCreator; }
    QWidget *individualDomains() const { return m_individual; }
    ElidedLabel *individualDomainsHeading() const { return m_individualHeading; }
    QList<Chip *> domainChips() const;
    TextField *domainField() const { return m_domainField; }
    // The refusal under the add row and in the grouping creator; empty while hidden.
    QString domainRefusalText() const;
    QString groupingRefusalText() const;
    KitButton *addDomainButton() const { return m_addDomain; }
    KitButton *saveButton() const { return m_save; }
    KitButton *mainButton() const { return m_main; }
    ElidedLabel *mainButtonLabel() const { return m_mainTitle; }
    SymbolView *mainButtonSparkles() const { return m_mainSparkles; }
    Card *savePanel() const { return m_savePanel; }
    TextField *saveNameField() const { return m_saveName; }
    KitButton *saveSessionButton() const { return m_saveSession; }
    KitButton *cancelSaveButton() const { return m_cancelSave; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildSessionName();
    QWidget *buildDuration();
    QWidget *buildDepth();
    QWidget *buildTabLimit();
    QWidget *buildAIReactiveFocus();
    QWidget *buildBlockedApps();
    QWidget *buildBlockedWebsites();
    QWidget *buildFooter();
    void connectFlow();

    void refreshAll();
    void refreshAnchor();
    void refreshDuration();
    void refreshDepth();
    void refreshTabLimit();
    void refreshAI();
    void refreshApps();
    void rebuildGroupings();
    void refreshGroupingStates();
    void refreshDomains();
    void refreshCreator();
    void refreshNewDomain();
    void refreshSaveDialog();
    void refreshFooter();
    void refreshColors();
    void refreshDomainsFieldFocus();
    // Keeps a panel that just opened inside the scrolling part in view.
    void revealLater(QWidget *widget);
    // Tab follows the form as drawn, the chips built after the rest at their places.
    void chainTabStops();

    CustomSessionFlow *m_flow;
    int m_scrollHeight = defaultScrollHeight;
    bool m_syncing = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    KitButton *m_back = nullptr;
    SymbolView *m_headerSymbol = nullptr;

    TextField *m_anchorField = nullptr;
    // The single-line fields on the form's quiet surface.
    QList<TextField *> m_fields;

    ToggleSwitch *m_flexible = nullptr;
    ElidedLabel *m_flexibleLabel = nullptr;
    QWidget *m_durationRows = nullptr;
    QSlider *m_durationSlider = nullptr;
    ElidedLabel *m_durationLabel = nullptr;
    QList<Chip *> m_presetChips;

    QList<PlainButton *> m_depthCards;
    QList<SymbolView *> m_depthSymbols;
    QList<ElidedLabel *> m_depthTitles;
    QLabel *m_depthDescription = nullptr;

    QSlider *m_tabSlider = nullptr;
    ElidedLabel *m_tabLabel = nullptr;

    ToggleSwitch *m_aiSwitch = nullptr;
    QLabel *m_aiDescription = nullptr;

    Chip *m_pickerButton = nullptr;
    ElidedLabel *m_noApps = nullptr;
    QWidget *m_appChipArea = nullptr;
    FlowLayout *m_appChipFlow = nullptr;
    QLabel *m_keptNote = nullptr;
    Card *m_picker = nullptr;
    TextField *m_searchField = nullptr;
    QScrollArea *m_pickerScroll = nullptr;
    AppPickerList *m_pickerList = nullptr;

    Chip *m_newGroup = nullptr;
    FlowLayout *m_groupingFlow = nullptr;
    Card *m_creator = nullptr;
    TextField *m_groupingName = nullptr;
    QPlainTextEdit *m_groupingDomains = nullptr;
    Card *m_groupingDomainsPanel = nullptr;
    KitButton *m_create = nullptr;
    KitButton *m_cancelCreator = nullptr;
    QWidget *m_individual = nullptr;
    ElidedLabel *m_individualHeading = nullptr;
    FlowLayout *m_domainFlow = nullptr;
    TextField *m_domainField = nullptr;
    WrappingLabel *m_domainRefusal = nullptr;
    WrappingLabel *m_groupingRefusal = nullptr;
    KitButton *m_addDomain = nullptr;

    KitButton *m_save = nullptr;
    KitButton *m_main = nullptr;
    SymbolView *m_mainSparkles = nullptr;
    ElidedLabel *m_mainTitle = nullptr;
    SymbolView *m_mainArrow = nullptr;
    Card *m_savePanel = nullptr;
    SymbolView *m_saveSymbol = nullptr;
    TextField *m_saveName = nullptr;
    KitButton *m_saveSession = nullptr;
    KitButton *m_cancelSave = nullptr;

    // Headings and other texts whose colour follows the appearance.
    QList<QPointer<QWidget>> m_cyanSymbols;
};

} // namespace halvane
