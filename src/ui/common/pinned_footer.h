#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QScrollArea;
class QWidget;

namespace halvane {

// Keeps the button that ends a screen (Dive In, Continue, Done) in sight: while its place in the screen lies below
// what the scroll areas around it show, it stands on the bottom edge of the view, over the content, and it goes back
// to its place once that scrolls into view. Every scroll area it sits in counts (a screen's own list inside a window
// that scrolls the whole screen), so it is seen however the window was sized. FocusInView keeps a control the
// keyboard reaches above it.
class PinnedFooter final : public QObject {
    Q_OBJECT
public:
    // Pins `footer` (a widget laid out inside one or more scroll areas); once is enough.
    static PinnedFooter *pin(QWidget *footer);
    // The pinned footers within `area`'s content whose place lies below its view's bottom, and so stand over it: how
    // much of the view they cover (0 when none does), `except` not counted.
    static int coveredBottom(const QScrollArea *area, const QWidget *except = nullptr);

    // Whether it now stands away from its place in the layout.
    bool isPinned() const;
    // Places it now (it does so by itself as the areas scroll, resize and lay out).
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PinnedFooter(QWidget *footer);
    void hook();
    void queuePlace();

    QWidget *m_footer;
    QPoint m_natural;
    std::optional<QPoint> m_placedAt;
    QList<QPointer<QScrollArea>> m_areas; // innermost first
    bool m_queued = false;
    bool m_placing = false;
};

} // namespace halvane
