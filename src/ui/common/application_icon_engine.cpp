/*
 * Serves the application icon from images read in the background: the constructor starts
 * readImages on its own thread, and the first call needing a picture builds a plain QIcon from
 * them on the calling thread and keeps it. Clones share that state, so the images are read and the
 * icon built once for every holder.
 */
#include "ui/common/application_icon_engine.h"

#include <QImageReader>
#include <QPixmap>

namespace halvane {

namespace {

QList<QImage> readImages() {
    QList<QImage> images;
    for (int side : ApplicationIconEngine::sides()) {
        // Read as the PNG it is: a reader allowed to find the format out loads every image plugin to ask it first.
        QImageReader reader(QStringLiteral(":/icons/%1x%1/apps/halvane.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        // A side whose resource is missing or unreadable is skipped, so the icon may hold fewer
        // sizes than sides() lists.
        if (!image.isNull())
            images.append(image);
    }
    return images;
}

} // namespace

ApplicationIconEngine::ApplicationIconEngine() : m_shared(std::make_shared<Shared>()) {
    m_shared->images = std::async(std::launch::async, readImages).share();
}

const QList<int> &ApplicationIconEngine::sides() {
    static const QList<int> all{16, 24, 32, 48, 64, 128, 256};
    return all;
}

const QIcon &ApplicationIconEngine::icon() {
    // A null icon means no pixmap was added yet; get() blocks until the reading thread is done. If
    // every read failed the icon stays null and this branch runs again on each call.
    if (m_shared->icon.isNull())
        for (const QImage &image : m_shared->images.get())
            m_shared->icon.addPixmap(QPixmap::fromImage(image));
    return m_shared->icon;
}

void ApplicationIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize ApplicationIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) {
    return icon().actualSize(size, mode, state);
}

QPixmap ApplicationIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) {
    return icon().pixmap(size, 1.0, mode, state);
}

QPixmap ApplicationIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) {
    // A 64×64 request at scale 2 becomes a 32×32 request at device pixel ratio 2.
    return icon().pixmap(size / scale, scale, mode, state);
}

QList<QSize> ApplicationIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    // Known without waiting for the images: a window made while they are read asks first.
    if (mode != QIcon::Normal || state != QIcon::Off)
        return icon().availableSizes(mode, state);
    QList<QSize> sizes;
    for (int side : sides())
        sizes.append(QSize(side, side));
    return sizes;
}

QString ApplicationIconEngine::key() const {
    return QStringLiteral("ApplicationIconEngine");
}

QIconEngine *ApplicationIconEngine::clone() const {
    // The copy shares m_shared, so a clone reuses the same reading and the same built icon.
    return new ApplicationIconEngine(*this);
}

} // namespace halvane
