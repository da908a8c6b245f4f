#pragma once

#include "backend/installed_app.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;

namespace halvane {

class Card;
class Chip;
class ElidedLabel;
class PlainButton;
class SymbolView;

// One application of the startup review: its state symbol (lock, ticked or open circle), its icon (or a placeholder
// in the colour of its category), its name and category, and the "Always Allowed" badge while selected. Pressing it
// toggles the selection; a locked row does nothing.
class LoginItemRow final : public QWidget {
    Q_OBJECT
public:
    // Looks an application's icon up by bundle identifier; a null icon keeps the placeholder.
    using IconLookup = std::function<QIcon(const QString &appId)>;

    LoginItemRow(const InstalledApp &app, bool isSelected, bool isLocked, IconLookup iconLookup,
                 QWidget *parent = nullptr);

    static QColor categoryColor(const QString &category, const QWidget *widget);

    const InstalledApp &app() const { return m_app; }
    bool isSelected() const { return m_selected; }
    bool isLocked() const { return m_locked; }
    void setSelected(bool selected);
    bool hasIcon() const { return m_hasIcon; }
    PlainButton *button() const { return m_button; }
    bool showsBadge() const;
    // The line under the name: the category, or what allows the app where that is not this step.
    QString caption() const;
    void setCaption(const QString &text);

Q_SIGNALS:
    void toggled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void loadIcon();

    InstalledApp m_app;
    bool m_selected;
    bool m_locked;
    IconLookup m_iconLookup;
    bool m_iconRequested = false;
    bool m_hasIcon = false;
    PlainButton *m_button;
    SymbolView *m_state;
    Card *m_placeholder;
    QLabel *m_icon;
    Chip *m_badge;
    ElidedLabel *m_caption;
};

} // namespace halvane
