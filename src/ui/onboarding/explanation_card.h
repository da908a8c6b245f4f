#pragma once

#include "ui/common/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace halvane {

// One card of the onboarding explanation: a symbol in its colour at the left, a title over a text whose words
// between double asterisks are bold, on a faint fill of the same colour.
class ExplanationCard final : public QWidget {
    Q_OBJECT
public:
    ExplanationCard(const QString &icon, theme::SystemColor iconColor, const QString &title, const QString &description,
                    QWidget *parent = nullptr);
};

} // namespace halvane
