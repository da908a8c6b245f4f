#pragma once

#include "backend/installed_app.h"
#include "ui/common/focus_ring.h"

#include <QListView>
#include <QStandardItemModel>

#include <functional>

namespace halvane {

// One column of the review screen's applications: the filtered list drawn row by row without a widget per row (a
// machine may list hundreds), the empty text when nothing is listed, and a click that hands the application on.
// By keyboard the column is one Tab stop: the arrows walk its rows, Space or Return hands the current one on, and
// the row that takes its place becomes current.
class AppColumnView final : public QListView {
    Q_OBJECT
public:
    AppColumnView(bool isAllowed, std::function<void(const InstalledApp &)> onTap, QWidget *parent = nullptr);

    // The applications as the column shows them, and the text for an empty column.
    void setApps(const QList<InstalledApp> &apps, const QString &emptyText);
    // Apps no dive blocks: their rows show a lock instead of the arrow and a click does nothing.
    void setAlwaysAllowedRule(std::function<bool(const QString &appId)> rule) { m_isAlwaysAllowed = std::move(rule); }
    bool isLocked(int row) const;
    static constexpr int lockedRole = Qt::UserRole + 1;
    static QString lockedToolTip() { return QStringLiteral("Always allowed: no dive blocks it (Settings › Blocking)"); }
    const QList<InstalledApp> &apps() const { return m_apps; }
    QStringList names() const;
    QString emptyText() const { return m_apps.isEmpty() ? m_emptyText : QString(); }
    // Where the row of `name` is, in viewport coordinates (invalid when it is not listed).
    QRect rowRect(const QString &name) const;

    int hoveredRow() const { return m_hovered; }
    void setHoveredRow(int row);
    // The row the keyboard is on, while the column shows its focus ring; -1 otherwise.
    int keyboardRow() const;
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_isAllowed;
    std::function<void(const InstalledApp &)> m_onTap;
    std::function<bool(const QString &)> m_isAlwaysAllowed;
    QStandardItemModel m_model;
    QList<InstalledApp> m_apps;
    QString m_emptyText;
    int m_hovered = -1;
    FocusRing m_ring;
};

} // namespace halvane
