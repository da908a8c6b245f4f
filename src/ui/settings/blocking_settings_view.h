#pragma once

#include "ui/common/theme.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace halvane {

class AlwaysAllowAppPickerModel;
class BlockingSettingsModel;
class ChipArea;
class ElidedLabel;
class TextField;
class KitButton;
class Chip;
class ToggleSwitch;
class StatusRow;

// The "Blocking" tab: always-allowed applications with their picker, the default blocked websites, the task
// history and what this system offers for browser control.
class BlockingSettingsView final : public QWidget {
    Q_OBJECT
public:
    // Opens the picker sheet over the settings window; the tab hands over the picker's rules.
    using PickerOpener = std::function<void(AlwaysAllowAppPickerModel &)>;

    BlockingSettingsView(BlockingSettingsModel &model, AlwaysAllowAppPickerModel &picker, PickerOpener openPicker,
                         QWidget *parent = nullptr);

    ToggleSwitch *officeToggle() const { return m_office; }
    KitButton *addAppButton() const { return m_addApp; }
    TextField *domainField() const { return m_domainField; }
    KitButton *addDomainButton() const { return m_addDomain; }
    KitButton *clearHistoryButton() const { return m_clearHistory; }
    KitButton *automationButton() const { return m_automation; }
    ChipArea *allowedChips() const { return m_allowedChips; }
    // The apps chosen in the first-run setup, under their own caption; hidden while there are none.
    ChipArea *setupChips() const { return m_setupChips; }
    const QList<Chip *> &setupChipWidgets() const { return m_setupChipList; }
    bool showsSetupChips() const;
    static const QString setupCaption;
    ChipArea *domainChips() const { return m_domainChips; }
    const QList<Chip *> &allowedChipWidgets() const { return m_allowedChipList; }
    const QList<Chip *> &domainChipWidgets() const { return m_domainChipList; }
    QString historyText() const;
    // The Browser Control rows and the steps under each (empty where none show).
    const QList<StatusRow *> &browserRows() const;
    QStringList browserStepTexts() const;
    QString domainRefusalText() const;

    // The placeholder asks for a domain with an example.
    static const QString domainPlaceholder;
    // A chip of the tab: its text (or symbol) in the colour on a capsule of that colour at low opacity.
    static Chip *makeChip(const QString &text, theme::SystemColor name, qreal fillOpacity);
    static const QString browserCaption;

private:
    QWidget *buildAllowedSection();
    QWidget *buildDomainSection();
    QWidget *buildHistorySection();
    QWidget *buildBrowserSection();
    void chainTabStops();
    void rebuildAllowedChips();
    void rebuildDomainChips();
    void refreshHistory();
    void refreshDomainField();
    void refreshBrowserRows();

    BlockingSettingsModel &m_model;
    AlwaysAllowAppPickerModel &m_picker;
    PickerOpener m_openPicker;
    ToggleSwitch *m_office = nullptr;
    KitButton *m_addApp = nullptr;
    ChipArea *m_allowedChips = nullptr;
    QWidget *m_setupGroup = nullptr;
    ChipArea *m_setupChips = nullptr;
    QList<Chip *> m_setupChipList;
    TextField *m_domainField = nullptr;
    KitButton *m_addDomain = nullptr;
    QLabel *m_domainRefusal = nullptr;
    ChipArea *m_domainChips = nullptr;
    ElidedLabel *m_historyCount = nullptr;
    KitButton *m_clearHistory = nullptr;
    KitButton *m_automation = nullptr;
    QList<Chip *> m_allowedChipList;
    QList<Chip *> m_domainChipList;
    QList<StatusRow *> m_browserRows;
    QList<QLabel *> m_browserSteps;
};

} // namespace halvane
