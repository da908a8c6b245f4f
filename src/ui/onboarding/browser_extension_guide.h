#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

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
    KitButton *continueWithoutButton() const { return m_continueWithout; }

private:
    void refresh();

    SetupFlow &m_flow;
    QList<StatusRow *> m_rows;
    QVBoxLayout *m_guides;
    QList<QLabel *> m_guideLabels;
    KitButton *m_continueWithout;
};

} // namespace halvane
