#pragma once

#include <QString>
#include <QWidget>

namespace halvane {

class ElidedLabel;
class SymbolView;

// A small capsule: the symbol (caption 2) and the text (caption) 4 apart, in the secondary colour, padded 8 by 4, on
// the quaternary fill.
class InfoBadge final : public QWidget {
    Q_OBJECT
public:
    InfoBadge(const QString &icon, const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SymbolView *m_symbol;
    ElidedLabel *m_text;
};

} // namespace halvane
