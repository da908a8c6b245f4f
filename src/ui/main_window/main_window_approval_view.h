#pragma once

#include "session/dive_mode.h"
#include "ui/main_window/main_window_approval_model.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QVBoxLayout;

namespace halvane {

class MainWindowBlockedDomainsSection;
class WrappingLabel;
class ElidedLabel;
class KitButton;
class PlainButton;
class SymbolView;
class TextField;

// The review of a proposed dive before it starts, for any caller (the main window, the quick-start panel): the
// task and the analysis's reasoning, the installed applications in an allowed and a blocked column that can be
// searched and moved between, the blocked sites, the mode's facts and "Dive In".
//
// The caller owns the three lists and hands in bindings to them; every edit is written into them at once. The screen
// starts nothing: "Dive In" calls `onDive` and the back chevron `onBack`, and the caller reads its own lists. If the
// caller changes its lists itself while the screen shows, it calls `reload()`.
class MainWindowApprovalView final : public QWidget {
    Q_OBJECT
public:
    MainWindowApprovalView(const DiveMode &mode, const QString &task, MainWindowApprovalModel::Lists lists,
                     std::optional<QString> reasoning, std::function<void()> onBack, std::function<void()> onDive,
                     MainWindowApprovalModel::GroupingLoader loadCustomGroupings, QWidget *parent = nullptr);

    // "figure.pool.swim" and "Dive In" on a full-width prominent cyan button, as every review screen shows it.
    static KitButton *diveInButton(QWidget *parent = nullptr);

    MainWindowApprovalModel &model() { return m_model; }
    void reload();

    const DiveMode &mode() const { return m_mode; }
    PlainButton *backButton() const { return m_back; }
    KitButton *diveButton() const { return m_dive; }
    TextField *searchField() const { return m_search; }
    QAction *clearSearchAction() const { return m_clearSearch; }
    MainWindowBlockedDomainsSection *blockedSites() const { return m_sites; }
    QString taskText() const;
    // Absent without reasoning.
    std::optional<QString> reasoningText() const;
    SymbolView *sparkles() const { return m_sparkles; }
    // Why chosen apps show allowed (they are always allowed), under the reasoning; empty hides it.
    void setKeptAllowedNote(const QString &note);
    QString keptAllowedNote() const;
    QString allowedHeader() const;
    QString blockedHeader() const;
    // The names each column shows, top to bottom, or its one placeholder text.
    QStringList allowedColumn() const;
    QStringList blockedColumn() const;
    QStringList footerTexts() const;
    // Clicks a row of a column by its position (what a tap does).
    void tapAllowedRow(int index);
    void tapBlockedRow(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildColumns();
    void rebuildColumns();
    void chainTabStops();
    void refreshHeaders();
    static QStringList columnTexts(QVBoxLayout *column);

    DiveMode m_mode;
    MainWindowApprovalModel m_model;
    std::function<void()> m_onBack;
    std::function<void()> m_onDive;
    PlainButton *m_back = nullptr;
    WrappingLabel *m_task = nullptr;
    QWidget *m_reasoning = nullptr;
    WrappingLabel *m_reasoningText = nullptr;
    WrappingLabel *m_keptNote = nullptr;
    SymbolView *m_sparkles = nullptr;
    TextField *m_search = nullptr;
    QAction *m_clearSearch = nullptr;
    ElidedLabel *m_allowedHeader = nullptr;
    ElidedLabel *m_blockedHeader = nullptr;
    QVBoxLayout *m_allowedColumn = nullptr;
    QVBoxLayout *m_blockedColumn = nullptr;
    MainWindowBlockedDomainsSection *m_sites = nullptr;
    QList<QWidget *> m_footer;
    KitButton *m_dive = nullptr;
};

} // namespace halvane
