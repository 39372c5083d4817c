/*
 * Lets the user browse one device's photos over a period, as thumbnails or one at a time, and
 * queue a photo command for that device. The thumbnails, the navigator and the large picture all
 * work on the shared query Dat_base->Q_fotos, so moving its current row is what changes the
 * picture. inicializar must set the device before the window is shown, since the title, the query
 * and the command all use it. Closing the window closes the query.
 */
#include "Fo_fotos.h"

#include "Da_base.h"
#include "Fo_reportes_tira.h"
#include "MiniaturasFotos.h"
#include "ReglasAlertas.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dataset/SqlQuery.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QComboBox>
#include <QListView>
#include <QShowEvent>
#include <QTabWidget>

TFor_fotos *For_fotos = nullptr;

namespace {

// Dereferences Dat_base without a check, so it must exist for as long as this window is used.
SqlQuery &fotos() { return *Dat_base->Q_fotos; }

} // namespace

TFor_fotos::TFor_fotos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_fotos"));
    resize(796, 475);
    QVBoxLayout *columna = nullptr;
    // Returns the top row and, through the second argument, the column layout that the tabs are
    // added to further down.
    QHBoxLayout *tira = Tira::crear(this, &columna);
    cxDateEdit1 = Tira::fecha(tira, "cxDateEdit1", QStringLiteral("DESDE"), true);
    cxDateEdit2 = Tira::fecha(tira, "cxDateEdit2", QStringLiteral("HASTA"), true);
    bt_consultar = Tira::boton(tira, "bt_consultar", QStringLiteral("CONSULTAR"));
    tira->addStretch();
    cb_comando = new QComboBox(this);
    cb_comando->setObjectName(QStringLiteral("cb_comando"));
    cb_comando->addItems(Camara::intervalos());
    cb_comando->setCurrentIndex(0);
    tira->addWidget(cb_comando);
    bt_enviar = Tira::boton(tira, "bt_enviar", QStringLiteral("ENVIAR COMANDO"));

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    columna->addWidget(tabs, 1);

    tab_listado = new QWidget;
    tab_listado->setObjectName(QStringLiteral("tab_listado"));
    auto *l1 = new QVBoxLayout(tab_listado);
    miniaturas = new MiniaturasFotos(Dat_base->Q_fotos, QSize(160, 120), this);
    lv_fotos = new QListView(tab_listado);
    lv_fotos->setObjectName(QStringLiteral("lv_fotos"));
    lv_fotos->setViewMode(QListView::IconMode);
    lv_fotos->setResizeMode(QListView::Adjust);
    lv_fotos->setMovement(QListView::Static);
    // Lets the view measure one card and reuse the size, which fits because the thumbnails share
    // one icon size.
    lv_fotos->setUniformItemSizes(true);
    lv_fotos->setIconSize(miniaturas->tamano());
    lv_fotos->setSpacing(6);
    lv_fotos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv_fotos->setModel(miniaturas);
    l1->addWidget(lv_fotos);
    tabs->addTab(tab_listado, QStringLiteral("LISTADO"));

    tab_fotos = new QWidget;
    tab_fotos->setObjectName(QStringLiteral("tab_fotos"));
    auto *l2 = new QVBoxLayout(tab_fotos);
    lb_fecha = new QLabel(tab_fotos);
    lb_fecha->setObjectName(QStringLiteral("lb_fecha"));
    lb_fecha->setAlignment(Qt::AlignCenter);
    l2->addWidget(lb_fecha);
    img_foto = new QLabel(tab_fotos);
    img_foto->setObjectName(QStringLiteral("img_foto"));
    img_foto->setAlignment(Qt::AlignCenter);
    // Together with the ignored size policy this keeps the picture from dictating the layout.
    // Otherwise the label would ask for at least the size of its pixmap, and the window could not
    // shrink again after showing a large one.
    img_foto->setMinimumSize(1, 1);
    img_foto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    l2->addWidget(img_foto, 1);
    nav = new Navigator(Dat_base->Q_fotos, tab_fotos);
    nav->setObjectName(QStringLiteral("nav"));
    // Photos are only browsed here, so the buttons that would change the dataset are hidden and
    // the paging ones shown.
    for (Navigator::Button b : {Navigator::Insert, Navigator::Append, Navigator::Delete, Navigator::Edit,
                                Navigator::Post, Navigator::Cancel})
        nav->setButtonVisible(b, false);
    nav->setButtonVisible(Navigator::PriorPage, true);
    nav->setButtonVisible(Navigator::NextPage, true);
    l2->addWidget(nav);
    tabs->addTab(tab_fotos, QStringLiteral("FOTOS"));

    // Two signals are needed: one for moves within the rows, the other for when the whole set is
    // replaced.
    connect(Dat_base->Q_fotos, &DataSet::currentRowChanged, this, [this] { mostrar_foto(); });
    connect(Dat_base->Q_fotos, &DataSet::dataReset, this, [this] { mostrar_foto(); });
    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { bt_consultarClick(); });
    Guard::connect(bt_enviar, &QPushButton::clicked, this, [this] { bt_enviarClick(); });
    Guard::connect(lv_fotos, &QListView::doubleClicked, this,
                   [this](const QModelIndex &i) { tarjetaDblClick(i.row()); });
}

