/*
 * Builds the About tab as one centred column. It shows an optional 80-point application icon, the
 * name in a demi-bold title font, then the version and tagline in secondary text. A stretch
 * follows and pushes the legal notice and footer down to the bottom as tertiary captions. The
 * texts are public static members, so they can be read without building the view.
 */
#include "ui/settings/about_view.h"

#include "platform/app_version.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

const QString AboutView::name = QStringLiteral("Halvane");
// The build's own version, as the package and `halvane --version` give it.
const QString AboutView::version = QStringLiteral("Version ") + QLatin1String(appVersion);
const QString AboutView::tagline = QStringLiteral("Pure focus. Pure calm.\nHalvaned in stillness.");
const QString AboutView::legalNotice = QStringLiteral("© 2025 The Halvane makers. All rights reserved.");
const QString AboutView::footer = QStringLiteral("Made for minds that need a little help diving deep.");

namespace {

// Plain text format keeps the strings from being read as markup. Horizontal centring also centres
// each line of the two-line tagline.
QLabel *text(const QString &content, QWidget *parent) {
    auto *label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

AboutView::AboutView(QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                               theme::standardPadding);
    column->setSpacing(16);
    // The system may have no icon for the application. Then no image row is added and showsIcon()
    // stays false.
    const QIcon icon = theme::installedApplicationIcon();
    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        // The pixmap is requested at the widget's device pixel ratio so it stays sharp on scaled
        // screens. At a ratio of 2, for example, it holds 160x160 physical pixels inside the 80x80
        // label.
        image->setPixmap(icon.pixmap(QSize(80, 80), devicePixelRatioF()));
        image->setFixedSize(80, 80);
        image->setScaledContents(true);
        column->addWidget(image, 0, Qt::AlignHCenter);
        m_showsIcon = true;
    }
    QLabel *title = text(name, this);
    title->setFont(theme::font(theme::TextStyle::title, QFont::DemiBold));
    column->addWidget(title);
    QLabel *versionLabel = text(version, this);
    theme::setTextStyle(versionLabel, theme::TextStyle::caption, theme::Hierarchy::secondary);
    column->addWidget(versionLabel);
    QLabel *taglineLabel = text(tagline, this);
    theme::setTextStyle(taglineLabel, theme::TextStyle::body, theme::Hierarchy::secondary);
    column->addWidget(taglineLabel);
    // The stretch takes all spare height, so the two footer lines sit at the bottom however tall
    // the tab is.
    column->addStretch(1);
    // A nested column with spacing of 4, against the outer 16, so the legal notice and footer read
    // as one block.
    auto *footerColumn = new QVBoxLayout;
    footerColumn->setSpacing(4);
    for (const QString &line : {legalNotice, footer}) {
        QLabel *label = text(line, this);
        theme::setTextStyle(label, theme::TextStyle::caption, theme::Hierarchy::tertiary);
        footerColumn->addWidget(label);
    }
    column->addLayout(footerColumn);
}

} // namespace halvane
