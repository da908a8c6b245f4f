#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QList>

#include <future>
#include <memory>

namespace halvane {

// The application's own icon, every size it ships in, read from the resources on a thread of its own from the moment
// the engine is made. It can be every window's icon at once: the first picture asked for (the first window's) waits
// for the reading only if it is not done yet, and the reading never holds up the start. Pictures are those of a plain
// icon made of the same images.
class ApplicationIconEngine final : public QIconEngine {
public:
    ApplicationIconEngine();

    static const QList<int> &sides();

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;

private:
    ApplicationIconEngine(const ApplicationIconEngine &other) = default;
    // The plain icon, made on the thread that first asks for a picture (pixmaps belong to the GUI thread).
    const QIcon &icon();

    struct Shared {
        std::shared_future<QList<QImage>> images;
        QIcon icon;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace halvane
