/*
 * Lists the documents of one vehicle and shows the picture of the current one below the grid.
 * Grid, navigator and picture editor all work on the same Dat_base query, so they share one
 * current row and one edit buffer. inicializar selects the vehicle and must run before the window
 * is shown. Editing starts from the navigator, and the way out goes through done, which posts a
 * pending change before it lets the window close.
 */
#include "Fo_documentosVehiculo.h"

#include "Da_base.h"
#include "ReglasMantenimiento.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/EditorWidgets.h"
#include "ui/Editors.h"
#include "ui/FieldBinding.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QVBoxLayout>

Tfor_documentosVehiculo *for_documentosVehiculo = nullptr;

Tfor_documentosVehiculo::Tfor_documentosVehiculo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("for_documentosVehiculo"));
    setWindowTitle(QStringLiteral("DOCUMENTOS"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(760, 560);
    SqlQuery *q = Dat_base->Q_documentosVehiculo;
    auto *lay = new QVBoxLayout(this);
    tv_documentos = new GridView(this);
    tv_documentos->setObjectName(QStringLiteral("tv_documentos"));
    auto *modelo = new DataSetModel(q, this);
    modelo->setEditable(true);
    // Moving between cells does not save; the navigator or the closing of the window does.
    modelo->setAutoPost(false);
    // Typing does not start an edit: the navigator's edit or insert does.
    modelo->setAutoEdit(false);
    tv_documentos->setModel(modelo);
    tv_documentos->setEditable(true);
    tv_documentos->setFollowsCursor(true);
    tv_documentos->setColumns({GridColumn(QStringLiteral("TITULO_DOCUMENTO"), QStringLiteral("NOMBRE DOCUMENTO"), 220),
                               GridColumn(QStringLiteral("FECHA_EXPEDICION"), QString(), 140, QStringLiteral("dd/mm/yyyy")),
                               GridColumn(QStringLiteral("FECHA_EXPIRACION"), QString(), 140, QStringLiteral("dd/mm/yyyy")),
                               GridColumn(QStringLiteral("DESCRIPCION"), QString(), 260)});
    tv_documentos->setColumnDelegate(QStringLiteral("FECHA_EXPEDICION"),
                                     new DateTimeDelegate(DateTimeDelegate::Date, tv_documentos));
    tv_documentos->setColumnDelegate(QStringLiteral("FECHA_EXPIRACION"),
                                     new DateTimeDelegate(DateTimeDelegate::Date, tv_documentos));
    lay->addWidget(tv_documentos, 1);
    img_documento = new ImageEditor(this);
    img_documento->setObjectName(QStringLiteral("img_documento"));
    // The size limit is the one the maintenance rules define, shared with the voucher photos of
    // the maintenance window.
    img_documento->setMaxBytes(ReglasMantenimiento::LIMITE_IMAGEN);
    img_documento->setMinimumHeight(220);
    lay->addWidget(img_documento, 1);
    nav_documentos = new Navigator(q, this);
    nav_documentos->setObjectName(QStringLiteral("nav_documentos"));
    // The movement buttons are not needed: the grid follows the query's cursor, so choosing a row
    // there also moves the picture and the navigator.
    for (Navigator::Button b : {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last})
        nav_documentos->setButtonVisible(b, false);
    lay->addWidget(nav_documentos);
    FieldBinding::bind(q, QStringLiteral("DOCUMENTO"), img_documento);
}

Tfor_documentosVehiculo::~Tfor_documentosVehiculo() = default;

void Tfor_documentosVehiculo::inicializar(const QString &id)
{
    SqlQuery &q = *Dat_base->Q_documentosVehiculo;
    // The query is shared and survives the window, so a change still open is cancelled rather than
    // carried over to another vehicle.
    if (q.state() == DataSetState::Edit || q.state() == DataSetState::Insert)
        q.cancel();
    q.close();
    q.param(QStringLiteral("id")).setValue(id);
    q.open();
}

// QDialog sends accept, reject, Escape and the close button through done, so this one override
// covers each way of closing.
void Tfor_documentosVehiculo::done(int result)
{
    // Closing saves what is pending; a refused save keeps the window open with its message.
    bool guardado = true;
    SqlQuery &q = *Dat_base->Q_documentosVehiculo;
    // Guard::run tells whether the post went through. With nothing pending guardado keeps its
    // initial true and the window closes directly.
    if (q.state() == DataSetState::Edit || q.state() == DataSetState::Insert)
        guardado = Guard::run([&q] { q.post(); });
    if (guardado)
        QDialog::done(result);
}
