#pragma once

#include "backend/installed_app.h"
#include "ui/common/focus_ring.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

namespace halvane {

// The rows of the application picker in one painted widget: a check mark (red) or an empty circle, the name, and
// the category at the right; a chosen row sits on a light red fill; an always-allowed app shows a green lock instead.
// Only the rows in view are drawn, so a long inventory costs nothing until it scrolls into view. A click on a row
// reports its application. By keyboard each row that can be chosen is a stop of its own: Tab and Backtab step
// through them before leaving the list, Up and Down move between them (no wrap), Space or Return picks.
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
    // The row the keyboard is on (-1: none); it keeps to its app when the rows are set again.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool isFocusRingShown() const { return m_ring.isShown(*this); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void appClicked(const QString &appId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool isChoosable(int row) const;
    // The next row that can be chosen from `from` in `step` (+1 or -1), or -1.
    int choosableFrom(int from, int step) const;
    void moveTo(int row);
    void refreshFocusPolicy();

    QList<InstalledApp> m_apps;
    QSet<QString> m_chosen;
    QSet<QString> m_allowed;
    int m_pressed = -1;
    int m_current = -1;
    FocusRing m_ring;
};

} // namespace halvane
