#pragma once

#include <QWidget>

class QCloseEvent;
class QEvent;
class QKeyEvent;
class QPaintEvent;

namespace halvane {

class ElidedLabel;
class KitButton;
class SaveProblemNotice;
class SymbolView;
class WrappingLabel;

// The small window that tells the user Halvane cannot save, and why: a window of its own, so it shows on every
// desktop, with or without a tray icon and whether or not the main window is open. It comes up when the notice
// says so and goes away when the user closes it.
class SaveProblemWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 420;

    explicit SaveProblemWindow(SaveProblemNotice &notice, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void follow();

    SaveProblemNotice &m_notice;
    SymbolView *m_symbol = nullptr;
    WrappingLabel *m_title = nullptr;
    WrappingLabel *m_message = nullptr;
    ElidedLabel *m_location = nullptr;
    KitButton *m_ok = nullptr;
};

} // namespace halvane
