#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace halvane {

// A column for lists too long to build whole (a checklist of a thousand tasks): it builds only the rows in view and
// about half a view above and below, and places them itself. A row not built takes the height its owner measures
// from the item's text, which must equal the built row's, so the column is as tall as the whole list and its scroll
// bar is right. The first and last rows, a row that holds the focus or is busy (editing, animating) and that row's
// neighbours always stay built: Tab walks the whole list over the rows that exist, and a row reached by Tab or
// Backtab is scrolled into view. Put it in a QScrollArea (its nearest scroll area ancestor is the view).
class LazyRowColumn final : public QWidget {
    Q_OBJECT

public:
    struct Rows {
        // A new row for the item at `index`.
        std::function<QWidget *(int index)> build;
        // The height the row of the item at `index` has at `width` once built, measured without building it.
        std::function<int(int index, int width)> measure;
        // A kept row shows its item as it is now (optional).
        std::function<void(QWidget *row, int index)> update;
        // A row with state of its own that tearing it down would lose (optional).
        std::function<bool(const QWidget *row)> isBusy;
    };

    // Rows stay built this far (in views) above and below what is seen.
    static constexpr double marginInViews = 0.5;

    explicit LazyRowColumn(Rows rows, QWidget *parent = nullptr);

    void setSpacing(int spacing);
    int spacing() const { return m_spacing; }
    // What to assume before the column is laid out in its view: the rows' width and the view's height.
    void setExpectedSize(const QSize &size);

    // The items, by key, in order. A built row whose key stays is kept (moved to its place); `changed` names items
    // whose content changed: measured again, their rows updated. Rows of keys that went are torn down. A key given
    // twice stands for two items.
    void setItems(const QList<QUuid> &keys, const QSet<QUuid> &changed = {});
    // All rows go; the items are measured afresh.
    void resetItems(const QList<QUuid> &keys);

    int count() const { return int(m_items.size()); }
    // The row of item `index` when it is built, else null.
    QWidget *row(int index) const;
    // The built rows, in the items' order.
    QList<QWidget *> builtRows() const;
    // The item a built row shows, or -1.
    int indexOfRow(const QWidget *row) const;
    // Where the item lies in the column, built or not.
    QRect itemRect(int index) const;
    // Builds item `index` (with its neighbours), scrolls it into view and returns its row.
    QWidget *showItem(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Rows were built or torn down: an owner that chains Tab over the rows does it again.
    void rowsChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Measurements are kept for a few widths: a scroll area asks at its width with and without its scroll bar.
    static constexpr int widthsKept = 3;
    struct Item {
        QUuid key;
        QWidget *row = nullptr;
        std::array<int, widthsKept> measured{-1, -1, -1}; // by slot of m_widths; -1 until measured
    };

    void replaceItems(const QList<QUuid> &keys, const QSet<QUuid> &changed);
    int rowWidth() const;
    int builtHeight(QWidget *row, int width) const;
    int slotFor(int width);
    int itemHeight(int index, int width, int slot);
    // Sums the heights at `width`; at the rows' own width the tops of the items are kept for placing them.
    int totalAt(int width);
    // Builds what is wanted and places the built rows; rows no longer wanted are torn down only when `retireUnwanted`
    // (otherwise a turn later).
    void arrange(bool retireUnwanted = false);
    bool arrangeOnce(bool retireUnwanted, bool &unwantedLeft);
    std::pair<int, int> band() const;
    std::pair<int, int> indicesWithin(int from, int to) const;
    QWidget *build(int index);
    void retire(QWidget *row);
    int rowHolding(const QWidget *widget) const;
    void watchScrollArea();
    void keepInView(QWidget *widget);

    Rows m_rows;
    int m_spacing = 0;
    QSize m_expected{280, 600};
    std::vector<Item> m_items;
    QHash<QUuid, int> m_indexOf;
    QHash<const QWidget *, int> m_rowIndex;
    std::array<int, widthsKept> m_widths{-1, -1, -1};
    std::array<quint64, widthsKept> m_widthUsed{};
    quint64 m_uses = 0;
    // Tops of every item at m_topsWidth, one more for the end.
    std::vector<int> m_tops;
    int m_topsWidth = -1;
    bool m_topsValid = false;
    int m_total = 0;
    // Laid out since it was last shown: its own width is the rows' width.
    bool m_placed = false;
    bool m_arranging = false;
    bool m_arrangeAgain = false;
    bool m_rowsChanged = false;
    bool m_retireQueued = false;
    // Kept built by showItem until the focus comes into the column.
    std::optional<QUuid> m_pinned;
    QPointer<QAbstractScrollArea> m_area;
};

} // namespace halvane
