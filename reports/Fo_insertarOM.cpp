/*
 * Edits one order through two controls bound to the same query, Dat_om->Q_om: a navigator that
 * starts and ends the edit, and a grid in record mode that shows the fields as rows. Both work on
 * the record the query stands on, so whoever opens the dialog chooses the order by placing the
 * query's cursor. The close button and Esc pass through FormClose(), which looks at the query's
 * state and refuses while an edit is open. Dat_om must exist before the dialog is built, because
 * the constructor binds to its queries.
 */
#include "Fo_insertarOM.h"

#include "Da_om.h"
#include "ReglasOm.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Dialogs.h"
#include "ui/Editors.h"
#include "ui/Navigator.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

Tfor_insertarOM *for_insertarOM = nullptr;

Tfor_insertarOM::Tfor_insertarOM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("for_insertarOM"));
    setWindowTitle(QStringLiteral("INSERTAR ORDEN MOVILIZACION"));
    resize(620, 560);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    auto *v = new QVBoxLayout(this);
    DBNavigator1 = new Navigator(Dat_om->Q_om, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // Browsing, appending, deleting and refreshing are hidden, so that the user stays on the order
    // the dialog was opened for.
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Append,
                                Navigator::Delete, Navigator::Refresh})
        DBNavigator1->setButtonVisible(b, false);
    v->addWidget(DBNavigator1);

    cxDBVerticalGrid1 = new GridView(this);
    cxDBVerticalGrid1->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    // Typing does not start an edit: the navigator does.
    auto *modelo = new DataSetModel(Dat_om->Q_om, this);
    modelo->setEditable(true);
    // Without automatic posting an edit stays pending in the query, and that pending state is what
    // FormClose() tests.
    modelo->setAutoPost(false);
    modelo->setAutoEdit(false);
    cxDBVerticalGrid1->setModel(modelo);
    cxDBVerticalGrid1->setEditable(true);
    cxDBVerticalGrid1->setFollowsCursor(true);
    const std::pair<const char *, const char *> filas[] = {
        {"NUMERO_ORDEN", "NUMERO ORDEN"},
        {"ESTADO", "ESTADO"},
        {"TIPO_VEHICULO", "TIPO VEHICULO"},
        {"DESCRIPCION_VEHICULO", "DESCRIPCION VEHICULO"},
        {"MODELO_VEHICULO", "MODELO VEHICULO"},
        {"NUMERO_OCUPANTES", "OCUPANTES"},
        {"CONDUCTOR", "CONDUCTOR"},
        {"COLOR", "COLOR"},
        {"FECHA_INICIO", "FECHA INICIO"},
        {"FECHA_FIN", "FECHA FIN"},
        {"PROCEDENCIA", "PROCEDENCIA"},
        {"DESTINO", "DESTINO"},
        {"COMISION", "COMISION"},
        {"NOMBRE_SOLICITANTE", "NOMBRE SOLICITANTE"},
        {"CARGO_SOLICITANTE", "CARGO SOLICITANTE"},
        {"OBSERVACION", "OBSERVACION"},
    };
    QList<GridColumn> cols;
    for (const auto &[campo, titulo] : filas) {
        GridColumn c(QString::fromLatin1(campo), QString::fromLatin1(titulo));
        // The free-text remark keeps its case; the other fields are marked for capitals. The two
        // pick lists below get the same setting on their delegates.
        c.upperCase = c.field != QLatin1String("OBSERVACION");
        cols << c;
    }
    cxDBVerticalGrid1->setColumns(cols);
    QObject *g = cxDBVerticalGrid1;
    cxDBVerticalGrid1->setColumnDelegate(QStringLiteral("NUMERO_ORDEN"), TextDelegate::masked(QStringLiteral("9999-0000"), g));
    auto *estados = new PickListDelegate(ReglasOm::estados(), PickListDelegate::Closed, g);
    estados->setUpperCase(true);
    cxDBVerticalGrid1->setColumnDelegate(QStringLiteral("ESTADO"), estados);
    auto *tipos = new PickListDelegate(ReglasOm::tipos_vehiculo(), PickListDelegate::Open, g);
    tipos->setUpperCase(true);
    cxDBVerticalGrid1->setColumnDelegate(QStringLiteral("TIPO_VEHICULO"), tipos);
    // The key and the shown field are both DESCRIPCION, so the order receives the device's
    // description as text and no device code.
    auto *vehiculos = new LookupDelegate(Dat_om->Q_dispositivos, QStringLiteral("DESCRIPCION"),
                                         QStringLiteral("DESCRIPCION"), g);
    vehiculos->setMovesList(true);
    cxDBVerticalGrid1->setColumnDelegate(QStringLiteral("DESCRIPCION_VEHICULO"), vehiculos);
    cxDBVerticalGrid1->setColumnDelegate(QStringLiteral("NUMERO_OCUPANTES"), new SpinDelegate(0, 9999, 0, g));
    cxDBVerticalGrid1->setColumnDelegate(QStringLiteral("FECHA_INICIO"), new DateTimeDelegate(DateTimeDelegate::DateTime, g));
    cxDBVerticalGrid1->setColumnDelegate(QStringLiteral("FECHA_FIN"), new DateTimeDelegate(DateTimeDelegate::DateTime, g));
    cxDBVerticalGrid1->setMode(GridView::Mode::Record);
    cxDBVerticalGrid1->setRecordCaptionWidth(209);
    v->addWidget(cxDBVerticalGrid1);
}

Tfor_insertarOM::~Tfor_insertarOM()
{
    // The grid and its model are both children of the dialog and are destroyed after this body.
    // Detaching them here, while both are whole, makes the order of that destruction irrelevant.
    cxDBVerticalGrid1->setModel(nullptr);
    if (for_insertarOM == this)
        for_insertarOM = nullptr;
}

QString Tfor_insertarOM::texto_pendiente()
{
    return QStringLiteral("Operaciones pendientes: por favor verifique si los cambios fueron grabados");
}

bool Tfor_insertarOM::FormClose()
{
    // The test is on the state, not on changed values: an edit that was started but had nothing
    // typed in it also keeps the dialog open. A closed or browsing query lets it close.
    const DataSetState s = Dat_om->Q_om->state();
    if (s == DataSetState::Edit || s == DataSetState::Insert) {
        Dialogs::warning(texto_pendiente());
        return false;
    }
    return true;
}

void Tfor_insertarOM::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent() calls reject() on a visible dialog, so an accepted close is checked
    // again there. A refused one returns before that, and the warning appears once.
    if (!FormClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Esc comes straight here without a close event; without this override it would hide the dialog in
// the middle of an edit.
void Tfor_insertarOM::reject()
{
    if (FormClose())
        QDialog::reject();
}
