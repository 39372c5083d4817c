/*
 * Paints a dial whose scale sweeps 270° clockwise from lower left to lower right, with the marks
 * and the needle placed by the same angle rule. Lengths are mostly fractions of the square that
 * fits the widget, so the drawing grows with it. The setters store their state and request a
 * repaint, and painting reads that state back.
 */
#include "CircularGauge.h"

#include "base/Numbers.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>

CircularGauge::CircularGauge(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(90, 90);
}

void CircularGauge::setRange(double minimum, double maximum)
{
    m_min = minimum;
    // An empty or reversed range becomes one unit wide, because needleAngle() divides by the
    // width: setRange(5, 5) gives 5 to 6.
    m_max = maximum > minimum ? maximum : minimum + 1;
    update();
}

void CircularGauge::setValue(double value)
{
    // Stopping on an equal value keeps two widgets that set each other from looping through
    // valueChanged.
    if (value == m_value)
        return;
    m_value = value;
    update();
    Q_EMIT valueChanged(value);
}

double CircularGauge::needleAngle() const
{
    // In a range of 0 to 100, a value of 25 gives 0.25 and an angle of 157.5, while 130 is held at
    // 1 and gives -45.
    const double f = std::clamp((m_value - m_min) / (m_max - m_min), 0.0, 1.0);
    return 225.0 - 270.0 * f;
}

void CircularGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 8;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QPointF c = r.center();
    p.setPen(QPen(palette().mid().color(), 2));
    p.setBrush(palette().base());
    p.drawEllipse(r);

    // Scale: ten steps with their numbers.
    QFont f = font();
    f.setPointSizeF(std::max(6.0, side / 16.0));
    p.setFont(f);
    for (int i = 0; i <= 10; ++i) {
        // Each step is a tenth of the 270° sweep. The sine is negated below because y grows
        // downward on a widget.
        const double a = qDegreesToRadians(225.0 - 27.0 * i);
        const QPointF dir(std::cos(a), -std::sin(a));
        p.setPen(QPen(palette().text().color(), i % 5 == 0 ? 2.5 : 1.5));
        p.drawLine(c + dir * (side * 0.40), c + dir * (side * 0.47));
        const double v = m_min + (m_max - m_min) * i / 10.0;
        // The offset is half the box size, which centres the number on its point inside the marks.
        const QRectF tr(c + dir * (side * 0.31) - QPointF(side * 0.1, side * 0.05), QSizeF(side * 0.2, side * 0.1));
        p.drawText(tr, Qt::AlignCenter, Numbers::general(Numbers::roundTo(v, 1)));
    }
    // Needle.
    const double a = qDegreesToRadians(needleAngle());
    const QPointF tip = c + QPointF(std::cos(a), -std::sin(a)) * (side * 0.42);
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, tip);
    p.setBrush(QColor(60, 60, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, side * 0.05, side * 0.05);
    // Value.
    p.setPen(palette().text().color());
    f.setBold(true);
    f.setPointSizeF(std::max(7.0, side / 11.0));
    p.setFont(f);
    p.drawText(QRectF(r.left(), c.y() + side * 0.15, r.width(), side * 0.2), Qt::AlignCenter,
               Numbers::general(Numbers::roundTo(m_value, 3)));
}
