#pragma once

#include <QWidget>

namespace halvane {

class ElidedLabel;
class PlainButton;

// One half of the panel's two-way "AI Focus" / "Manual" switch: the title centred over the full width, on cyan at
// 30 % while selected. A tap anywhere inside presses it.
class ModeButton final : public QWidget {
    Q_OBJECT
public:
    explicit ModeButton(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    PlainButton *button() const { return m_button; }

Q_SIGNALS:
    void clicked();

private:
    PlainButton *m_button;
    ElidedLabel *m_title;
    bool m_selected = false;
};

} // namespace halvane
