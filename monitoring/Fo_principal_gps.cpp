// The hidden side tabs GPS (devices not reporting) and SOLICITUDES, the stale-icon walk and the
// fleet counters.
#include "Fo_principal.h"

#include "Da_base.h"
#include "base/Clock.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "ui/Guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

// Builds two side tabs and runs the periodic work that goes with the fleet list. The GPS tab shows
// Q_sinReportar through a model, and its button starts the timer that reopens that query with a
// new cut-off time. Another timer walks VT_registro and redraws the icons of devices silent for a
// day, in the table and on the map. The last method recounts the fleet states from Mt_dashboard.
// The builder must run first, since it creates the minutes box and connects both timers.
void TFor_principal::construir_sin_reportar()
{
    QWidget *gps = findChild<QWidget *>(QStringLiteral("tab_gps"));
    auto *l = static_cast<QVBoxLayout *>(gps->layout());
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("MINUTOS :")));
    TE_minutos = new QSpinBox(gps);
    TE_minutos->setObjectName(QStringLiteral("TE_minutos"));
    // The whole int range is accepted, so zero and negative minutes reach T_sinreportarTimer; a
    // negative value moves the cut-off into the future.
    TE_minutos->setRange(INT_MIN, INT_MAX);
    TE_minutos->setValue(30);
    fila->addWidget(TE_minutos);
    bt_sinreportar_activar = new QPushButton(QStringLiteral("Activar"), gps);
    bt_sinreportar_activar->setObjectName(QStringLiteral("bt_sinreportar_activar"));
    fila->addWidget(bt_sinreportar_activar);
    fila->addStretch();
    l->addLayout(fila);
    gr_sinreportar = new GridView(gps);
    gr_sinreportar->setObjectName(QStringLiteral("gr_sinreportar"));
    modelo_sinreportar = new DataSetModel(Dat_base->Q_sinReportar, this);
    gr_sinreportar->setModel(modelo_sinreportar);
    gr_sinreportar->setColumns({GridColumn(QStringLiteral("DESCRIPCION")), GridColumn(QStringLiteral("ID_MAIL"), QStringLiteral("PLACA")),
                                GridColumn(QStringLiteral("UFECHA"), QStringLiteral("FECHA U. REPORTE")),
                                GridColumn(QStringLiteral("UVEL"), QStringLiteral("VELOCIDAD")),
                                GridColumn(QStringLiteral("UDIRECCION"), QStringLiteral("DIRECCION")),
                                GridColumn(QStringLiteral("GPS")), GridColumn(QStringLiteral("ACC"))});
    l->addWidget(gr_sinreportar, 1);
    connect(bt_sinreportar_activar, &QPushButton::clicked, this, &TFor_principal::bt_sinreportar_activarClick);
    connect(T_sinreportar, &QTimer::timeout, this, &TFor_principal::T_sinreportarTimer);
    connect(Timer_lista, &QTimer::timeout, this, &TFor_principal::Timer_listaTimer);

    // SOLICITUDES: the columns only; nothing fills it.
    QWidget *sol = findChild<QWidget *>(QStringLiteral("tab_solicitudes"));
    auto *ms = new QStandardItemModel(0, 0, this);
    const QStringList columnas = {QStringLiteral("CANTIDAD"), QStringLiteral("TIPO"), QStringLiteral("OBSERVACIONES"),
                                  QStringLiteral("INICIO"), QStringLiteral("FIN"), QStringLiteral("UBICACION"),
                                  QStringLiteral("ESTADO_SOLICITUD"), QStringLiteral("TIEMPO_ESPERA")};
    ms->setHorizontalHeaderLabels(columnas);
    gr_solicitudes = new GridView(sol);
    gr_solicitudes->setObjectName(QStringLiteral("gr_solicitudes"));
    gr_solicitudes->setModel(ms);
    static_cast<QVBoxLayout *>(sol->layout())->addWidget(gr_solicitudes, 1);
}

void TFor_principal::bt_sinreportar_activarClick()
{
    // Starting a running QTimer restarts its interval, and the slot runs only when the interval
    // ends, so the click itself does not query.
    T_sinreportar->start();
}

void TFor_principal::T_sinreportarTimer()
{
    try {
        SqlQuery &q = *Dat_base->Q_sinReportar;
        q.close();
        q.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger());
        // The cut-off is now minus the minutes: 30 gives 1800 seconds back. The LL suffix makes
        // the product 64-bit, so the extremes of the box cannot overflow it.
        q.param(QStringLiteral("fecha")).setValue(Clock::now().addSecs(-60LL * TE_minutos->value()));
        q.open();
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("T_sinreportarTimer"), e);
    }
}

void TFor_principal::Timer_listaTimer()
{
    if (filtrando)
        return;
    DataSet &r = *Dat_base->VT_registro;
    if (!r.active())
        return;
    const QDateTime ahora = Clock::now();
    r.disableControls();
    try {
        // Row position doubles as marker index, so it must advance on skipped rows too. The
        // pairing holds only while the markers were added in this same row order, and the walk is
        // not run while filtrando is set.
        int fila = 0;
        for (r.first(); !r.eof(); r.next(), ++fila) {
            const QDateTime u = r.field(QStringLiteral("U_FECHA")).asDateTime();
            // Whole hours are compared: 23 h 59 min divides to 23 and is skipped, 24 h gives 24
            // and is redrawn. A date in the future gives a negative number and is skipped as well.
            if (!u.isValid() || u.secsTo(ahora) / 3600 <= 23)
                continue;
            r.edit();
            QImage bitmap;
            double angulo = 0;
            const QString archivo = icono_fila(angulo, &bitmap);
            r.field(QStringLiteral("ICONO")).setValue(icono_png(bitmap));
            try {
                r.post();
            } catch (const std::exception &e) {
                // Cancelling takes the row out of edit before the walk ends. The break comes
                // before the marker is touched, so map and table keep the same old icon for this
                // row.
                r.cancel();
                TesviCore->registrar_error_debug(QStringLiteral("Timer_listaTimer"), e);
                break;
            }
            if (MapMarker *m = map->shapes()->marker(fila))
                m->setIconFile(archivo);
        }
    } catch (...) {
        // Controls are enabled again before rethrowing, otherwise an error in the walk would leave
        // the views on VT_registro frozen.
        r.enableControls();
        throw;
    }
    r.enableControls();
    r.refresh();
}

void TFor_principal::verificarEstadisticas()
{
    // Zeroed before the table is tested, so a closed dashboard reports zeros instead of the
    // previous counts.
    c_encendido = c_apagado = c_ralenti = c_movimiento = c_ssenal = 0;
    MemTable &d = *Dat_base->Mt_dashboard;
    if (!d.active())
        return;
    const Bookmark marca = d.bookmark();
    d.disableControls();
    Field &estado = d.field(QStringLiteral("ESTADO"));
    for (d.first(); !d.eof(); d.next()) {
        // The match is exact, and whatever is not one of the four texts, an empty state included,
        // is counted in c_ralenti.
        const QString e = estado.asString();
        if (e == QLatin1String("MOVIMIENTO"))
            ++c_movimiento;
        else if (e == QLatin1String("DETENIDO"))
            ++c_encendido;
        else if (e == QLatin1String("APAGADO"))
            ++c_apagado;
        else if (e == QLatin1String("SIN GPS"))
            ++c_ssenal;
        else
            ++c_ralenti;
    }
    if (marca.isValid())
        d.gotoBookmark(marca);
    d.enableControls();
}
