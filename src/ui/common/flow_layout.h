#pragma once

#include "ui/common/flow_arrangement.h"

#include <QLayout>
#include <QList>

namespace halvane {

// Chips left to right in rows, wrapping like words (flow::arrange), with height-for-width. One class serves the
// three wrapping layouts of the screens: `ReportedWidth::proposed` takes the width it is offered (popover, custom
// session form, settings); `ReportedWidth::widestRow` shrinks to its widest row (quick start panel). Hidden widgets
// take no place. A first-of-row child wider than the row is narrowed to the row when it can shrink (an elided chip),
// else it overflows.
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(qreal spacing = 8, flow::ReportedWidth reported = flow::ReportedWidth::proposed,
                        QWidget *parent = nullptr);
    ~FlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }
    void setFlowSpacing(qreal spacing);
    flow::ReportedWidth reportedWidth() const { return m_reported; }
    void setReportedWidth(flow::ReportedWidth reported);
    // Each row centred in the width (badges under a centred title); left-aligned by default.
    void setRowsCentred(bool centred) { m_centred = centred; }

    // Removes and deletes every item and its widget (a screen rebuilding its chips).
    void clear();
    // The arrangement of the visible items for a row width inside the margins.
    flow::Arrangement arrangementFor(qreal width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void setSpacing(int spacing) override { setFlowSpacing(spacing); }
    int spacing() const override { return qRound(m_spacing); }

private:
    QList<QLayoutItem *> visibleItems() const;

    QList<QLayoutItem *> m_items;
    qreal m_spacing;
    flow::ReportedWidth m_reported;
    bool m_centred = false;
};

} // namespace halvane
