#pragma once
// A circular gauge: a 270° scale from a minimum to a maximum with a needle and the value in text.
#include <QWidget>

class CircularGauge : public QWidget {
    Q_OBJECT
public:
    explicit CircularGauge(QWidget *parent = nullptr);

    void setRange(double minimum, double maximum);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    // Values outside the range park the needle at its end; the text shows the value itself.
    void setValue(double value);
    double value() const { return m_value; }
    // Angle of the needle in degrees, counter-clockwise from the positive x axis (225 at the
    // minimum, -45 at the maximum).
    double needleAngle() const;
    QSize sizeHint() const override { return {140, 140}; }

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
};
