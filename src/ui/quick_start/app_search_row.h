#pragma once

#include "backend/installed_app.h"

#include <QColor>
#include <QWidget>

namespace halvane {

class ElidedLabel;
class PlainButton;
class SymbolView;

// One application of the panel's search results: a check circle, the name on one line and the category verbatim
// at the right edge; white at 8 % under the pointer. A tap anywhere toggles it; by keyboard its button is a stop of
// its own, pressed with Space.
class AppSearchRow final : public QWidget {
    Q_OBJECT
public:
    // An always-allowed app shows a green lock and "Always allowed" in place of its category, and ignores taps.
    AppSearchRow(const InstalledApp &app, bool isSelected, const QColor &accent, QWidget *parent = nullptr,
                 bool isAlwaysAllowed = false);
    static QString alwaysAllowedText() { return QStringLiteral("Always allowed"); }

    const InstalledApp &app() const { return m_app; }
    bool isSelected() const { return m_selected; }
    // The selection changed: drawn again in place, so the keyboard stays on the row.
    void setSelected(bool selected, const QColor &accent);
    bool isAlwaysAllowed() const { return m_alwaysAllowed; }
    bool isHovered() const;
    PlainButton *button() const { return m_button; }
    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *categoryLabel() const { return m_category; }

Q_SIGNALS:
    void toggled();

private:
    InstalledApp m_app;
    bool m_selected;
    bool m_alwaysAllowed;
    PlainButton *m_button;
    SymbolView *m_check;
    ElidedLabel *m_name;
    ElidedLabel *m_category;
};

} // namespace halvane
