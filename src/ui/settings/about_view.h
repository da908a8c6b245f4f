#pragma once

#include <QWidget>

namespace halvane {

// The "About" tab: the application's icon (when the system has one), name, version, tagline and footer.
class AboutView final : public QWidget {
    Q_OBJECT
public:
    static const QString name;
    static const QString version;
    static const QString tagline;
    static const QString legalNotice;
    static const QString footer;

    explicit AboutView(QWidget *parent = nullptr);

    bool showsIcon() const { return m_showsIcon; }

private:
    bool m_showsIcon = false;
};

} // namespace halvane
