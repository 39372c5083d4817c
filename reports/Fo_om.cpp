/*
 * Lists orders in a read-only grid over Dat_om->Q_om and acts on the query's current record: the
 * editor dialog, the printed form and the QR picture all work on it. inicializar() has to run
 * first, as it gives the queries their user and opens them. For printing, cxButton1Click() has
 * formulario() copy the record into a ReglasOm::Orden, which ReglasOm turns into the form that is
 * previewed. generarQR() goes the other way and writes a picture back into the record.
 */
#include "Fo_om.h"

#include "Da_base.h"
#include "Da_om.h"
#include "Fo_insertarOM.h"
#include "Fo_qr.h"
#include "ReglasOm.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "print/FormPrinter.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

Tfor_om *for_om = nullptr;

Tfor_om::Tfor_om(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("for_om"));
    setWindowTitle(QStringLiteral("ORDENES DE MOVILIZACION"));
    resize(1000, 520);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    auto *v = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    v->addLayout(barra);
    btn_registro = new QPushButton(QStringLiteral("REGISTRO"), this);
    btn_registro->setObjectName(QStringLiteral("btn_registro"));
    cxButton1 = new QPushButton(QStringLiteral("IMPRIMIR OM"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    barra->addWidget(btn_registro);
    barra->addWidget(cxButton1);
    barra->addStretch();

    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(new DataSetModel(Dat_om->Q_om, this));
    cxGrid1->setEditable(false);
    // Printing and editing read the query's current record, not the grid's selection, so the two
    // have to move together.
    cxGrid1->setFollowsCursor(true);
    cxGrid1->tableView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    const std::pair<const char *, const char *> columnas[] = {
        {"DESCRIPCION_VEHICULO", "DESCRIPCION VEHICULO"},
        {"TIPO_VEHICULO", "TIPO VEHICULO"},
        {"NUMERO_ORDEN", "NUMERO ORDEN"},
        {"MODELO_VEHICULO", "MODELO VEHICULO"},
        {"FECHA_INICIO", "FECHA  NICIO"},
        {"FECHA_FIN", "FECHA_FIN"},
        {"NUMERO_OCUPANTES", "OCUPANTES"},
        {"FECHA_CREACION", "FECHA CREACION"},
        {"PLACA", "PLACA"},
        {"COLOR", "COLOR"},
        {"CONDUCTOR", "CONDUCTOR"},
        {"PROCEDENCIA", "PROCEDENCIA"},
        {"DESTINO", "DESTINO"},
        {"COMISION", "COMISION"},
        {"NOMBRE_SOLICITANTE", "NOMBRE SOLICITANTE"},
        {"CARGO_SOLICITANTE", "CARGO SOLICITANTE"},
        {"ESTADO", "ESTADO"},
        {"OBSERVACION", "OBSERVACION"},
        {"IMAGEN_QR", "IMAGEN_QR"},
        {"NOMBRE_RESPONSABLE", "NOMBRE RESPONSABLE"},
        {"CARGO_RESPONSABLE", "CARGO RESPONSABLE"},
    };
    QList<GridColumn> cols;
    for (const auto &[campo, titulo] : columnas) {
        GridColumn c(QString::fromLatin1(campo), QString::fromLatin1(titulo));
        // The QR field holds picture bytes, so it is drawn as an image instead of text; its width
        // of 60 goes with the row height of 48 set below.
        if (c.field == QLatin1String("IMAGEN_QR")) {
            c.kind = GridColumnKind::Image;
            c.width = 60;
        }
        cols << c;
    }
    cxGrid1->setColumns(cols);
    cxGrid1->setRowHeight(48);
    v->addWidget(cxGrid1);

    Guard::connect(btn_registro, &QPushButton::clicked, this, [this] { btn_registroClick(); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
}

Tfor_om::~Tfor_om()
{
    // The grid lets go of its model while both still exist; they are destroyed as children of the
    // dialog after this body.
    cxGrid1->setModel(nullptr);
    if (for_om == this)
        for_om = nullptr;
}

void Tfor_om::inicializar()
{
    const QVariant usuario = Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value();
    // Both queries take the same user parameter and are closed first so that they run again with
    // it. Q_dispositivos feeds the vehicle list of the order editor, so it has to be open before
    // REGISTRO is used.
    for (SqlQuery *q : {Dat_om->Q_om, Dat_om->Q_dispositivos}) {
        q->close();
        q->param(QStringLiteral("usuario")).setValue(usuario);
        q->open();
    }
    // Done after the queries open, when there are rows to fit the columns to.
    cxGrid1->fitColumns();
}

void Tfor_om::btn_registroClick()
{
    // exec() holds here until the editor closes, and the editor refuses Esc and its close button
    // while an order is being edited.
    Launcher::window(for_insertarOM)->exec();
}

void Tfor_om::formulario(FormPrinter &form) const
{
    const SqlQuery &q = *Dat_om->Q_om;
    // A query that is not open is caught before isEmpty() is asked. The exception goes to the
    // caller, so no partly filled form is produced.
    if (!q.active() || q.isEmpty())
        throw UserError(QStringLiteral("NO HAY ORDEN DE MOVILIZACION SELECCIONADA"));
    auto t = [&q](const char *campo) { return q.field(QString::fromLatin1(campo)).asString(); };
    ReglasOm::Orden o;
    o.modelo = t("MODELO_VEHICULO");
    o.placa = t("PLACA");
    o.conductor = t("CONDUCTOR");
    o.color = t("COLOR");
    o.tipo_vehiculo = t("TIPO_VEHICULO");
    o.ocupantes = t("NUMERO_OCUPANTES");
    o.fecha_salida = t("FECHA_INICIO");
    o.fecha_llegada = t("FECHA_FIN");
    o.procedencia = t("PROCEDENCIA");
    o.destino = t("DESTINO");
    o.comision = t("COMISION");
    o.estado = t("ESTADO");
    o.nombre_responsable = t("NOMBRE_RESPONSABLE");
    o.nombre_solicitante = t("NOMBRE_SOLICITANTE");
    // Empty or unreadable bytes give a null QImage and no exception, so an order without a stored
    // picture still reaches ReglasOm::formulario().
    o.qr = QImage::fromData(q.field(QStringLiteral("IMAGEN_QR")).asBytes());
    ReglasOm::formulario(form, o);
}

void Tfor_om::cxButton1Click()
{
    FormPrinter form;
    // The form is filled before the preview; if there is no order, the exception leaves this
    // method and no preview opens.
    formulario(form);
    form.preview(ReglasOm::pagina(), true, this);
}

void Tfor_om::generarQR()
{
    try {
        SqlQuery &q = *Dat_om->Q_om;
        // The picture is made before edit(), so a failure in making it leaves the order untouched.
        const QImage imagen = Dat_om->generarQR(q.field(QStringLiteral("QR")).asString());
        q.edit();
        // The record stores the bytes from ReglasOm::bmp(), while the window below is given the
        // QImage itself.
        q.field(QStringLiteral("IMAGEN_QR")).setValue(ReglasOm::bmp(imagen));
        q.post();
        // A QR window that already exists is reused and its picture replaced.
        Tfor_qr *w = for_qr ? for_qr : Launcher::window(for_qr);
        w->imagenQR(imagen);
        w->show();
    } catch (const std::exception &e) {
        // A state other than Browse means the failure came between edit() and post(), and the
        // change is cancelled so the record does not stay in edit. The active() test leaves out a
        // closed query, which is not browsing either but has nothing to cancel. A failure after
        // post(), while the window opens, leaves the stored picture in place.
        if (Dat_om->Q_om->state() != DataSetState::Browse && Dat_om->Q_om->active())
            Dat_om->Q_om->cancel();
        // Without a TesviCore object the failure passes silently; nothing is shown to the user in
        // either case.
        if (TesviCore)
            TesviCore->registrar_error(QStringLiteral("Tfor_om.generarQR"), e);
    }
}
