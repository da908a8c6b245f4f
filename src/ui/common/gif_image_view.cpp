/*
 * Loads a GIF from the resources into a QMovie that repaints the widget on every frame, and draws
 * the current frame scaled to fit, optionally through a rounded shape. All sizing comes from the
 * first frame, read at construction: m_size drives sizeHint and the height-for-width ratio. When
 * loading fails, m_size stays empty and m_movie stays null, and every accessor then reports no
 * picture.
 */
#include "ui/common/gif_image_view.h"

#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QFile>
#include <QMovie>
#include <QPainter>

namespace halvane {

GIFImageView::GIFImageView(const QString &gifName, QWidget *parent) : QWidget(parent), m_name(gifName) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width is set so that layouts ask heightForWidth and keep the picture's
    // proportions.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QString path = QStringLiteral(":/%1.gif").arg(gifName);
    // An empty name or a missing resource returns before any QMovie is made.
    if (gifName.isEmpty() || !QFile::exists(path))
        return;
    auto *movie = new QMovie(path, QByteArray("gif"), this);
    // A movie that cannot decode or cannot reach frame 0 is deleted, so m_movie stays null.
    if (!movie->isValid() || !movie->jumpToFrame(0)) {
        delete movie;
        return;
    }
    m_movie = movie;
    m_size = movie->currentImage().size();
    // CacheAll keeps the decoded frames, so jumping back and looping do not decode them again.
    m_movie->setCacheMode(QMovie::CacheAll);
    connect(m_movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    // Under immediate motion the movie is never started, so frame 0, already current, is what
    // paints.
    if (!Motion::immediate())
        m_movie->start();
}

bool GIFImageView::hasPicture() const {
    return m_movie != nullptr;
}

bool GIFImageView::isPlaying() const {
    return m_movie && m_movie->state() == QMovie::Running;
}

int GIFImageView::frameCount() const {
    return m_movie ? m_movie->frameCount() : 0;
}

void GIFImageView::jumpToFrame(int frame) {
    if (!m_movie)
        return;
    // Pausing first keeps the chosen frame from being replaced by the next tick.
    m_movie->setPaused(true);
    m_movie->jumpToFrame(frame);
    update();
}

QSize GIFImageView::pictureSize() const {
    return m_size;
}

void GIFImageView::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

QSize GIFImageView::sizeHint() const {
    return m_size.isEmpty() ? QSize(0, 0) : m_size;
}

bool GIFImageView::hasHeightForWidth() const {
    return !m_size.isEmpty();
}

int GIFImageView::heightForWidth(int width) const {
    if (m_size.isEmpty())
        return 0;
    // A 200×100 picture at width 300 gives 150.
    return qRound(static_cast<qreal>(width) * m_size.height() / m_size.width());
}

void GIFImageView::paintEvent(QPaintEvent *) {
    if (!m_movie)
        return;
    const QImage frame = m_movie->currentImage();
    if (frame.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame is fitted inside the widget and centred; a 200×100 frame in a 300×300 widget
    // becomes 300×150 at y 75.
    QSizeF size = QSizeF(frame.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    if (m_radius <= 0) {
        painter.drawImage(target, frame);
        return;
    }
    // Filling the rounded shape with the frame keeps the corners antialiased (a clip would not).
    painter.setRenderHint(QPainter::Antialiasing);
    QBrush brush(frame);
    QTransform place;
    place.translate(target.left(), target.top());
    // The brush transform maps frame pixels onto target, so the pattern lands where drawImage
    // would have put it.
    place.scale(target.width() / frame.width(), target.height() / frame.height());
    brush.setTransform(place);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(theme::continuousRoundedRect(target, m_radius));
}

} // namespace halvane
