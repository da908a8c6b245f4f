#pragma once

#include "ui/common/theme.h"

#include <QWidget>

class QLineEdit;

namespace halvane {

class PlainButton;
class SymbolView;

// A one-line text field on a filled rounded rectangle: an optional leading symbol, the plain line edit and, while
// the text is not empty, an optional clear button. The fill is the quaternary level unless set.
class DockTextField final : public QWidget {
    Q_OBJECT
public:
    explicit DockTextField(const QString &placeholder, theme::TextStyle style = theme::TextStyle::body,
                           QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    void setLeadingSymbol(const QString &name);
    void setClearButton(bool shown);
    void setRadius(qreal radius);
    void setPadding(int horizontal, int vertical);
    void setFill(const QColor &fill);
    PlainButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void textChanged(const QString &text);
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshLook();
    void refreshClear();

    QLineEdit *m_edit;
    SymbolView *m_leading = nullptr;
    PlainButton *m_clear = nullptr;
    bool m_clearWanted = false;
    qreal m_radius = 8;
    QColor m_fill;
    theme::TextStyle m_style;
};

} // namespace halvane
