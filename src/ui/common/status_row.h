#pragma once

#include <QWidget>

namespace halvane {

class ElidedLabel;
class SymbolView;

// A line that names something and says where it stands: a title, a caption under it and a status symbol at the
// end, in green (done), orange (waiting) or the tertiary colour (absent). The settings' Browser Control rows and
// the setup's browser step use it.
class StatusRow final : public QWidget {
    Q_OBJECT
public:
    enum class Status { done, waiting, absent };

    StatusRow(const QString &title, const QString &caption, Status status, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setCaption(const QString &caption);
    void setStatus(Status status);
    Status status() const { return m_status; }
    QString title() const;
    QString caption() const;
    void setContentsMarginsOfRow(const QMargins &margins);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyStatus();

    ElidedLabel *m_title;
    ElidedLabel *m_caption;
    SymbolView *m_symbol;
    Status m_status;
};

} // namespace halvane
