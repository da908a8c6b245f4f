#pragma once

#include <QWidget>

namespace halvane {

class ElidedLabel;
class KitButton;
class PermissionsManager;
class SymbolView;

// PLACEHOLDER for the first-run setup screen, which the onboarding work replaces (the root makes its setup screen
// through one factory, MainWindowAppView::Dependencies::makeSetupScreen). It shows the three flags the main window waits
// for and sets them in one step, so the window can be used until the real setup exists.
class MainWindowSetupPlaceholderView final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowSetupPlaceholderView(PermissionsManager &permissions, QWidget *parent = nullptr);

    KitButton *finishButton() const { return m_finish; }
    // The three flags as the rows show them: accessibility, automation, setup completed.
    QList<bool> shownFlags() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void finish();

    PermissionsManager &m_permissions;
    QList<SymbolView *> m_marks;
    QList<bool> m_flags;
    KitButton *m_finish;
};

} // namespace halvane
