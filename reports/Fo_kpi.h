#pragma once
// "DASHBOARD ( KPIS)": engine state and moving/idle pies of the user's fleet, and the day's top
// four vehicles by kilometres and by speed.
#include <QDate>
#include <QDialog>

class ChartView;
class QDateEdit;
class QPushButton;

class TFor_kpi : public QDialog {
    Q_OBJECT
public:
    explicit TFor_kpi(QWidget *parent = nullptr);
    ~TFor_kpi() override;

    // Runs the four queries for the signed-in user and FECHA; the charts redraw from them.
    void refrescarConsultas();

    QPushButton *btn_generar = nullptr;
    QDateEdit *dt_fecha = nullptr;
    ChartView *DBChart1 = nullptr;
    ChartView *DBChart2 = nullptr;
    ChartView *DBChart3 = nullptr;
    ChartView *DBChart4 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A date picked or typed and confirmed; a date already shown is not read again.
    void fecha_confirmada();

    QDate m_fecha_mostrada;
};

extern TFor_kpi *For_kpi;
