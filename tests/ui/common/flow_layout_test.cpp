/*
 * Checks flow::arrange, which places sizes left to right and starts a new row when the next child
 * would pass the width limit, and FlowLayout, which places widgets by the same arrangement. Each
 * row begins below the tallest child of the row above, plus the spacing. A child that ends exactly
 * on the limit stays in its row, and the first child of a row stays even when it is wider than the
 * limit. The reported width is either the proposed limit or, with widestRow, the widest row
 * without trailing spacing.
 */
#include "ui/common/flow_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace halvane;
using flow::ReportedWidth;

namespace {

// Turns a braced list of sizes into the list that flow::arrange takes, so each test can write its
// sizes inline.
QList<QSizeF> sizes(std::initializer_list<QSizeF> list) {
    return QList<QSizeF>(list);
}

// Preferred and minimum size are both the fixed hint, so the layout sees exact sizes that can be
// compared with flow::arrange's numbers.
class FixedWidget final : public QWidget {
public:
    FixedWidget(int w, int h, QWidget *parent = nullptr) : QWidget(parent), m_hint(w, h) {}
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

} // namespace

// 40 + 4 + 40 + 4 + 40 = 128. At a limit of 128 the third child ends exactly on it and stays. At
// 127 it wraps to y = 10 + 4 = 14, giving a height of 24.
TEST(FlowArrangement, ThreeChildrenOfFortyWrapOnlyPastTheLimit) {
    const auto three = sizes({{40, 10}, {40, 10}, {40, 10}});
    const flow::Arrangement fits = flow::arrange(three, 128, 4);
    EXPECT_EQ(fits.positions, (QList<QPointF>{{0, 0}, {44, 0}, {88, 0}}));
    EXPECT_EQ(fits.size, QSizeF(128, 10));
    const flow::Arrangement wraps = flow::arrange(three, 127, 4);
    EXPECT_EQ(wraps.positions, (QList<QPointF>{{0, 0}, {44, 0}, {0, 14}}));
    EXPECT_EQ(wraps.size, QSizeF(127, 24));
}

// The third child would span 68 to 98, past 64. So it wraps to 20 + 4 = 24, below the 20-high
// child, and the height ends at 24 + 15 = 39.
TEST(FlowArrangement, NextRowStartsBelowTheTallestChildOfTheRowAbove) {
    const flow::Arrangement a = flow::arrange(sizes({{30, 10}, {30, 20}, {30, 15}}), 64, 4);
    EXPECT_EQ(a.positions, (QList<QPointF>{{0, 0}, {34, 0}, {0, 24}}));
    EXPECT_EQ(a.size.height(), 39);
}

// The third child would end at 92 + 40 = 132, past 100, so it wraps to 20 + 6 = 26. A child wider
// than the limit still takes the first place of its row, and the next child wraps.
TEST(FlowArrangement, SettingsTableWithSpacingSix) {
    const flow::Arrangement a = flow::arrange(sizes({{40, 20}, {40, 20}, {40, 20}}), 100, 6);
    EXPECT_EQ(a.positions, (QList<QPointF>{{0, 0}, {46, 0}, {0, 26}}));
    EXPECT_EQ(a.size, QSizeF(100, 46));
    const flow::Arrangement wide = flow::arrange(sizes({{120, 20}, {10, 20}}), 100, 6);
    EXPECT_EQ(wide.positions, (QList<QPointF>{{0, 0}, {0, 26}}));
}

// With no limit, all children sit in one row as tall as its tallest child, 12. With a zero limit
// each child gets its own row: y = 0, then 10 + 4 = 14, then 14 + 12 + 4 = 30, so the height is
// 40.
TEST(FlowArrangement, EmptyUnlimitedAndZeroWidths) {
    EXPECT_EQ(flow::arrange({}, 100, 4).size, QSizeF(100, 0));
    EXPECT_TRUE(std::isinf(flow::arrange({}, flow::unlimited, 4).size.width()));
    EXPECT_EQ(flow::arrange({}, 100, 4, ReportedWidth::widestRow).size, QSizeF(0, 0));

    const auto three = sizes({{30, 10}, {30, 12}, {30, 10}});
    const flow::Arrangement oneRow = flow::arrange(three, flow::unlimited, 4);
    EXPECT_EQ(oneRow.positions, (QList<QPointF>{{0, 0}, {34, 0}, {68, 0}}));
    EXPECT_TRUE(std::isinf(oneRow.size.width()));
    EXPECT_EQ(oneRow.size.height(), 12);

    const flow::Arrangement zero = flow::arrange(three, 0, 4);
    EXPECT_EQ(zero.positions, (QList<QPointF>{{0, 0}, {0, 14}, {0, 30}}));
    EXPECT_EQ(zero.size, QSizeF(0, 40));
}

// With no limit the widest row is 30 + 4 + 30 + 4 + 30 = 98. With a zero limit each row holds one
// child, so the size is 30 wide and 10 + 4 + 10 + 4 + 10 = 38 high.
TEST(FlowArrangement, CompactVariantReportsTheWidestRowWithoutTrailingSpacing) {
    const auto three = sizes({{30, 10}, {30, 10}, {30, 10}});
    EXPECT_EQ(flow::arrange(three, flow::unlimited, 4, ReportedWidth::widestRow).size, QSizeF(98, 10));
    EXPECT_EQ(flow::arrange(three, 0, 4, ReportedWidth::widestRow).size, QSizeF(30, 38));
    // A child ending exactly at the limit stays; the widest row is what is reported.
    const flow::Arrangement a = flow::arrange(sizes({{50, 10}, {46, 10}, {20, 10}}), 100, 4, ReportedWidth::widestRow);
    EXPECT_EQ(a.positions, (QList<QPointF>{{0, 0}, {54, 0}, {0, 14}}));
    EXPECT_EQ(a.size, QSizeF(100, 24));
}

// The layout gives flow::arrange's numbers for its visible children. Its size hint puts all of
// them in one row: 3 × 40 + 2 × 4 = 128 by 10.
TEST(FlowLayoutWidget, PlacesChildrenByTheArrangementAndAsksHeightForWidth) {
    QWidget holder;
    auto *layout = new FlowLayout(4, ReportedWidth::proposed, &holder);
    QList<FixedWidget *> children;
    for (int i = 0; i < 3; ++i) {
        children.append(new FixedWidget(40, 10, &holder));
        layout->addWidget(children.last());
    }
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(128), 10);
    EXPECT_EQ(layout->heightForWidth(127), 24);
    EXPECT_EQ(layout->sizeHint(), QSize(128, 10));
    layout->setGeometry(QRect(0, 0, 127, 24));
    EXPECT_EQ(children[2]->geometry(), QRect(0, 14, 40, 10));
    EXPECT_EQ(children[1]->geometry(), QRect(44, 0, 40, 10));

