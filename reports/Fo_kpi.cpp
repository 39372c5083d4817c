/*
 * Builds two pies and two column charts, each bound to its own query in Dat_kpi, and reloads them
 * when the window is shown, the button is pressed or a new date is confirmed. These paths all end
 * in refrescarConsultas(), which takes the user from Dat_base->Q_usuario and the day from
 * dt_fecha, reopens the queries and then redraws the charts. The date reaches the column charts
 * alone; the pies depend on the user. Dat_kpi must exist before the dialog is built, and Q_usuario
 * must stand on the user before it is shown.
 */
#include "Fo_kpi.h"

#include "Da_base.h"
#include "Da_kpi.h"
#include "base/Clock.h"
#include "chart/ChartView.h"
#include "dataset/SqlQuery.h"
#include "ui/Guard.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

TFor_kpi *For_kpi = nullptr;

namespace {

// The chart is created without a parent. Adding it to a layout under the scroll area's content
// gives it one, so a caller that skips that step would own the chart itself.
ChartView *grafico(const char *nombre, const QString &titulo, ChartKind tipo, SqlQuery *datos, const char *etiquetas,
                   const char *valores)
{
    auto *c = new ChartView;
    c->setObjectName(QString::fromLatin1(nombre));
    c->setKind(tipo);
    c->setTitle(titulo);
    c->setDataSet(datos);
    c->setLabelField(QString::fromLatin1(etiquetas));
    c->setValueField(QString::fromLatin1(valores));
    c->setLegend(ChartLegend::Bottom);
    c->setMinimumHeight(380);
    return c;
}

// The query is closed first so that open() runs it again with the new values instead of keeping
// the earlier result. An exception from here leaves the caller's remaining queries unrun.
void ejecutar(SqlQuery *q, const QList<QPair<QString, QVariant>> &parametros)
{
    q->close();
    for (const auto &p : parametros)
        q->param(p.first).setValue(p.second);
    q->open();
}

} // namespace

TFor_kpi::TFor_kpi(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_kpi"));
    setWindowTitle(QStringLiteral("DASHBOARD ( KPIS)"));
    resize(717, 921);
    // With 1366x728 available, the limit is 1366x688 and the window becomes 717x688. The move
    // follows the resize because rect() must already have the reduced size for the centring to be
    // right.
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        // On a smaller screen the window keeps to it, room left for its title bar, so that its
        // caption and REFRESCAR KPIS stay in sight; the charts scroll.
        resize(size().boundedTo(s->availableGeometry().size() - QSize(0, 40)));
        move(s->availableGeometry().center() - rect().center());
    }

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    auto *barra = new QHBoxLayout;
    btn_generar = new QPushButton(QStringLiteral("REFRESCAR KPIS"));
    btn_generar->setObjectName(QStringLiteral("btn_generar"));
    // Enter in FECHA confirms the date; it does not press the button too.
    btn_generar->setAutoDefault(false);
    barra->addWidget(btn_generar);
    barra->addStretch();
    raiz->addLayout(barra);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // The content follows the window's width, while its height is held up by the charts: three
    // rows of at least 380 pixels make 1140, more than the window's 921, hence the scrolling.
    scroll->setWidgetResizable(true);
    auto *contenido = new QWidget;
    auto *columna = new QVBoxLayout(contenido);
    scroll->setWidget(contenido);
    raiz->addWidget(scroll);

    auto *tortas = new QHBoxLayout;
    DBChart1 = grafico("DBChart1", QStringLiteral("RALENTI / MOVIMIENTO"), ChartKind::Pie, Dat_kpi->Q_ralentiMovimiento,
                       "Estado_Vehiculo_Detallado", "Cantidad_Vehiculos");
    DBChart2 = grafico("DBChart2", QStringLiteral("ESTADO MOTOR"), ChartKind::Pie, Dat_kpi->Q_cencendidosApagados,
                       "Estado_Dispositivo", "Cantidad_Vehiculos");
    for (ChartView *c : {DBChart1, DBChart2}) {
        c->setLegendValues(true);
        tortas->addWidget(c);
    }
    columna->addLayout(tortas);

    auto *panel_fecha = new QHBoxLayout;
    panel_fecha->addWidget(new QLabel(QStringLiteral("FECHA :")));
    dt_fecha = new QDateEdit;
    dt_fecha->setObjectName(QStringLiteral("dt_fecha"));
    dt_fecha->setCalendarPopup(true);
    dt_fecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    panel_fecha->addWidget(dt_fecha);
    panel_fecha->addStretch();
    columna->addLayout(panel_fecha);

    DBChart4 = grafico("DBChart4", QStringLiteral("VEHICULOS CON MAYOR KILOMETRAKE RECORRIDO POR DIA"), ChartKind::Column,
                       Dat_kpi->Q_vehiculosConMayorKM, "Nombre_Vehiculo", "Kilometraje_Diario");
    DBChart4->setColorEach(true);
    DBChart3 = grafico("DBChart3", QStringLiteral("VEHICULOS CON MAYOR VELOCIDAD POR DIA"), ChartKind::Column,
                       Dat_kpi->Q_vehiculosConMayorVelocidad, "Nombre_Dispositivo", "Velocidad_Registrada");
    for (ChartView *c : {DBChart4, DBChart3}) {
        // The rank gives the column its position and the label field gives the name under it.
        c->setXField(QStringLiteral("RankingDiario"));
        c->setMarks(ChartMarks::Value);
        columna->addWidget(c);
    }

    // This starts no query: the first load is left to showEvent().
    dt_fecha->setDate(Clock::today());
    Guard::connect(btn_generar, &QPushButton::clicked, this, [this] { refrescarConsultas(); });
    Guard::connect(dt_fecha, &QDateEdit::editingFinished, this, [this] { fecha_confirmada(); });
    // A pick in the popup calendar counts at once, without waiting for the field to lose focus. If
    // editingFinished follows for the same date, fecha_confirmada() ignores it. calendarWidget()
    // returns null unless setCalendarPopup(true) was called before.
    Guard::connect(dt_fecha->calendarWidget(), &QCalendarWidget::clicked, this, [this] { fecha_confirmada(); });
}

