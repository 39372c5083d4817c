/*
 * Builds two alert lists inside a tab of the main window and keeps them and the tab's caption
 * current. The rows live in queries reached through For_mantenimientos, so a refresh first obtains
 * that window, then binds the lists to its queries, runs the count and last writes the caption.
 * The sign-in signal, the timer and the button all lead to that same refresh. A double-click goes
 * from the clicked row to a device id and from there to the maintenance window, with another
 * refresh once it closes.
 */
#include "PestanaMantenimientos.h"

#include "Da_base.h"
#include "Da_rep_obd2.h"
#include "Fo_mantenimientos.h"
#include "Fo_principal.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Makes a read-only list with a single headerless column. `campo` must be spelled as in the
// DataSetModel that enlazar_listas later attaches: "alerta" for the orders and "ALERTA" for the
// documents.
GridView *lista(const QString &nombre, const QString &campo, const QString &hint, QWidget *parent)
{
    auto *g = new GridView(parent);
    g->setObjectName(nombre);
    g->setColumns({GridColumn(campo)});
    g->setEditable(false);
    // One line of the list per line of the text, however narrow the tab.
    g->setRowAutoHeight(true);
    g->tableView()->setWordWrap(false);
    g->setFitToWidth(true);
    g->setToolTip(hint);
    g->setMinimumHeight(60);
    g->tableView()->setHeaderHidden(true);
    g->tableView()->setToolTip(hint);
    return g;
}

} // namespace

PestanaMantenimientos::PestanaMantenimientos(TFor_principal *principal) : QObject(principal), m_principal(principal)
{
    setObjectName(QStringLiteral("PestanaMantenimientos"));
    m_pestanas = principal->pc_lateral;
    // A tab that already carries this object name is reused; otherwise one is created, with an
    // empty caption that titulo fills further down.
    tab_mantenimientos = principal->findChild<QWidget *>(QStringLiteral("tab_mantenimientos"));
    if (!tab_mantenimientos) {
        tab_mantenimientos = new QWidget;
        tab_mantenimientos->setObjectName(QStringLiteral("tab_mantenimientos"));
        new QVBoxLayout(tab_mantenimientos);
        m_pestanas->addTab(tab_mantenimientos, QString());
    }
    auto *lay = qobject_cast<QVBoxLayout *>(tab_mantenimientos->layout());
    if (!lay)
        lay = new QVBoxLayout(tab_mantenimientos);
    lay->setContentsMargins(2, 2, 2, 2);
    bt_actualizar_mtto = new QPushButton(QStringLiteral("ACTUALIZAR MANTENIMIENTOS"), tab_mantenimientos);
    bt_actualizar_mtto->setObjectName(QStringLiteral("bt_actualizar_mtto"));
    lay->addWidget(bt_actualizar_mtto);
    auto *split = new QSplitter(Qt::Vertical, tab_mantenimientos);
    // Neither list can be dragged shut, so both stay visible at their minimum height or more.
    split->setChildrenCollapsible(false);
    tv_mantenimientos = lista(QStringLiteral("tv_mantenimientos"), QStringLiteral("alerta"),
                              QStringLiteral("Doble click para ver detalle de alerta de mantenimiento"), split);
    tv_alertas_docs = lista(QStringLiteral("tv_alertas_docs"), QStringLiteral("ALERTA"),
                            QStringLiteral("Doble click para ver detalle del documento por vencer"), split);
    split->addWidget(tv_mantenimientos);
    split->addWidget(tv_alertas_docs);
    lay->addWidget(split, 1);
    titulo(QStringLiteral("   MANTENIMIENTOS"));

    Guard::connect(bt_actualizar_mtto, &QPushButton::clicked, this, [this] { actualizar_mantenimientos(); });
    Guard::connect(tv_mantenimientos, &GridView::cellDoubleClicked, this, [this](int fila, const QString &) {
        // Grid rows count from 0 and record numbers from 1, so a double-click on row 0 selects
        // record 1. The cursor has to be moved before the handler runs, because the handler reads
        // the current record and not the row.
        if (For_mantenimientos && fila >= 0)
            For_mantenimientos->Q_alertas_mantenimiento->setRecNo(fila + 1);
        tv_mantenimientosCellDblClick();
    });
    Guard::connect(tv_alertas_docs, &GridView::cellDoubleClicked, this, [this](int fila, const QString &) {
        if (For_mantenimientos && fila >= 0)
            For_mantenimientos->Q_alertas_documentos->setRecNo(fila + 1);
        tv_alertas_docsCellDblClick();
    });
    // The maintenance window exists from sign-in on, hidden.
    connect(principal, &TFor_principal::crearVentanasOcultas, this, [] {
        try {
            Launcher::window(For_mantenimientos);
        } catch (const std::exception &e) {
            TesviCore->registrar_error_debug(QStringLiteral("crear For_mantenimientos"), e);
        }
    });
    // A failing count never stops the sign-in; the caption keeps its last value.
    connect(principal, &TFor_principal::actualizarMantenimientos, this, [this] {
        try {
            actualizar_mantenimientos();
        } catch (const std::exception &e) {
            TesviCore->registrar_error_debug(QStringLiteral("actualizar_mantenimientos"), e);
        }
    });
    // A tick does nothing while the update button is disabled. A tick that fails is dropped
    // without a log entry, and since the caption is written last it keeps the previous count until
    // a later refresh succeeds.
    connect(principal->T_alertas_mantenimiento, &QTimer::timeout, this, [this] {
        if (!bt_actualizar_mtto->isEnabled())
            return;
        try {
            actualizar_mantenimientos();
        } catch (...) {
        }
    });
}