    // A hidden child takes no place.
    children[1]->hide();
    holder.show();
    layout->setGeometry(QRect(0, 0, 127, 24));
    // With the middle child hidden, the two that are left fit in one row at 127, so the third
    // moves up to x = 44.
    EXPECT_EQ(layout->heightForWidth(127), 10);
    EXPECT_EQ(children[2]->geometry(), QRect(44, 0, 40, 10));
    // Reporting the proposed width, the layout grows sideways. Reporting only its widest row, it
    // asks for no extra room in either direction.
    EXPECT_EQ(layout->expandingDirections(), Qt::Horizontal);
    layout->setReportedWidth(ReportedWidth::widestRow);
    EXPECT_EQ(layout->expandingDirections(), Qt::Orientations());
}

TEST(FlowLayoutWidget, ClearDropsEveryChip) {
    QWidget holder;
    auto *layout = new FlowLayout(4, ReportedWidth::proposed, &holder);
    layout->addWidget(new FixedWidget(10, 10, &holder));
    layout->addWidget(new FixedWidget(10, 10, &holder));
    // After clear no items are left, and heightForWidth falls to 0, as for an empty arrangement.
    layout->clear();
    EXPECT_EQ(layout->count(), 0);
    EXPECT_EQ(layout->heightForWidth(100), 0);
}
