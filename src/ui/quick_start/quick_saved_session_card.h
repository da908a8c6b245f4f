#pragma once

#include "session/dive_mode.h"

#include <QWidget>

#include <optional>

namespace halvane {

class ElidedLabel;
class PlainButton;
class SymbolView;

// A saved custom session in the panel: its symbol on a cyan badge, its name, its minutes and how much it blocks; a
// play symbol and a cyan card while the pointer is over it. A tap starts it.
class QuickSavedSessionCard final : public QWidget {
    Q_OBJECT
public:
    explicit QuickSavedSessionCard(const DiveMode &session, QWidget *parent = nullptr);

    // "45m".
    static QString durationText(const DiveMode &session);
    // "5 blocked" (applications plus domains); none when the session blocks nothing.
    static std::optional<QString> blockedText(const DiveMode &session);

    const DiveMode &session() const { return m_session; }
    PlainButton *button() const { return m_button; }
    bool isHovered() const;
    bool showsPlaySymbol() const;
    // The detail row's texts in order: the minutes, then "•" and the blocked count when there is one.
    QStringList detailTexts() const;

Q_SIGNALS:
    void selected();

private:
    void refreshHover(bool hovered);

    DiveMode m_session;
    PlainButton *m_button;
    SymbolView *m_play;
    QList<ElidedLabel *> m_details;
};

} // namespace halvane
