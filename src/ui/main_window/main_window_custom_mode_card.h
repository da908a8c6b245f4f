#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class PlainButton;

// The home screen's last card: "Custom Session", outlined with a dashed border; it opens the custom builder.
class MainWindowCustomModeCard final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowCustomModeCard(std::function<void()> action, QWidget *parent = nullptr);

    PlainButton *button() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PlainButton *m_button;
    QWidget *m_outline;
};

} // namespace halvane
