/*
 * Shows two fixed pairs of a status row and a wrapped guide text, one pair per browser family,
 * inside a height-capped scroll area. Below them, a button sends the user on without browser
 * blocking. refresh copies SetupFlow's browser rows and guides into the pairs whenever the flow's
 * steps change. The scroll area is a Tab stop: an event filter feeds its focus changes to m_ring
 * and repaints, and paintEvent draws the ring around it on this widget.
 */
#include "ui/onboarding/browser_extension_guide.h"

#include "ui/common/kit_button.h"
#include "ui/common/status_row.h"
#include "ui/common/theme.h"
#include "ui/onboarding/onboarding_widgets.h"
#include "ui/onboarding/setup_flow.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The last return covers a value outside the three enumerators.
StatusRow::Status rowStatus(BrowserExtensionStatus::State state) {
    switch (state) {
    case BrowserExtensionStatus::State::connected:
        return StatusRow::Status::done;
    case BrowserExtensionStatus::State::installedNotConnected:
        return StatusRow::Status::waiting;
    case BrowserExtensionStatus::State::notInstalled:
        return StatusRow::Status::absent;
    }
    return StatusRow::Status::absent;
}

} // namespace

BrowserExtensionGuide::BrowserExtensionGuide(SetupFlow &flow, QWidget *parent) : QWidget(parent), m_flow(flow) {
    setObjectName(QStringLiteral("browserExtensionGuide"));
    auto *column = new QVBoxLayout(this);
    // Room above the texts for their focus ring.
    column->setContentsMargins(theme::standardPadding, 4, theme::standardPadding, 0);
    column->setSpacing(8);
    auto *content = new QWidget;
    auto *families = new QVBoxLayout(content);
    // Room for the slim scroll bar beside the texts.
    families->setContentsMargins(0, 0, 12, 0);
    families->setSpacing(6);
    // Two pairs are made once; refresh fills only as many as both lists reach.
    for (int i = 0; i < 2; ++i) {
        auto *row = new StatusRow(QString(), QString(), StatusRow::Status::absent, content);
        m_rows.append(row);
        families->addWidget(row);
        QLabel *steps = onboarding::wrappedText(QString(), theme::TextStyle::caption, theme::Hierarchy::secondary,
                                                Qt::AlignLeft, QFont::Normal, content);
        steps->setContentsMargins(0, 0, 0, 6);
        m_guideLabels.append(steps);
        families->addWidget(steps);
    }
    m_scroll = onboarding::verticalScrollArea(content, this);
    m_scroll->setMaximumHeight(maximumGuideHeight);
    // The texts are a stop of the Tab chain, read with the arrows and the page keys like any scrolled text.
    m_scroll->setObjectName(QStringLiteral("browserGuideText"));
    m_scroll->setAccessibleName(QStringLiteral("How to connect your browsers"));
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    // This widget sees the scroll area's focus events, since its focus ring is painted here rather
    // than by the scroll area.
    m_scroll->installEventFilter(this);
    column->addWidget(m_scroll);
    m_continueWithout = new KitButton(QStringLiteral("Continue without browser blocking"), ButtonStyle::plain, this);
    m_continueWithout->setFont(theme::font(theme::TextStyle::caption));
    m_continueWithout->setContentColor(theme::Hierarchy::tertiary);
    m_continueWithout->setObjectName(QStringLiteral("continueWithoutBrowserButton"));
    column->addWidget(m_continueWithout, 0, Qt::AlignHCenter);
    connect(m_continueWithout, &KitButton::clicked, &flow, &SetupFlow::continueWithoutBrowserBlocking);
    connect(&flow, &SetupFlow::stepsChanged, this, &BrowserExtensionGuide::refresh);
    refresh();
}

bool BrowserExtensionGuide::guideTextShowsFocusRing() const {
    return m_ring.isShown(*m_scroll);
}

bool BrowserExtensionGuide::eventFilter(QObject *watched, QEvent *event) {
    // Only the scroll area's focus changes update the ring; update() repaints this widget, where
    // the ring is drawn. The base result is returned, so the event still reaches the scroll area.
    if (watched == m_scroll && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (event->type() == QEvent::FocusIn)
            m_ring.focusIn(static_cast<QFocusEvent *>(event));
        else
            m_ring.focusOut(static_cast<QFocusEvent *>(event));
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserExtensionGuide::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // Around the scrolled texts, just outside them, so no line of text covers it.
    if (!m_ring.isShown(*m_scroll))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rect grows 4 to each side and 3 above and below. A scroll area at (16, 4) sized 300 by
    // 120 gives a ring rect at (12, 1) sized 308 by 126; the top margin of 4 set in the
    // constructor keeps it inside this widget.
    FocusRing::paint(painter, *m_scroll, QRectF(m_scroll->geometry()).adjusted(-4, -3, 4, 3), 6, false);
}

QStringList BrowserExtensionGuide::guideTexts() const {
    QStringList texts;
    // Hidden labels, those of families without a guide, are left out.
    for (const QLabel *label : m_guideLabels)
        if (!label->isHidden())
            texts << label->text();
    return texts;
}

void BrowserExtensionGuide::refresh() {
    const QList<SetupFlow::BrowserRow> rows = m_flow.browserRows();
    const QList<SetupFlow::BrowserGuide> guides = m_flow.browserGuides();
    // A row the flow does not report keeps its previous texts.
    for (qsizetype i = 0; i < m_rows.size() && i < rows.size(); ++i) {
        m_rows[i]->setTitle(rows[i].browsers);
        m_rows[i]->setCaption(rows[i].stateText);
        m_rows[i]->setStatus(rowStatus(rows[i].state));
        // The family's guide: the first browser found of it, when it is not connected.
        QString text;
        for (const SetupFlow::BrowserGuide &guide : guides) {
            if (guide.family != rows[i].family)
                continue;
            // A guide for browser B with steps S1 and S2 gives "In B:\n1. S1\n2. S2".
            text = QStringLiteral("In %1:").arg(guide.browser);
            for (qsizetype n = 0; n < guide.steps.size(); ++n)
                text += QStringLiteral("\n%1. %2").arg(n + 1).arg(guide.steps[n]);
        }
        m_guideLabels[i]->setText(text);
        // An empty text hides the label, leaving no blank gap and no entry in guideTexts.
        m_guideLabels[i]->setVisible(!text.isEmpty());
    }
}

} // namespace halvane
