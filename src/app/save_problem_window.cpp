#include "app/save_problem_window.h"

#include "app/save_problem_notice.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {
constexpr int noticeMargin = 20;
constexpr int noticeSymbolSize = 26;
} // namespace

SaveProblemWindow::SaveProblemWindow(SaveProblemNotice &notice, QWidget *parent)
    : QWidget(parent, Qt::Dialog), m_notice(notice) {
    setObjectName(QStringLiteral("saveProblemWindow"));
    setWindowTitle(QStringLiteral("Halvane"));
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(noticeMargin, noticeMargin, noticeMargin, noticeMargin - 4);
    row->setSpacing(14);
    m_symbol = new SymbolView(QString(), QColor(), noticeSymbolSize, this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    const int textWidth = windowWidth - 2 * noticeMargin - 14 - m_symbol->sizeHint().width();
    m_title = new WrappingLabel(QString(), theme::TextStyle::headline, this);
    m_title->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    m_title->setPreferredWidth(textWidth);
    column->addWidget(m_title);
    m_message = new WrappingLabel(QString(), theme::TextStyle::body, this);
    m_message->setPreferredWidth(textWidth);
    m_message->setHierarchy(theme::Hierarchy::secondary);
    column->addWidget(m_message);
    // A folder name is outside text: plain, on one line, elided in the middle where it would not fit.
    m_location = new ElidedLabel(QString(), theme::TextStyle::caption, this);
    m_location->setHierarchy(theme::Hierarchy::secondary);
    m_location->setElideMode(Qt::ElideMiddle);
    column->addWidget(m_location);
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new KitButton(QStringLiteral("OK"), ButtonStyle::borderedProminent, this);
    m_ok->setObjectName(QStringLiteral("saveProblemOk"));
    buttons->addWidget(m_ok);
    column->addLayout(buttons);
    row->addLayout(column, 1);

    connect(m_ok, &KitButton::clicked, &m_notice, &SaveProblemNotice::dismiss);
    connect(&m_notice, &SaveProblemNotice::changed, this, &SaveProblemWindow::follow);
    refresh();
    follow();
}

void SaveProblemWindow::refresh() {
    const bool recovered = m_notice.state() == SaveProblemNotice::State::recovered;
    m_symbol->setSymbol(recovered ? QStringLiteral("checkmark.circle.fill")
                                  : QStringLiteral("exclamationmark.triangle.fill"));
    m_symbol->setColor(recovered ? theme::green(this) : theme::orange(this));
    m_title->setText(m_notice.title());
    m_message->setText(m_notice.message());
    const QString location = m_notice.location();
    m_location->setText(location.isEmpty() ? QString() : QStringLiteral("Settings folder: ") + location);
    m_location->setVisible(!location.isEmpty());
    // Nested layouts keep their height for the last width: new texts need them all measured again.
    for (QLayout *nested : findChildren<QLayout *>())
        nested->invalidate();
    layout()->invalidate();
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(windowWidth) : layout()->totalSizeHint().height();
    setFixedSize(windowWidth, height);
}

void SaveProblemWindow::follow() {
    if (m_notice.state() == SaveProblemNotice::State::hidden) {
        hide();
        return;
    }
    refresh();
    if (!isVisible()) {
        show();
        raise();
        activateWindow();
    }
}

void SaveProblemWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::materialFill(theme::Material::window, theme::appearanceOf(this)));
}

void SaveProblemWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The symbol's colour follows the desktop's light or dark appearance.
    if (event->type() == QEvent::PaletteChange && m_symbol)
        m_symbol->setColor(m_notice.state() == SaveProblemNotice::State::recovered ? theme::green(this)
                                                                                   : theme::orange(this));
}

void SaveProblemWindow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_notice.dismiss();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SaveProblemWindow::closeEvent(QCloseEvent *event) {
    m_notice.dismiss();
    event->accept();
}

} // namespace halvane
