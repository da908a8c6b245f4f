#pragma once

#include "session/website_grouping.h"
#include "ui/main_window/main_window_binding.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace halvane {

class ElidedLabel;
class FlowLayout;
class GroupingButton;
class PlainButton;
class SymbolView;
class TextField;
class WrappingLabel;

// The collapsible "Blocked Sites" section of the review: quick-add website groupings, a field for one domain and the
// listed domains as removable chips; collapsed, one line of the first three domains. It edits the caller's domain
// list through its binding and asks the caller whether a grouping is on and what toggling one does.
class MainWindowBlockedDomainsSection final : public QWidget {
    Q_OBJECT
public:
    MainWindowBlockedDomainsSection(Binding<QStringList> blockedDomains, QList<WebsiteGrouping> groupings,
                              std::function<bool(const WebsiteGrouping &)> isGroupingActive,
                              std::function<void(const WebsiteGrouping &)> onToggleGrouping, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void toggleExpanded();
    // Adds what the field holds (trimmed, lower-cased, as a bare host) and empties the field.
    void addDomain();
    void removeBlockedDomainAnimated(const QString &domain);
    // The caller's list or groupings changed: show them again.
    void refresh();
    // Its controls as drawn: the header, the "Quick Add Groups" chips, the field, "+", the sites' chips.
    QList<QWidget *> tabStops() const;
    void setGroupings(const QList<WebsiteGrouping> &groupings);

    PlainButton *header() const { return m_header; }
    QString headerText() const;
    TextField *domainField() const { return m_field; }
    // Why the last typed site was kept out; empty while none shows.
    QString refusalText() const;
    PlainButton *addButton() const { return m_add; }
    QList<GroupingButton *> groupingButtons() const { return m_groupingButtons; }
    QStringList chipDomains() const;
    QString collapsedText() const;
    bool showsCollapsedText() const;
    bool showsChips() const;

Q_SIGNALS:
    void expandedChanged(bool expanded);
    // The groups or the site chips were made anew: an owner that chains Tab through tabStops() does it again.
    void tabStopsChanged();

private:
    void rebuildGroupings();
    void rebuildChips();
    void refreshAddButton();

    Binding<QStringList> m_domains;
    QList<WebsiteGrouping> m_groupings;
    std::function<bool(const WebsiteGrouping &)> m_isActive;
    std::function<void(const WebsiteGrouping &)> m_onToggle;
    bool m_expanded = false;

    PlainButton *m_header;
    ElidedLabel *m_headerText;
    SymbolView *m_chevron;
    QWidget *m_body;
    FlowLayout *m_flow;
    QList<GroupingButton *> m_groupingButtons;
    TextField *m_field;
    WrappingLabel *m_refusal;
    PlainButton *m_add;
    QWidget *m_chipStrip;
    QWidget *m_chipRow;
    QStringList m_chipDomains;
    ElidedLabel *m_collapsed;
};

} // namespace halvane
