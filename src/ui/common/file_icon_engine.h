#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>
#include <QString>

namespace halvane {

// An icon drawn from PNG files of square sizes, read only when a size is asked for: it keeps no pixels but the last
// small one it gave, where Qt's own file icon holds every size, decoded, for as long as the icon lives (360 KB for the
// app's seven). It reads the files as PNG outright, so Qt does not load every image plugin to tell their format.
// The pixels are those Qt's own file icon gives: the same file chosen for a size, scaled the same way.
class FileIconEngine final : public QIconEngine {
public:
    struct File {
        int side = 0;
        QString path;
    };

    // `files` in any order.
    explicit FileIconEngine(QList<File> files);

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override { return m_files.isEmpty(); }

    // The largest side of a pixmap kept for the next request.
    static constexpr int keptSide = 128;

    // How many files it has read so far.
    int reads() const { return m_reads; }

private:
    // The file Qt's own icon would draw `size` from: the smallest at least as large, else the largest.
    const File *fileFor(const QSize &size) const;

    QList<File> m_files;
    QPixmap m_last;
    QIcon::Mode m_lastMode = QIcon::Normal;
    int m_lastSide = 0;
    int m_reads = 0;
};

} // namespace halvane
