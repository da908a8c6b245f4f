#pragma once

#include <QString>
#include <QWidget>

class QMovie;

namespace halvane {

// An animated picture from the application's resources (":/<gifName>.gif"), scaled proportionally to fit its frame,
// looping. A missing or unreadable picture leaves the view empty without a word. It stays on its first frame under
// Motion::immediate().
class GIFImageView final : public QWidget {
    Q_OBJECT
public:
    explicit GIFImageView(const QString &gifName, QWidget *parent = nullptr);

    QString gifName() const { return m_name; }
    bool hasPicture() const;
    bool isPlaying() const;
    int frameCount() const;
    void jumpToFrame(int frame);
    // The picture's own size (empty without one).
    QSize pictureSize() const;
    // Rounds the picture's corners (continuous corners, smooth edges); 0 draws it square.
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QMovie *m_movie = nullptr;
    QSize m_size;
    qreal m_radius = 0;
};

} // namespace halvane
