#pragma once

#include "session/dive_mode.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QMessageBox>

namespace halvane {

class PlainButton;

// One saved custom session on the home screen; its trash button, shown while the pointer is over the card, asks
// "Delete Session?" before it deletes.
class MainWindowSavedSessionCard final : public QWidget {
    Q_OBJECT
public:
    MainWindowSavedSessionCard(const DiveMode &session, std::function<void()> onSelect, std::function<void()> onDelete,
                         QWidget *parent = nullptr);

    const DiveMode &session() const { return m_session; }
    PlainButton *button() const { return m_button; }
    PlainButton *trashButton() const { return m_trash; }
    // The open delete alert, if any.
    QMessageBox *deleteAlert() const { return m_alert; }
    bool showingDeleteConfirm() const { return !m_alert.isNull(); }

private:
    void confirmDelete();
    void showTrash(qreal progress);

    DiveMode m_session;
    std::function<void()> m_onDelete;
    PlainButton *m_button;
    PlainButton *m_trash;
    QPointer<QMessageBox> m_alert;
};

} // namespace halvane
