/*
 * Builds a dialog with two read-only grids side by side, one over the commands query and one over
 * the answers query. Showing it closes both queries and resets the range to today, so it opens
 * with empty lists. CONSULTAR then binds the range and the focused device's ID to both queries and
 * opens them in turn. Both statements use the same three parameter names, which lets one loop
 * serve them. The export buttons hand their grid to the Excel export.
 */
#include "Fo_registro_comandos.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "ReglasMapas.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFor_registro_comandos *For_registro_comandos = nullptr;

TFor_registro_comandos::TFor_registro_comandos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_registro_comandos"));
    setWindowTitle(QStringLiteral("REGISTRO DE COMANDOS GPRS"));
    resize(980, 560);

    // With no data module both queries get a null connection, so building the window does not
    // dereference a null pointer here.
    Connection *db = Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr;
    // A command shared with other users is listed once: only the device's master row is joined.
    Q_comandos = new SqlQuery(db, QStringLiteral("Q_comandos"), this);
    // BETWEEN includes both ends of the range. The inner join also leaves out a command whose
    // device has no row with COPIA = 0.
    Q_comandos->setSql(QStringLiteral(
        "SELECT comandos_gprs.COMANDO, comandos_gprs.ENVIADO, comandos_gprs.FECHA, comandos_gprs.USUARIO, "
        "dispositivos.PROTOCOLO FROM comandos_gprs INNER JOIN dispositivos "
        "ON comandos_gprs.ID_DISPOSITIVO = dispositivos.ID AND dispositivos.COPIA = 0 "
        "WHERE comandos_gprs.FECHA BETWEEN :fec_ini AND :fec_fin AND comandos_gprs.ID_DISPOSITIVO = :id "
        "ORDER BY comandos_gprs.FECHA"));
    Q_comandos->addField(QStringLiteral("COMANDO"), FieldType::String, 100);
    Q_comandos->addField(QStringLiteral("ENVIADO"), FieldType::Boolean);
    Q_comandos->addField(QStringLiteral("USUARIO"), FieldType::String, 60);
    Q_comandos->addField(QStringLiteral("PROTOCOLO"), FieldType::String, 3);
    Q_respuesta = new SqlQuery(db, QStringLiteral("Q_respuesta"), this);
    // The range is tested on FECHA_REGISTRO, not on FECHA_RESP, so an answer whose two dates
    // differ is found by the first. ID is the device's ID, bound by bt_consultarClick.
    Q_respuesta->setSql(QStringLiteral(
        "SELECT CODIGO, ID, TRAMA, FECHA_REGISTRO, FECHA_RESP FROM resp_dispositivos "
        "WHERE ID = :id AND FECHA_REGISTRO BETWEEN :fec_ini AND :fec_fin ORDER BY FECHA_REGISTRO"));
    Q_respuesta->addField(QStringLiteral("TRAMA"), FieldType::String, 250);

    auto *lay = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    // Appends a label and its editor to the top row, so the order of the calls is the order on
    // screen. The editor is returned for the caller to keep.
    auto fecha = [&](const char *nombre, const char *texto) {
        arriba->addWidget(new QLabel(QString::fromUtf8(texto), this));
        auto *e = new QDateTimeEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        e->setCalendarPopup(true);
        arriba->addWidget(e);
        return e;
    };
    de_desde = fecha("de_desde", "DESDE:");
    de_hasta = fecha("de_hasta", "HASTA:");
    bt_consultar = new QPushButton(QStringLiteral("CONSULTAR"), this);
    bt_consultar->setObjectName(QStringLiteral("bt_consultar"));
    arriba->addWidget(bt_consultar);
    arriba->addStretch(1);
    lay->addLayout(arriba);

    auto *listas = new QHBoxLayout;
    // Builds one titled list, export button above grid, and adds it to the row. The model and the
    // button come back through the reference parameters, so the members passed in are set by the
    // call; the query must already exist, because the model is made over it.
    auto lista = [&](const char *titulo, const char *nombre, const char *boton, SqlQuery *q, DataSetModel *&modelo,
                     QPushButton *&exportar) {
        auto *g = new QGroupBox(QString::fromUtf8(titulo), this);
        auto *v = new QVBoxLayout(g);
        exportar = new QPushButton(QString::fromUtf8(boton), g);
        // Dropping the first three characters removes the "gr_" prefix: "gr_comandos" gives
        // "comandos", and the button is named "bt_exportar_comandos".
        exportar->setObjectName(QStringLiteral("bt_exportar_") + QString::fromLatin1(nombre).mid(3));
        v->addWidget(exportar, 0, Qt::AlignLeft);
        modelo = new DataSetModel(q, this);
        auto *grid = new GridView(g);
        grid->setObjectName(QString::fromLatin1(nombre));
        grid->setModel(modelo);
        grid->setEditable(false);
        v->addWidget(grid, 1);
        listas->addWidget(g, 1);
        return grid;
    };
    gr_comandos = lista("COMANDOS ENVIADOS", "gr_comandos", "EXPORTAR COMANDOS XLS", Q_comandos, D_comandos,
                        bt_exportar_comandos);
    // Grid patterns write minutes as nn because mm is the month there; the editors above follow
    // Qt, where MM is the month and mm the minutes.
    gr_comandos->setColumns({GridColumn(QStringLiteral("COMANDO"), QStringLiteral("COMANDO"), 170),
                             GridColumn(QStringLiteral("ENVIADO"), QStringLiteral("ENVIADO"), 70),
                             GridColumn(QStringLiteral("FECHA"), QStringLiteral("FECHA"), 140,
                                        QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                             GridColumn(QStringLiteral("USUARIO"), QStringLiteral("USUARIO"), 90),
                             GridColumn(QStringLiteral("PROTOCOLO"), QStringLiteral("PROTOCOLO"), 70)});
    gr_respuestas = lista("RESPUESTAS", "gr_respuestas", "EXPORTAR RESPUESTAS XLS", Q_respuesta, D_respuesta,
                          bt_exportar_respuestas);
    gr_respuestas->setColumns({GridColumn(QStringLiteral("FECHA_REGISTRO"), QStringLiteral("FECHA"), 140,
                                          QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                               GridColumn(QStringLiteral("TRAMA"), QStringLiteral("TRAMA"), 220),
                               GridColumn(QStringLiteral("FECHA_RESP"), QStringLiteral("F. RESP"), 140,
                                          QStringLiteral("dd/mm/yyyy hh:nn:ss"))});
    lay->addLayout(listas, 1);

    // bt_consultarClick can throw UserError, and Qt does not support an exception leaving a slot,
    // so the handlers are attached through Guard rather than by a plain connect.
    Guard::connectBusy(bt_consultar, &QPushButton::clicked, bt_consultar, this, [this] { bt_consultarClick(); });
    Guard::connect(bt_exportar_comandos, &QPushButton::clicked, this, [this] { bt_exportar_comandosClick(); });
    Guard::connect(bt_exportar_respuestas, &QPushButton::clicked, this, [this] { bt_exportar_respuestasClick(); });
}

TFor_registro_comandos::~TFor_registro_comandos()
{
    // The grids go first, while their models and queries still exist. Left to Qt, the queries
    // would be destroyed before them, being earlier children of the dialog. A deleted widget
    // leaves its parent's child list, so nothing is deleted twice.
    delete gr_comandos;
    delete gr_respuestas;
}

void TFor_registro_comandos::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; resetting then would discard the lists and the range the user had set.
    if (event->spontaneous())
        return;
    // The dialog object outlives a closing, so rows queried for an earlier device would otherwise
    // still be listed.
    Q_comandos->close();
    Q_respuesta->close();
    const QDate hoy = Clock::now().date();
    de_desde->setDateTime(ReglasMapas::inicio_registro(hoy));
    de_hasta->setDateTime(ReglasMapas::fin_registro(hoy));
}

void TFor_registro_comandos::bt_consultarClick()
{
    DataSet *d = Dat_base->VT_dispositivos;
    // This test runs before either query is closed, so with no device selected the lists keep
    // their rows.
    if (!d || !d->active() || d->isEmpty())
        throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
    const QString id = d->field(QStringLiteral("ID")).asString();
    for (SqlQuery *q : {Q_comandos, Q_respuesta}) {
        // Each query is closed before its parameters change and reopened with the new ones. An
        // exception while opening the first leaves the second untouched, still with its earlier
        // rows.
        q->close();
        q->param(QStringLiteral("fec_ini")).setValue(de_desde->dateTime());
        q->param(QStringLiteral("fec_fin")).setValue(de_hasta->dateTime());
        q->param(QStringLiteral("id")).setValue(id);
        q->open();
    }
}

void TFor_registro_comandos::bt_exportar_comandosClick() { Devexpress->aExcel(gr_comandos); }

void TFor_registro_comandos::bt_exportar_respuestasClick() { Devexpress->aExcel(gr_respuestas); }
