#pragma once

#include <QWidget>

namespace halvane {

class WrappingLabel;
class ElidedLabel;
class GIFImageView;
class UserDefaults;

// The wait while the task is analysed: the diver (unless "showLoadingAnimation" is off), the anchor in quotes, and
// four messages with a four-bar depth gauge that advance every half second, whatever the analysis does.
class MainWindowAnalyzingView final : public QWidget {
    Q_OBJECT
public:
    MainWindowAnalyzingView(const QString &task, UserDefaults &defaults, QWidget *parent = nullptr);

    int depthLevel() const { return m_depthLevel; }
    QString message() const;
    QString shownTask() const;
    bool showsAnimation() const;
    GIFImageView *animation() const { return m_gif; }
    // The gauge's lit bars, 0 to 4.
    int litBars() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setDepthLevel(int level);
    void refreshAnimation();

    UserDefaults &m_defaults;
    int m_depthLevel = 0;
    bool m_started = false;
    GIFImageView *m_gif;
    ElidedLabel *m_message;
    WrappingLabel *m_task;
    QWidget *m_gauge;
};

} // namespace halvane
