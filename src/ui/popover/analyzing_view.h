#pragma once

#include <QStringList>
#include <QWidget>

namespace halvane {

class ElidedLabel;
class GIFImageView;
class UserDefaults;
class WrappingLabel;

// The loading screen while the task analysis runs: the diver (unless "showLoadingAnimation" is off) over a dark
// card whose message steps through four depths in 1.5 seconds, the task in quotes and four depth bars. The stages
// are a fixed timeline, not the analysis's progress; the screen never ends itself. Also used by the main window.
class AnalyzingView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal shownLevel READ shownLevel WRITE setShownLevel)
public:
    static const QString showLoadingAnimationKey;
    static const QStringList &depthMessages();
    static constexpr int viewWidth = 300;

    AnalyzingView(const QString &task, UserDefaults &defaults, QWidget *parent = nullptr);

    int depthLevel() const { return m_depthLevel; }
    // A stage of the timeline, eased over 0.3 seconds (the gallery shows each one).
    void setDepthLevel(int level);
    QString message() const;
    QString taskLine() const;
    // Bars lit at the current stage.
    int litBars() const { return m_depthLevel + 1; }
    bool showsPicture() const;
    GIFImageView *picture() const { return m_picture; }

    qreal shownLevel() const { return m_shownLevel; }
    void setShownLevel(qreal level);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applySetting();

    UserDefaults &m_defaults;
    int m_depthLevel = 0;
    qreal m_shownLevel = 0;
    bool m_started = false;
    GIFImageView *m_picture;
    QWidget *m_card;
    ElidedLabel *m_message;
    WrappingLabel *m_task;
    QWidget *m_bars;
};

} // namespace halvane
