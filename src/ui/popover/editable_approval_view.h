#pragma once

#include "session/dive_mode.h"

#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace halvane {

class AppColumnView;
class EditableBlockedDomainsSection;
class ElidedLabel;
class KitButton;
class PlainButton;
class PopoverFlow;
class WrappingLabel;

// The review screen: the anchor and the analysis's reasoning, the allowed and blocked applications side by side (a
// click moves one across), a search over both, the blocked-site editor, the mode's duration, depth and tab limit,
// and "Dive In". The lists are the flow's and are edited in place; back and Dive In are the flow's handlers.
class EditableApprovalView final : public QWidget {
    Q_OBJECT
public:
    EditableApprovalView(const DiveMode &mode, PopoverFlow &flow, QWidget *parent = nullptr);

    void toggleSearch();
    void clearSearch();
    bool showingSearch() const { return m_showingSearch; }
    QString searchText() const;
    void setSearchText(const QString &text);

    QStringList allowedColumn() const;
    QStringList blockedColumn() const;
    QString allowedHeading() const;
    QString blockedHeading() const;
    QString allowedEmptyText() const;
    QString blockedEmptyText() const;
    AppColumnView *allowedView() const { return m_allowedList; }
    AppColumnView *blockedView() const { return m_blockedList; }
    QString taskText() const;
    bool reasoningShown() const;
    // Why chosen apps show allowed (they are always allowed); empty while hidden.
    QString keptAllowedNote() const;
    QStringList infoTexts() const;
    EditableBlockedDomainsSection *domainsSection() const { return m_domains; }
    KitButton *diveButton() const { return m_dive; }
    KitButton *backButton() const { return m_back; }
    KitButton *searchButton() const { return m_searchToggle; }
    QLineEdit *searchField() const { return m_search; }

private:
    void rebuildColumns();
    void rebuildDomains();
    void chainTabStops();
    void applySearchState();

    DiveMode m_mode;
    PopoverFlow &m_flow;
    bool m_showingSearch = false;
    KitButton *m_back;
    KitButton *m_searchToggle;
    QWidget *m_searchRow;
    QLineEdit *m_search;
    KitButton *m_clearSearch;
    QWidget *m_taskBlock;
    WrappingLabel *m_task;
    QWidget *m_reasoning;
    WrappingLabel *m_keptNote;
    ElidedLabel *m_allowedHeading;
    ElidedLabel *m_blockedHeading;
    AppColumnView *m_allowedList;
    AppColumnView *m_blockedList;
    QWidget *m_domainsHolder;
    EditableBlockedDomainsSection *m_domains = nullptr;
    QWidget *m_info;
    QList<ElidedLabel *> m_infoLabels;
    KitButton *m_dive;
};

} // namespace halvane
