#pragma once

#include "session/depth_level.h"

#include <QMap>
#include <QWidget>

class QSlider;

namespace halvane {

class Card;
class ElidedLabel;
class FlowLayout;
class PlainButton;
class QuickStartFlow;
class TextField;
class ToggleSwitch;
class WrappingLabel;

// The advanced options card of the panel's manual mode: commitment level, browser tab limit, "AI Reactive Focus"
// and additional blocked domains (chips in the compact flow layout). Shows the flow's state and forwards edits.
class QuickAdvancedOptions final : public QWidget {
    Q_OBJECT
public:
    explicit QuickAdvancedOptions(QuickStartFlow &flow, QWidget *parent = nullptr);

    PlainButton *depthButton(DepthLevel depth) const { return m_depthButtons.value(depth); }
    QString depthCaption() const;
    QSlider *tabLimitSlider() const { return m_slider; }
    QString tabLimitText() const;
    ToggleSwitch *reactiveSwitch() const { return m_reactive; }
    QString reactiveCaption() const;
    TextField *domainField() const { return m_domainField; }
    PlainButton *addDomainButton() const { return m_add; }
    // The reason under the field; empty while hidden.
    QString domainRefusalText() const;
    FlowLayout *domainChips() const { return m_chips; }
    QWidget *domainChipBox() const { return m_chipBox; }
    // The chips' domains in order.
    QStringList chipTexts() const;
    // Its controls as drawn: the depth buttons, the slider, the switch, the domain chips, the field and "+".
    QList<QWidget *> tabStops() const;

Q_SIGNALS:
    // Return in the domain field: the panel's submit action.
    void submitted();
    // The domain chips were made anew: an owner that chains Tab through tabStops() does it again.
    void tabStopsChanged();

private:
    QWidget *buildDepthPicker();
    QWidget *buildTabLimit();
    QWidget *buildReactiveCard();
    QWidget *buildDomains();
    void refreshDepth();
    void refreshReactive();
    void rebuildChips();

    QuickStartFlow &m_flow;
    QMap<DepthLevel, PlainButton *> m_depthButtons;
    ElidedLabel *m_depthCaption = nullptr;
    QSlider *m_slider = nullptr;
    ElidedLabel *m_tabValue = nullptr;
    Card *m_reactiveCard = nullptr;
    ToggleSwitch *m_reactive = nullptr;
    ElidedLabel *m_reactiveCaption = nullptr;
    QWidget *m_chipBox = nullptr;
    FlowLayout *m_chips = nullptr;
    TextField *m_domainField = nullptr;
    PlainButton *m_add = nullptr;
    WrappingLabel *m_domainRefusal = nullptr;
};

} // namespace halvane
