/*
 * Builds one setup step as a pressable card and restyles it from its stored SetupFlow::Step. The
 * constructor puts a PlainButton over the whole widget. Inside the button sit a round badge (a
 * checkmark and a number stacked in the same spot), a title over a wrapped subtitle, and a
 * trailing status symbol. refresh() sets every colour, text and visibility from the step. setStep
 * re-renders only when the step really changes, and the theme's appearance hook calls refresh
 * again so colours follow appearance changes.
 */
#include "ui/onboarding/permission_step_button.h"

#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/onboarding/onboarding_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

PermissionStepButton::PermissionStepButton(const SetupFlow::Step &step, QWidget *parent)
    : QWidget(parent), m_step(step), m_button(new PlainButton(this)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);
    m_button->setPressedDimming(true);

    // The row layout is installed on the button itself, so the badge, texts and status all lie
    // inside the pressable area and share its card look.
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);

    // The badge starts with an invalid QColor fill; refresh() gives it the real fill for the
    // step's state.
    m_badge = new Card(QColor(), 18, m_button);
    m_badge->setCapsule(true);
    m_badge->setFixedSize(36, 36);
    auto *badgeLayout = new QHBoxLayout(m_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    m_badgeCheck = new SymbolView(QStringLiteral("checkmark"), QColor(), 14, m_badge);
    m_badgeNumber = new ElidedLabel(QString(), theme::TextStyle::body, m_badge);
    m_badgeNumber->setTextStyle(theme::TextStyle::body, QFont::DemiBold);
    m_badgeNumber->setFont(theme::systemFont(14, QFont::DemiBold));
    m_badgeNumber->setAlignment(Qt::AlignCenter);
    // The checkmark and the number share the badge's centre; refresh shows exactly one of them.
    badgeLayout->addWidget(m_badgeCheck, 0, Qt::AlignCenter);
    badgeLayout->addWidget(m_badgeNumber, 0, Qt::AlignCenter);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(QString(), theme::TextStyle::subheadline, m_button);
    m_title->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    m_subtitle = onboarding::wrappedText(QString(), theme::TextStyle::caption, theme::Hierarchy::secondary,
                                         Qt::AlignLeft, QFont::Normal, m_button);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Stretch 1 gives the text column all spare width, which pushes the status symbol to the right
    // edge.
    row->addLayout(texts, 1);

    m_status = new SymbolView(QString(), QColor(), theme::pixelSize(theme::TextStyle::caption), m_button);
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    // The click is re-emitted as triggered(). refresh disables the button whenever the step can't
    // be pressed, so done or locked steps emit nothing.
    connect(m_button, &PlainButton::clicked, this, &PermissionStepButton::triggered);
    theme::followAppearance(this, [this] { refresh(); });
}

void PermissionStepButton::setStep(const SetupFlow::Step &step) {
    // Step's defaulted operator== compares every field, so an identical step causes no re-render.
    if (step == m_step)
        return;
    m_step = step;
    refresh();
}

void PermissionStepButton::refresh() {
    const bool done = m_step.isCompleted;
    const bool enabled = m_step.isEnabled;
    const QColor green = theme::green(this);
    const QColor primary = theme::primary(this);

    // canPress() is isEnabled && !isCompleted, so a done step stays visible but inert.
    m_button->setEnabled(m_step.canPress());
    // Done cards use green tints at 0.05 and 0.2 alpha; pending cards use primary at 0.03 and
    // 0.08.
    m_button->setCardLook({done ? theme::withAlpha(green, 0.05) : theme::withAlpha(primary, 0.03),
                           done ? theme::withAlpha(green, 0.2) : theme::withAlpha(primary, 0.08)},
                          12);
    m_button->setAccessibleName(m_step.title);

    // Three badge tints: done gives green at 0.2, enabled gives primary at 0.1, and a locked step
    // gets the fainter primary at 0.05.
    m_badge->setFill(done      ? theme::withAlpha(green, 0.2)
                     : enabled ? theme::withAlpha(primary, 0.1)
                               : theme::withAlpha(primary, 0.05));
    m_badgeCheck->setVisible(done);
    m_badgeCheck->setColor(green);
    m_badgeNumber->setVisible(!done);
    m_badgeNumber->setText(QString::number(m_step.step));
    m_badgeNumber->setHierarchy(enabled ? theme::Hierarchy::primary : theme::Hierarchy::tertiary);

    m_title->setText(m_step.title);
    m_title->setHierarchy(done      ? theme::Hierarchy::secondary
                          : enabled ? theme::Hierarchy::primary
                                    : theme::Hierarchy::tertiary);
    m_subtitle->setText(m_step.subtitle);
    theme::setTextColor(m_subtitle, theme::Hierarchy::secondary);

    // Done steps get a green filled check circle at body size; pending ones get a tertiary chevron
    // at caption size, with the colour reset to an invalid QColor.
    if (done) {
        m_status->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_status->setColor(green);
        m_status->setPointSize(theme::pixelSize(theme::TextStyle::body));
    } else {
        m_status->setSymbol(QStringLiteral("chevron.right"));
        m_status->setHierarchy(theme::Hierarchy::tertiary);
        m_status->setColor(QColor());
        m_status->setPointSize(theme::pixelSize(theme::TextStyle::caption));
    }
    // A step neither done nor enabled shows no status symbol, e.g. step 3 while step 1 or 2 is
    // still open.
    m_status->setVisible(done || enabled);
}

} // namespace halvane
