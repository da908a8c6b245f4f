#pragma once

#include "session/task_history_entry.h"

#include <QWidget>

#include <functional>

namespace halvane {

class PlainButton;
class SymbolView;

// One recent dive set-up on the home screen: the task and how many apps and sites it had; while the pointer is over
// it a red cross in its corner deletes it from the history.
class MainWindowRecentTaskCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 160;

    MainWindowRecentTaskCard(const TaskHistoryEntry &entry, std::function<void()> onTap, std::function<void()> onDelete,
                       QWidget *parent = nullptr);

    const TaskHistoryEntry &entry() const { return m_entry; }
    PlainButton *button() const { return m_button; }
    PlainButton *deleteButton() const { return m_delete; }
    // Whether the delete control shows (it fades in and out with the pointer).
    bool isDeleteShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showDelete(bool shown);

    TaskHistoryEntry m_entry;
    PlainButton *m_button;
    PlainButton *m_delete = nullptr;
    SymbolView *m_deleteSymbol = nullptr;
    bool m_deleteShown = false;
};

} // namespace halvane