TFor_kpi::~TFor_kpi()
{
    // The queries live in Dat_kpi, not in this dialog, so the charts let go of them before they
    // are destroyed as child widgets.
    for (ChartView *c : {DBChart1, DBChart2, DBChart3, DBChart4})
        c->setDataSet(nullptr);
    if (For_kpi == this)
        For_kpi = nullptr;
}

// Showing the window reloads even when the date is unchanged, since the figures may have moved on;
// the date check in fecha_confirmada() is not consulted here.
void TFor_kpi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Guard::run([this] { refrescarConsultas(); });
}

void TFor_kpi::fecha_confirmada()
{
    // Before the first load m_fecha_mostrada is a null date, which differs from any valid one.
    if (dt_fecha->date() != m_fecha_mostrada)
        refrescarConsultas();
}

void TFor_kpi::refrescarConsultas()
{
    const QVariant usuario = Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value();
    const QDate fecha = dt_fecha->date();
    // Noted before the queries run, so a second confirmation of the same date that arrives
    // meanwhile, for instance from a loss of focus, does not start them again.
    m_fecha_mostrada = fecha;
    ejecutar(Dat_kpi->Q_cencendidosApagados, {{QStringLiteral("usuario"), usuario}});
    ejecutar(Dat_kpi->Q_ralentiMovimiento, {{QStringLiteral("usuario"), usuario}});
    ejecutar(Dat_kpi->Q_vehiculosConMayorKM, {{QStringLiteral("usuario"), usuario}, {QStringLiteral("fecha"), fecha}});
    // The speed query takes two moments instead of a date: for 31/01 they are 31/01 00:00 and
    // 01/02 00:00. addDays() carries over month and year ends.
    ejecutar(Dat_kpi->Q_vehiculosConMayorVelocidad, {{QStringLiteral("usuario"), usuario},
                                                     {QStringLiteral("inicio"), QDateTime(fecha, QTime(0, 0))},
                                                     {QStringLiteral("fin"), QDateTime(fecha.addDays(1), QTime(0, 0))}});
    // The charts are redrawn after all four queries have opened, so an exception in any of them
    // skips the redraw.
    for (ChartView *c : {DBChart1, DBChart2, DBChart3, DBChart4})
        c->refresh();
}
