#pragma once

#include <QList>
#include "ui/common/focus_ring.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace halvane {

class KitButton;
class SetupFlow;
class StatusRow;

// Under the steps while step 2 waits for a browser: where the extension stands in each browser family, plain steps
// for the browsers found, and the way on without browser blocking. Shows the flow's state; forwards the click.
class BrowserExtensionGuide final : public QWidget {
    Q_OBJECT
public:
    explicit BrowserExtensionGuide(SetupFlow &flow, QWidget *parent = nullptr);

    const QList<StatusRow *> &rows() const { return m_rows; }
    // The guides' texts as shown, one string per guide (heading and numbered steps, one per line).
    QStringList guideTexts() const;
    // Taller guides scroll: the steps screen keeps its height.
    static constexpr int maximumGuideHeight = 170;
    KitButton *continueWithoutButton() const { return m_continueWithout; }
    QScrollArea *guideTextArea() const { return m_scroll; }
    bool guideTextShowsFocusRing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SetupFlow &m_flow;
    QList<StatusRow *> m_rows;
    // One per family, under its row; hidden while the family needs no steps.
    QList<QLabel *> m_guideLabels;
    QScrollArea *m_scroll;
    KitButton *m_continueWithout;
    FocusRing m_ring;
};

} // namespace halvane
