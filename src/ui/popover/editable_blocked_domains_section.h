#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;

namespace halvane {

class Chip;
class ElidedLabel;
class FlowLayout;
class KitButton;
class PlainButton;
class SymbolView;
class WrappingLabel;

// The review screen's editor of blocked sites. Collapsed: a heading with the count and the first three sites.
// Expanded: an entry field (Return or the plus adds a typed site) and every site as a removable chip, wrapped, at
// most 60 high and scrolling beyond. It edits the owner's list through `get` and `set`; the owner calls reload() when
// the list changed elsewhere.
class EditableBlockedDomainsSection final : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<QStringList()> get;
        std::function<void(const QStringList &)> set;
    };

    explicit EditableBlockedDomainsSection(Binding binding, QWidget *parent = nullptr);

    void reload();
    bool isExpanded() const { return m_expanded; }
    void toggleExpanded();
    void addDomain();
    QString newDomain() const;
    void setNewDomain(const QString &text);

    // Why the last typed site was kept out; empty while none shows.
    QString refusalText() const;
    QString headingText() const;
    QString summaryText() const;
    bool summaryShown() const;
    bool emptyHintShown() const;
    QList<Chip *> chips() const;
    QLineEdit *entryField() const { return m_entry; }
    KitButton *addButton() const { return m_add; }
    PlainButton *headingButton() const { return m_heading; }
    QScrollArea *chipArea() const { return m_chipScroll; }
    // What Tab visits here, in reading order: the heading, the entry, the plus, each site.
    QList<QWidget *> tabStops() const;

signals:
    // The site chips were made anew (they join the end of the window's Tab chain until the owner places them).
    void chipsRebuilt();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshState();
    void rebuildChips();

    Binding m_binding;
    bool m_expanded = false;
    PlainButton *m_heading;
    ElidedLabel *m_headingLabel;
    SymbolView *m_chevron;
    QWidget *m_expandedPart;
    QLineEdit *m_entry;
    KitButton *m_add;
    WrappingLabel *m_refusal;
    QScrollArea *m_chipScroll;
    QWidget *m_chipBox;
    FlowLayout *m_flow;
    ElidedLabel *m_emptyHint;
    ElidedLabel *m_summary;
};

} // namespace halvane
