/*
 * Serves icon pixmaps from square PNG files sorted by side. fileFor picks the file for a requested
 * size, and actualSize caps the result at that size without scaling it up. scaledPixmap reads the
 * chosen file anew on each request, scales it, and applies the style's look for the mode. It keeps
 * only its last small result for the next request. paint turns a logical rect into device pixels
 * before asking.
 */
#include "ui/common/file_icon_engine.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace halvane {

FileIconEngine::FileIconEngine(QList<File> files) : m_files(std::move(files)) {
    // In ascending order, the first file that is large enough in fileFor is the smallest one that
    // fits.
    std::sort(m_files.begin(), m_files.end(), [](const File &a, const File &b) { return a.side < b.side; });
}

const FileIconEngine::File *FileIconEngine::fileFor(const QSize &size) const {
    if (m_files.isEmpty())
        return nullptr;
    // Compares areas in 64 bits so large sizes do not overflow. With files of 16, 24 and 32, a
    // request of 20×20 (400) skips 256 and takes 24 (576); a request of 64×64 falls through to the
    // 32.
    const qint64 wanted = qint64(size.width()) * size.height();
    for (const File &file : m_files)
        if (qint64(file.side) * file.side >= wanted)
            return &file;
    return &m_files.constLast();
}

QSize FileIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State) {
    const File *file = fileFor(size);
    if (!file)
        return {};
    QSize actual(file->side, file->side);
    if (actual.width() > size.width() || actual.height() > size.height())
        actual.scale(size, Qt::KeepAspectRatio);
    return actual;
}

QList<QSize> FileIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    QList<QSize> sizes;
    // Only the normal, off icon reports sizes; the other modes are made from it.
    if (mode != QIcon::Normal || state != QIcon::Off)
        return sizes;
    for (const File &file : std::as_const(m_files))
        sizes.append(QSize(file.side, file.side));
    return sizes;
}

QPixmap FileIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap FileIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) {
    const QSize actual = actualSize(size, mode, state);
    if (actual.isEmpty())
        return {};
    const File *file = fileFor(size);
    // A repeat request for the same size, mode and source file returns the kept pixmap without
    // reading the file.
    if (!m_last.isNull() && m_last.size() == actual && m_lastMode == mode && m_lastSide == file->side)
        return m_last;
    QImageReader reader(file->path, "png");
    reader.setAutoDetectImageFormat(false);
    ++m_reads;
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    if (pixmap.isNull())
        return {};
    if (pixmap.size() != actual)
        pixmap = pixmap.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Disabled, active or selected looks come from the style with the application's palette, and
    // only when an application and a style exist. If the style gives nothing, the plain pixmap is
    // kept.
    if (mode != QIcon::Normal && qApp && QApplication::style()) {
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        if (!generated.isNull())
            pixmap = generated;
    }
    // Kept for the next paint at the size a screen or the tray shows it; the large sizes a window manager takes once
    // are not held.
    if (pixmap.width() <= keptSide && pixmap.height() <= keptSide) {
        m_last = pixmap;
        m_lastMode = mode;
        m_lastSide = file->side;
    }
    return pixmap;
}

void FileIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) {
    const QPaintDevice *device = painter->device();
    // A 16×16 rect on a device with a ratio of 2 asks for 32×32 pixels.
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QString FileIconEngine::key() const {
    return QStringLiteral("halvane.FileIconEngine");
}

QIconEngine *FileIconEngine::clone() const {
    // Only the file list is copied; the clone starts with no kept pixmap and a read count of zero.
    return new FileIconEngine(m_files);
}

} // namespace halvane
