#include "ui/onboarding/browser_extension_guide.h"

#include "ui/common/kit_button.h"
#include "ui/common/status_row.h"
#include "ui/common/theme.h"
#include "ui/onboarding/onboarding_widgets.h"
#include "ui/onboarding/setup_flow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

namespace {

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
    column->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    column->setSpacing(10);
    for (int i = 0; i < 2; ++i) {
        auto *row = new StatusRow(QString(), QString(), StatusRow::Status::absent, this);
        m_rows.append(row);
        column->addWidget(row);
    }
    m_guides = new QVBoxLayout;
    m_guides->setSpacing(8);
    column->addLayout(m_guides);
    m_continueWithout = new KitButton(QStringLiteral("Continue without browser blocking"), ButtonStyle::plain, this);
    m_continueWithout->setFont(theme::font(theme::TextStyle::caption));
    m_continueWithout->setContentColor(theme::tertiary(this));
    m_continueWithout->setObjectName(QStringLiteral("continueWithoutBrowserButton"));
    column->addWidget(m_continueWithout, 0, Qt::AlignHCenter);
    connect(m_continueWithout, &KitButton::clicked, &flow, &SetupFlow::continueWithoutBrowserBlocking);
    connect(&flow, &SetupFlow::stepsChanged, this, &BrowserExtensionGuide::refresh);
    refresh();
}

QStringList BrowserExtensionGuide::guideTexts() const {
    QStringList texts;
    for (const QLabel *label : m_guideLabels)
        texts << label->text();
    return texts;
}

void BrowserExtensionGuide::refresh() {
    const QList<SetupFlow::BrowserRow> rows = m_flow.browserRows();
    for (qsizetype i = 0; i < m_rows.size() && i < rows.size(); ++i) {
        m_rows[i]->setTitle(rows[i].title + QStringLiteral(" (") + rows[i].browsers + QLatin1Char(')'));
        m_rows[i]->setCaption(rows[i].stateText);
        m_rows[i]->setStatus(rowStatus(rows[i].state));
    }
    for (QLabel *label : std::as_const(m_guideLabels))
        label->deleteLater();
    m_guideLabels.clear();
    for (const SetupFlow::BrowserGuide &guide : m_flow.browserGuides()) {
        QString text = QStringLiteral("In %1:").arg(guide.browser);
        for (qsizetype i = 0; i < guide.steps.size(); ++i)
            text += QStringLiteral("\n%1. %2").arg(i + 1).arg(guide.steps[i]);
        QLabel *label = onboarding::wrappedText(text, theme::TextStyle::caption, theme::secondary(this), Qt::AlignLeft,
                                                QFont::Normal, this);
        m_guideLabels.append(label);
        m_guides->addWidget(label);
    }
}

} // namespace halvane
