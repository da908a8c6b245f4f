#pragma once

#include <QWidget>

class QLabel;

namespace halvane {

class DiveManager;

// The engine's live state in a few lines: no dive, the running dive with its time left, or the last summary.
// Every root view shows it until its own screens exist.
class DiveStatusView final : public QWidget {
    Q_OBJECT
public:
    explicit DiveStatusView(DiveManager &engine, QWidget *parent = nullptr);

    QString headline() const;
    QString details() const;

private:
    void refresh();

    DiveManager &m_engine;
    QLabel *m_headline = nullptr;
    QLabel *m_details = nullptr;
};

} // namespace halvane
