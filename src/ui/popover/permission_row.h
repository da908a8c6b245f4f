#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class KitButton;
class SymbolView;

// One permission: a symbol (green once granted, orange before), its name with a check mark once granted, what it is
// for, and "Enable" while it is missing.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    PermissionRow(const QString &icon, const QString &title, const QString &description, bool isGranted,
                  std::function<void()> action, QWidget *parent = nullptr);

    bool isGranted() const { return m_granted; }
    void setGranted(bool granted);
    KitButton *enableButton() const { return m_enable; }

private:
    bool m_granted = false;
    SymbolView *m_icon;
    SymbolView *m_check;
    KitButton *m_enable;
};

} // namespace halvane