TFor_fotos::~TFor_fotos()
{
    // Detaches the view while both objects are still alive, as the view and the model are children
    // deleted later by Qt.
    lv_fotos->setModel(nullptr);
}

void TFor_fotos::inicializar(const QString &id_disp, const QString &dispositivo)
{
    id = id_disp;
    nombre = dispositivo;
}

void TFor_fotos::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setWindowTitle(QStringLiteral("FOTOS DE: ") + nombre);
    const QDateTime ahora = Clock::now();
    cxDateEdit1->setDateTime(QDateTime(ahora.date(), QTime(0, 0)));
    cxDateEdit2->setDateTime(ahora);
    tabs->setCurrentWidget(tab_listado);
}

// QDialog ends accept, reject and a normal close here, so this one override covers them all.
void TFor_fotos::done(int result)
{
    fotos().close();
    QDialog::done(result);
}

void TFor_fotos::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The pixmap is scaled for a fixed label size, so it has to be made again from the stored
    // photo after a resize.
    mostrar_foto();
}

void TFor_fotos::bt_consultarClick()
{
    SqlQuery &q = fotos();
    q.close();
    q.param(QStringLiteral("id")).setValue(id);
    q.param(QStringLiteral("fec_ini")).setValue(cxDateEdit1->dateTime());
    q.param(QStringLiteral("fec_fin")).setValue(cxDateEdit2->dateTime());
    q.open();
}

void TFor_fotos::tarjetaDblClick(int fila)
{
    SqlQuery &q = fotos();
    // A double click can refer to a row that the query no longer has, so the index is checked
    // against the current rows.
    if (!q.active() || fila < 0 || fila >= q.recordCount())
        return;
    // List rows count from 0 and records from 1: the first card, row 0, is record 1.
    q.setRecNo(fila + 1);
    tabs->setCurrentWidget(tab_fotos);
    // Needed besides the signals: setRecNo ran while the photo tab was hidden, when the picture is
    // skipped, and choosing the record that is already current may signal no change.
    mostrar_foto();
}

// The current photo, scaled to the space it has with its proportions kept.
void TFor_fotos::mostrar_foto()
{
    // The pointer is null until the constructor creates the label, so an earlier call does
    // nothing.
    if (!img_foto)
        return;
    SqlQuery &q = fotos();
    if (!q.active() || q.isEmpty()) {
        lb_fecha->clear();
        img_foto->clear();
        return;
    }
    lb_fecha->setText(q.field(QStringLiteral("fecha")).asDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    // The date above is kept up to date even on the hidden tab, but decoding and scaling are
    // spared until the picture can be seen.
    if (!tab_fotos->isVisible())
        return;
    const QImage img = MiniaturasFotos::imagen(q.field(QStringLiteral("foto")).value().toByteArray());
    // Data that gives no image clears the label, so the previous photo does not stay under the new
    // date.
    if (img.isNull()) {
        img_foto->clear();
        return;
    }
    // The photo fits inside the label without distortion: 640x480 in a 400x400 label becomes
    // 400x300.
    img_foto->setPixmap(QPixmap::fromImage(img.scaled(img_foto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The command is queued for the device this window shows; the message comes only once the row
// is stored.
void TFor_fotos::bt_enviarClick()
{
    if (id.isEmpty())
        throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO"));
    // Built before the append, so an exception here leaves no half-made record in Q_comandos.
    const QString comando =
        Camara::comando_foto(Settings::text(QStringLiteral("camara/clave_comando")), cb_comando->currentIndex());
    SqlQuery &c = *Dat_base->Q_comandos;
    if (!c.active())
        c.open();
    c.append();
    // If setting a field or posting fails, the pending record is cancelled, since the shared
    // dataset would otherwise stay in insert mode. The error is then rethrown, which also skips
    // the message below.
    try {
        c.field(QStringLiteral("FECHA")).setValue(Clock::now());
        c.field(QStringLiteral("USUARIO")).setValue(Dat_base->usuario);
        c.field(QStringLiteral("ID_DISPOSITIVO")).setValue(id);
        c.field(QStringLiteral("COMANDO")).setValue(comando);
        c.field(QStringLiteral("ENVIADO")).setValue(false);
        c.post();
    } catch (...) {
        c.cancel();
        throw;
    }
    Dialogs::information(QStringLiteral("COMANDO ENVIADO CON EXITO; POR FAVOR ESPERE UNOS MINUTOS HASTA QUE SE EJECUTE"));
}
