#pragma once

#include "ui/common/theme.h"

#include <QBrush>
#include <QPixmap>
#include <QWidget>

class QPainter;
class QRegion;

namespace halvane {

// A frameless window drawn as a rounded material: the in-dive windows, the quick start panel, the popover. Where a
// compositor runs it is truly translucent; otherwise it is shaped to its rounded outline (XShape through setMask)
// and filled near-opaque, so no black corners show. Panels stay above other windows, appear on every desktop and stay
// out of the taskbar and the pager; popups close on an outside click. Screens put their layout straight into it.
class FloatingWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        panel, // Qt::Tool, above others, on every desktop, out of the taskbar and the pager
        popup, // Qt::Popup: under the tray icon, closes on an outside click or Escape
    };

    FloatingWindow(theme::Material material, qreal cornerRadius, Kind kind = Kind::panel, QWidget *parent = nullptr);

    theme::Material material() const { return m_material; }
    qreal cornerRadius() const { return m_radius; }
    void setCornerRadius(qreal radius);
    Kind kind() const { return m_kind; }

    // Decided from the compositor when made; may be changed before the window is first shown.
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);
    // A window that must not take focus from the application in front (the floating timer).
    void setAcceptsFocus(bool accepts);
    // Dragging the background moves the window (the in-dive windows).
    void setMovableByBackground(bool movable);

    static bool compositorRunning();

    // Draws the material under `widget`, over `area` of it, as the window draws it there (see backdrop::paintUnder).
    // False when `widget` is not in a floating window.
    static bool paintMaterialUnder(const QWidget *widget, QPainter &painter, const QRegion &area);

    // Lets go of the material's picture (while the window is out of sight); the next paint draws it again.
    void dropPicture() { m_picture = QPixmap(); }
    bool holdsPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateMask();
    // The material drawn for the window's size and look, drawn again when either changed.
    const QPixmap &picture();

    // What the material's picture was drawn for: it is drawn again only when one of these changes.
    struct PictureKey {
        QSize size;
        qreal ratio = 0;
        theme::Appearance appearance = theme::Appearance::light;
        qreal radius = 0;
        bool translucent = false;
        QBrush background;
        bool operator==(const PictureKey &) const = default;
    };

    theme::Material m_material;
    qreal m_radius;
    Kind m_kind;
    bool m_translucent = false;
    bool m_movable = false;
    // The material, drawn once per size and look: a frame of an animation inside the window repaints its own small
    // area, and the rounded material under it is copied, not drawn again.
    QPixmap m_picture;
    PictureKey m_pictureKey;
};

} // namespace halvane
