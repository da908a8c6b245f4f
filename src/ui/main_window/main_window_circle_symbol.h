#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

// A symbol centred in a filled circle: the badges of the home screen's cards.
class MainWindowCircleSymbol final : public QWidget {
    Q_OBJECT
public:
    MainWindowCircleSymbol(const QString &symbol, const QColor &symbolColor, const QColor &fill, qreal diameter,
                     qreal symbolPointSize, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor fill() const { return m_fill; }
    void setColors(const QColor &symbolColor, const QColor &fill);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_symbolColor;
    QColor m_fill;
    qreal m_diameter;
    qreal m_pointSize;
};

} // namespace halvane
