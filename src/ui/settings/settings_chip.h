#pragma once

#include <QWidget>

namespace halvane {

class PlainButton;

// A chip of the Blocking tab: a capsule in a colour at low opacity with its text in that colour and, when the
// entry can be removed, a small remove button. `halvaneApp()` is the fixed first chip of the always-allowed area.
class SettingsChip final : public QWidget {
    Q_OBJECT
public:
    // `AllowedAppChip` (green, the app's display name) and `DomainChip` (orange, the domain).
    SettingsChip(const QString &text, const QColor &color, QWidget *parent = nullptr);
    // Halvane itself: a drop, the name and a lock, in cyan, with no remove button.
    static SettingsChip *halvaneApp(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool isRemovable() const { return m_remove != nullptr; }
    PlainButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsChip(const QColor &color, qreal fillOpacity, QWidget *parent);

    QString m_text;
    QColor m_color;
    qreal m_fillOpacity;
    PlainButton *m_remove = nullptr;
};

} // namespace halvane