void PestanaMantenimientos::titulo(const QString &texto)
{
    // The index is looked up at each call, so the caption still lands on the right tab if tabs are
    // moved or inserted; with no tab found nothing is changed.
    const int i = m_pestanas ? m_pestanas->indexOf(tab_mantenimientos) : -1;
    if (i >= 0)
        m_pestanas->setTabText(i, texto);
}

// Attaches the two lists to the queries of the current maintenance window. It runs on each refresh
// but does work only the first time, or when the window was made again and its queries are other
// objects. For_mantenimientos must not be null here.
void PestanaMantenimientos::enlazar_listas()
{
    TFor_mantenimientos *w = For_mantenimientos;
    if (m_modeloMant && m_modeloMant->dataSet() == w->Q_alertas_mantenimiento)
        return;
    // The views let go of the old models before these are deleted, so no view is left pointing at
    // a freed model. On the first run both models are null and the deletes do nothing.
    tv_mantenimientos->setModel(nullptr);
    tv_alertas_docs->setModel(nullptr);
    delete m_modeloMant;
    delete m_modeloDocs;
    // The models belong to this object, made after the main window's widgets: the lists are
    // gone before their models go.
    m_modeloMant = new DataSetModel(w->Q_alertas_mantenimiento, this);
    m_modeloMant->setColumns({QStringLiteral("alerta")});
    m_modeloDocs = new DataSetModel(w->Q_alertas_documentos, this);
    m_modeloDocs->setColumns({QStringLiteral("ALERTA")});
    tv_mantenimientos->setModel(m_modeloMant);
    tv_alertas_docs->setModel(m_modeloDocs);
    tv_mantenimientos->setFollowsCursor(true);
    tv_alertas_docs->setFollowsCursor(true);
}

void PestanaMantenimientos::actualizar_mantenimientos()
{
    // The window comes first because enlazar_listas uses For_mantenimientos without testing it. If
    // the count throws, the caption line is not reached, and each caller decides whether to log
    // the error or let it pass up.
    TFor_mantenimientos *w = Launcher::window(For_mantenimientos);
    enlazar_listas();
    int numero = 0;
    w->actualizar_alertas_mantenimiento(numero);
    titulo(QStringLiteral("MANTENIMIENTOS PENDIENTES (%1)").arg(numero));
}

void PestanaMantenimientos::bt_mantenimientosClick()
{
    // The device is the current row of VT_dispositivos, so whoever calls this from an alert must
    // focus the device beforehand.
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || d.isEmpty())
        return;
    abrir_mantenimientos(d.field(QStringLiteral("ID")).asString(), d.field(QStringLiteral("TIPO")).asInteger());
}

void PestanaMantenimientos::abrir_mantenimientos(const QString &id, int tipo)
{
    try {
        int kms = 0;
        // Type 14 takes its kilometres from the ODO reading of Q_obd2, cut to whole ones: 12345.9
        // gives 12345. For other types, or without a reading, kms stays 0.
        if (tipo == 14 && Dat_rep_obd2) {
            SqlQuery &obd = *Dat_rep_obd2->Q_obd2;
            obd.close();
            obd.param(QStringLiteral("id")).setValue(id);
            obd.open();
            if (!obd.isEmpty())
                kms = int(std::trunc(obd.field(QStringLiteral("ODO")).asFloat()));
        }
        TFor_mantenimientos *w = Launcher::window(For_mantenimientos);
        w->setWindowTitle(QStringLiteral("REGISTRO DE MANTENIMIENTOS DE LA FLOTA VEHICULAR"));
        // The window is prepared for the device before exec, which blocks until it closes. The
        // refresh after it picks up orders that were completed, added or removed meanwhile.
        w->inicializar(id, kms);
        w->exec();
        actualizar_mantenimientos();
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("ForMantneimientos"), e);
    }
}

void PestanaMantenimientos::tv_mantenimientosCellDblClick()
{
    if (!For_mantenimientos)
        return;
    SqlQuery &q = *For_mantenimientos->Q_alertas_mantenimiento;
    if (!q.active() || q.isEmpty())
        return;
    // The id is copied out of the row now, because the calls below can open the window and refresh
    // this same query.
    const QString id = q.field(QStringLiteral("id")).asString();
    if (Launcher::main() && Launcher::main()->enfocar_dispositivo(id)) {
        bt_mantenimientosClick();
        return;
    }
    // A device of the user that the list does not show (lapsed renewal, search filter): its
    // orders are kept and the window opens for it.
    int tipo = -1;
    if (For_mantenimientos->registro->dispositivo_del_usuario(id, &tipo)) {
        abrir_mantenimientos(id, tipo);
        return;
    }
    if (!TesviCore->mensaje_advertencia(QStringLiteral("EL DISPOSITIVO DE ESTE MANTENIMIENTO YA NO ESTA EN SU CUENTA. "
                                                       "¿DESEA ELIMINAR EL MANTENIMIENTO?")))
        return;
    // Removes the current alert row, which deletes its order by codigo through the query's own
    // delete statement. Declining the question above leaves the order as it is.
    q.remove();
    actualizar_mantenimientos();
}

// Unlike the orders list, this one never deletes: when the device cannot be focused, the lists are
// just read again.
void PestanaMantenimientos::tv_alertas_docsCellDblClick()
{
    if (!For_mantenimientos)
        return;
    SqlQuery &q = *For_mantenimientos->Q_alertas_documentos;
    if (!q.active() || q.isEmpty())
        return;
    const QString id = q.field(QStringLiteral("ID_DISPOSITIVO")).asString();
    if (Launcher::main() && Launcher::main()->enfocar_dispositivo(id)) {
        bt_mantenimientosClick();
        return;
    }
    actualizar_mantenimientos();
}
