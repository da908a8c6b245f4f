#include "ui/custom_session/app_picker_list.h"

#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {

constexpr qreal kPadV = 4;
constexpr qreal kPadH = 6;
constexpr qreal kGap = 6;

} // namespace

AppPickerList::AppPickerList(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AppPickerList::setApps(const QList<InstalledApp> &apps, const QSet<QString> &chosen,
                            const QSet<QString> &allowed) {
    const bool resized = apps.size() != m_apps.size();
    m_apps = apps;
    m_chosen = chosen;
    m_allowed = allowed;
    m_pressed = -1;
    if (resized)
        updateGeometry();
    update();
}

int AppPickerList::rowHeight() const {
    const QFontMetricsF metrics(theme::font(theme::TextStyle::caption));
    return static_cast<int>(std::ceil(metrics.height() + 2 * kPadV));
}

QRect AppPickerList::rowRect(int row) const {
    return QRect(0, row * (rowHeight() + rowSpacing), width(), rowHeight());
}

int AppPickerList::rowAt(const QPoint &point) const {
    if (point.x() < 0 || point.x() >= width() || point.y() < 0)
        return -1;
    const int pitch = rowHeight() + rowSpacing;
    const int row = point.y() / pitch;
    if (row >= m_apps.size() || point.y() - row * pitch >= rowHeight())
        return -1;
    return row;
}

QSize AppPickerList::sizeHint() const {
    const int rows = static_cast<int>(m_apps.size());
    const int height = rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * rowSpacing;
    return QSize(200, height);
}

QSize AppPickerList::minimumSizeHint() const {
    return QSize(60, sizeHint().height());
}

void AppPickerList::paintEvent(QPaintEvent *event) {
    if (m_apps.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = theme::font(theme::TextStyle::caption);
    const QFont categoryFont = theme::font(theme::TextStyle::caption2);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF categoryMetrics(categoryFont);
    const QColor red = theme::red(this);
    const int pitch = rowHeight() + rowSpacing;
    const int first = std::max(0, event->rect().top() / pitch);
    const int last = std::min<int>(static_cast<int>(m_apps.size()) - 1, event->rect().bottom() / pitch);
    for (int row = first; row <= last; ++row) {
        const InstalledApp &app = m_apps.at(row);
        const bool allowed = m_allowed.contains(app.appId);
        const bool chosen = !allowed && m_chosen.contains(app.appId);
        const QRectF box = rowRect(row);
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::withAlpha(red, 0.05));
            painter.drawPath(theme::continuousRoundedRect(box, 4));
        }
        const qreal symbolSize = nameMetrics.height();
        const QRectF symbolRect(box.left() + kPadH, box.center().y() - symbolSize / 2, symbolSize, symbolSize);
        SymbolImage::paint(painter, symbolRect,
                           allowed  ? QStringLiteral("lock.fill")
                           : chosen ? QStringLiteral("checkmark.circle.fill")
                                    : QStringLiteral("circle"),
                           allowed  ? theme::green(this)
                           : chosen ? red
                                    : theme::secondary(this));

        const QString note = allowed ? alwaysAllowedText() : app.category;
        // The note in full up to half the row ("Always allowed" says why the row takes no click; a category cut
        // short says nothing): a long name is elided instead, as the narrow popover needs.
        const qreal categoryWidth = std::min(categoryMetrics.horizontalAdvance(note), box.width() / 2);
        const QRectF categoryRect(box.right() - kPadH - categoryWidth, box.top(), categoryWidth, box.height());
        painter.setFont(categoryFont);
        painter.setPen(allowed ? theme::green(this) : theme::tertiary(this));
        painter.drawText(categoryRect, Qt::AlignRight | Qt::AlignVCenter,
                         categoryMetrics.elidedText(note, Qt::ElideRight, categoryRect.width()));

        const qreal nameLeft = symbolRect.right() + kGap;
        const QRectF nameRect(nameLeft, box.top(), std::max<qreal>(0, categoryRect.left() - kGap - nameLeft),
                              box.height());
        painter.setFont(nameFont);
        painter.setPen(theme::primary(this));
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(app.name, Qt::ElideRight, nameRect.width()));
    }
}

void AppPickerList::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = rowAt(event->position().toPoint());
    event->accept();
}

void AppPickerList::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    const int pressed = m_pressed;
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && row >= 0 && row == pressed && !m_allowed.contains(m_apps.at(row).appId))
        emit appClicked(m_apps.at(row).appId);
    event->accept();
}

void AppPickerList::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace halvane
