#pragma once

#include "ui/onboarding/setup_flow.h"

#include <QWidget>

class QLabel;

namespace halvane {

class Card;
class ElidedLabel;
class PlainButton;
class SymbolView;

// One numbered setup step: a card with the step's badge (its number, or a checkmark once done), title and
// subtitle, and a status symbol. It can be pressed only while enabled and not completed.
class PermissionStepButton final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionStepButton(const SetupFlow::Step &step, QWidget *parent = nullptr);

    void setStep(const SetupFlow::Step &step);
    const SetupFlow::Step &step() const { return m_step; }
    PlainButton *button() const { return m_button; }

Q_SIGNALS:
    void triggered();

protected:

private:
    void refresh();

    SetupFlow::Step m_step;
    PlainButton *m_button;
    Card *m_badge;
    SymbolView *m_badgeCheck;
    ElidedLabel *m_badgeNumber;
    ElidedLabel *m_title;
    QLabel *m_subtitle;
    SymbolView *m_status;
};

} // namespace halvane
