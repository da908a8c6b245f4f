#pragma once

#include "ui/in_dive/padded_text_field.h"

namespace halvane {

// The new-task field at the foot of the checklist: a padded field on a soft rounded fill. Return always submits (the
// caller decides what an empty submit means) and goes no further; Tab does the same with a task typed and otherwise
// moves on as anywhere; Escape is left to the field. It takes the focus only when clicked.
class FocusableTextField final : public PaddedTextField {
    Q_OBJECT

public:
    explicit FocusableTextField(const QString &placeholder, QWidget *parent = nullptr);

Q_SIGNALS:
    void submitted();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvane
