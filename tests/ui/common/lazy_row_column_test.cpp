#include "support/settle.h"
#include "ui/common/lazy_row_column.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

using namespace halvane;

namespace {

// A row of a set height that knows which item it shows.
class Bar final : public QWidget {
public:
    Bar(int item, int height) : item(item), m_height(height) { setFocusPolicy(Qt::TabFocus); }
    QSize sizeHint() const override { return {100, m_height}; }
    void setHeight(int height) {
        m_height = height;
        updateGeometry();
    }
    int item;

private:
    int m_height;
};

constexpr int spacing = 4;
constexpr int viewHeight = 300;

// Three heights, so a wrong sum, or a row placed at another item's top, shows.
int heightOf(int item) {
    return 20 + (item % 3) * 15;
}

QUuid keyOf(int item) {
    return QUuid(uint(item) + 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

struct LazyRowColumnTest : testing::Test {
    LazyRowColumnTest() {
        column = new LazyRowColumn(
            {[this](int index) {
                 ++builds;
                 return new Bar(items.at(index), heights.value(items.at(index), heightOf(items.at(index))));
             },
             [this](int index, int) {
                 ++measures;
                 return heights.value(items.at(index), heightOf(items.at(index)));
             },
             [this](QWidget *row, int index) {
                 updated << items.at(index);
                 auto *bar = static_cast<Bar *>(row);
                 bar->setHeight(heights.value(items.at(index), heightOf(items.at(index))));
             },
             [this](const QWidget *row) { return busy.contains(static_cast<const Bar *>(row)->item); }});
        column->setSpacing(spacing);
        auto *content = new QWidget;
        inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(column);
        inner->addStretch();
        area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(content);
        area->setFixedHeight(viewHeight);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(area);
        layout->addWidget(after);
        window.resize(240, viewHeight + 100);
    }

    // The items arrive in the shown window, as a checklist's tasks do.
    void show(int count) {
        window.show();
        test::settle(5);
        for (int i = 0; i < count; ++i)
            items << i;
        column->setItems(keys());
        test::settle(5);
    }
    QList<QUuid> keys() const {
        QList<QUuid> out;
        for (int item : items)
            out << keyOf(item);
        return out;
    }
    int top(int index) const {
        int y = 0;
        for (int i = 0; i < index; ++i)
            y += heights.value(items.at(i), heightOf(items.at(i))) + spacing;
        return y;
    }
    int total() const { return top(int(items.size())) - spacing; }
    // What must be built with the view scrolled to `value`: the items it shows and half a view on either side,
    // the first and the last.
    std::set<int> expectedAt(int value) const {
        std::set<int> wanted{0, int(items.size()) - 1};
        const int from = value - viewHeight / 2;
        const int to = value + viewHeight + viewHeight / 2;
        for (int i = 0; i < items.size(); ++i) {
            const int t = top(i);
            if (t + heights.value(items.at(i), heightOf(items.at(i))) > from && t < to)
                wanted.insert(i);
        }
        return wanted;
    }
    std::set<int> built() const {
        std::set<int> indices;
        for (QWidget *row : column->builtRows())
            indices.insert(column->indexOfRow(row));
        return indices;
    }
    Bar *bar(int index) const { return static_cast<Bar *>(column->row(index)); }

    QWidget window;
    QPushButton *before = new QPushButton(QStringLiteral("Before"));
    QPushButton *after = new QPushButton(QStringLiteral("After"));
    QScrollArea *area = nullptr;
    QVBoxLayout *inner = nullptr;
    LazyRowColumn *column = nullptr;
    QList<int> items;
    QHash<int, int> heights; // items whose height differs from heightOf
    QSet<int> busy;
    QList<int> updated;
    int builds = 0;
    int measures = 0;
};

} // namespace

TEST_F(LazyRowColumnTest, BuildsOnlyWhatIsInViewPlacesItAndIsAsTallAsTheWholeList) {
    show(1000);
    EXPECT_EQ(column->height(), total()) << "every item counts, built or not";
    EXPECT_EQ(area->verticalScrollBar()->maximum(), total() - area->viewport()->height());
    EXPECT_EQ(built(), expectedAt(0));
    EXPECT_LT(builds, 30);
    for (QWidget *row : column->builtRows()) {
        const int index = column->indexOfRow(row);
        EXPECT_EQ(row->geometry(), QRect(0, top(index), column->width(), heightOf(index))) << index;
        EXPECT_EQ(static_cast<Bar *>(row)->item, index);
    }
    // Once at the width without the scroll bar, once with it.
    EXPECT_LE(measures, 2000);
    const int measuredAtShow = measures;

    // Far down: the rows there are built in their places, the ones at the top torn down.
    QPointer<QWidget> third = column->row(3);
    const int middle = total() / 2;
    area->verticalScrollBar()->setValue(middle);
    test::settle(5);
    EXPECT_EQ(built(), expectedAt(middle));
    EXPECT_TRUE(third.isNull()) << "a row out of view is torn down";
    for (int index : expectedAt(middle))
        EXPECT_EQ(column->row(index)->geometry().top(), top(index)) << index;
    EXPECT_EQ(column->itemRect(500), QRect(0, top(500), column->width(), heightOf(500)));

    // Back at the top, the first rows come again.
    area->verticalScrollBar()->setValue(0);
    test::settle(5);
    EXPECT_EQ(built(), expectedAt(0));
    EXPECT_LT(measures - measuredAtShow, 100) << "scrolling measures only the rows it tore down again";
}

TEST_F(LazyRowColumnTest, RowsFollowTheirKeysAndOnlyChangedItemsAreUpdated) {
    show(8);
    ASSERT_EQ(built().size(), 8u);
    QList<QPointer<QWidget>> before;
    for (int i = 0; i < 8; ++i)
        before << column->row(i);

    // Item 3 goes, item 100 comes first, item 5 changes height, a repeated key stands for a second item.
    items = {100, 0, 1, 2, 4, 5, 6, 7, 7};
    heights[5] = 90;
    QList<QUuid> keys = this->keys();
    column->setItems(keys, {keyOf(5)});
    test::settle(5);
    EXPECT_EQ(updated, (QList<int>{5}));
    EXPECT_EQ(column->count(), 9);
    EXPECT_EQ(column->row(1), before.at(0).data()) << "a kept key keeps its row";
    EXPECT_EQ(column->row(4), before.at(4).data());
    EXPECT_EQ(column->row(7), before.at(7).data());
    EXPECT_NE(column->row(8), nullptr);
    EXPECT_NE(column->row(8), column->row(7)) << "the repeated key has a row of its own";
    EXPECT_TRUE(before.at(3).isNull()) << "the row of a key that went is torn down";
    EXPECT_EQ(bar(0)->item, 100);
    for (int i = 0; i < column->count(); ++i)
        EXPECT_EQ(column->row(i)->geometry().top(), top(i)) << i;
    EXPECT_EQ(column->height(), total());
}

TEST_F(LazyRowColumnTest, FocusedAndBusyRowsStayBuiltWithTheirNeighbours) {
    show(1000);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    busy.insert(2);
    column->row(5)->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> busyRow = column->row(2);
    QPointer<QWidget> focusedRow = column->row(5);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    test::settle(5);
    std::set<int> wanted = expectedAt(area->verticalScrollBar()->value());
    wanted.insert({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(built(), wanted);
    EXPECT_EQ(column->row(2), busyRow.data());
    EXPECT_EQ(column->row(5), focusedRow.data());
    EXPECT_EQ(QApplication::focusWidget(), focusedRow.data());

    // Neither busy nor focused any longer: they go with the next look at the view.
    busy.clear();
    after->setFocus(Qt::OtherFocusReason);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - 1);
    test::settle(5);
    EXPECT_EQ(built(), expectedAt(area->verticalScrollBar()->value()));
    EXPECT_TRUE(busyRow.isNull());
    EXPECT_TRUE(focusedRow.isNull());
}

TEST_F(LazyRowColumnTest, ARowThatGrowsMovesTheRowsBelowIt) {
    show(50);
    bar(1)->setHeight(200);
    heights[1] = 200;
    test::settle(5);
    EXPECT_EQ(column->row(1)->height(), 200);
    for (int index : built())
        EXPECT_EQ(column->row(index)->geometry().top(), top(index)) << index;
    EXPECT_EQ(column->height(), total());
}

TEST_F(LazyRowColumnTest, ARowReachedByTheKeyboardIsScrolledIntoViewAndTabBuildsTheNextOne) {
    show(1000);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Backtab from below the list reaches its last row, which the view then shows.
    column->row(999)->setFocus(Qt::BacktabFocusReason);
    test::settle(5);
    const QRect last = column->row(999)->geometry();
    const int value = area->verticalScrollBar()->value();
    EXPECT_GE(last.top(), value);
    EXPECT_LE(last.bottom(), value + area->viewport()->height());
    // Its neighbour above is there for the next Backtab.
    EXPECT_NE(column->row(998), nullptr);

    // A click's focus leaves the view where it is.
    area->verticalScrollBar()->setValue(0);
    test::settle(5);
    column->row(999)->setFocus(Qt::MouseFocusReason);
    test::settle(5);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
}

TEST_F(LazyRowColumnTest, ShowItemBuildsAnItemFarAwayAndBringsItIntoView) {
    show(1000);
    QWidget *row = column->showItem(600);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(column->indexOfRow(row), 600);
    test::settle(5);
    const int value = area->verticalScrollBar()->value();
    EXPECT_GE(row->geometry().top(), value);
    EXPECT_LE(row->geometry().bottom(), value + area->viewport()->height());
}

TEST_F(LazyRowColumnTest, RowsBuiltBeforeTheWindowShowsAreTheOnesItShows) {
    // Above the column, a placeholder that is gone by the time the window shows (as a checklist's empty state is):
    // for a moment the column stands lower than it will stay.
    auto *placeholder = new QWidget;
    placeholder->setFixedHeight(viewHeight);
    inner->insertWidget(0, placeholder);
    area->widget()->resize(200, 2000); // laid out once with the placeholder there, before the window shows
    inner->activate();
    for (int i = 0; i < 40; ++i)
        items << i;
    column->setItems(keys());
    const std::set<int> builtBefore = built();
    QList<QPointer<QWidget>> before;
    for (int i = 0; i < column->count(); ++i)
        before << column->row(i);
    placeholder->hide();
    window.show();
    test::settle(5);
    const std::set<int> shown = expectedAt(0);
    EXPECT_EQ(built(), shown);
    for (int index : shown) {
        if (!builtBefore.count(index))
            continue;
        EXPECT_FALSE(before.at(index).isNull()) << "row " << index << " was torn down and built again";
        EXPECT_EQ(column->row(index), before.at(index).data()) << index;
    }
}
