#pragma once

#include "backend/installed_app.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

namespace halvane {

// The rows of the application picker in one painted widget: a check mark (red) or an empty circle, the name, and
// the category at the right; a chosen row sits on a light red fill; an always-allowed app shows a green lock instead.
// Only the rows in view are drawn, so a long inventory costs nothing until it scrolls into view. A click on a row
// reports its application.
class AppPickerList final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowSpacing = 2;

    explicit AppPickerList(QWidget *parent = nullptr);

    // `allowed`: apps no dive blocks; they show a green lock and "Always allowed" and cannot be chosen.
    void setApps(const QList<InstalledApp> &apps, const QSet<QString> &chosen, const QSet<QString> &allowed = {});
    static QString alwaysAllowedText() { return QStringLiteral("Always allowed"); }
    const QList<InstalledApp> &apps() const { return m_apps; }
    int rowHeight() const;
    // The row under a point, or -1.
    int rowAt(const QPoint &point) const;
    QRect rowRect(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void appClicked(const QString &appId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<InstalledApp> m_apps;
    QSet<QString> m_chosen;
    QSet<QString> m_allowed;
    int m_pressed = -1;
};

} // namespace halvane
