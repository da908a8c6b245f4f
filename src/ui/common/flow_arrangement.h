#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <limits>

namespace halvane::flow {

// Which width an arrangement reports: the row limit it was given (the popover's and the settings' layout; infinite
// when no width was proposed) or the right edge of its widest row (the quick start panel's compact layout).
enum class ReportedWidth { proposed, widestRow };

inline constexpr qreal unlimited = std::numeric_limits<qreal>::infinity();

struct Arrangement {
    QList<QPointF> positions; // top-leading corner of each child, in child order
    QSizeF size;

    bool operator==(const Arrangement &) const = default;
};

// Places children of the given ideal sizes left to right, beginning a new row when a child that is not the first of
// its row would pass `limit` (strictly greater). `spacing` separates neighbours and rows; a row is as high as its
// tallest child and its children share its top edge.
Arrangement arrange(const QList<QSizeF> &sizes, qreal limit, qreal spacing,
                    ReportedWidth reported = ReportedWidth::proposed);

} // namespace halvane::flow
