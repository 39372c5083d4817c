/*
 * Builds follow links for the devices marked in a grid and mails the collected ones. On showing,
 * the dialog reopens Q_segGrupal for the current user, reads the base address of the links and
 * empties the link box. bt_seguirClick then adds one link per press, covering the marked devices
 * and the chosen time span, and bt_enviarClick sends the whole box to the addresses typed below
 * it.
 */
#include "Fo_grupal.h"

#include "Da_base.h"
#include "ReglasMapas.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "uemail.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

TFor_grupal *For_grupal = nullptr;

TFor_grupal::TFor_grupal(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_grupal"));
    setWindowTitle(QStringLiteral("SEGUIMIENTO GRUPAL"));
    resize(900, 620);
    auto *lay = new QVBoxLayout(this);

    auto *gbDispositivos = new QGroupBox(QStringLiteral("DISPOSITIVOS"), this);
    auto *ld = new QVBoxLayout(gbDispositivos);
    D_segGrupal = new DataSetModel(Dat_base->Q_segGrupal, this);
    gr_dispositivos = new GridView(gbDispositivos);
    gr_dispositivos->setObjectName(QStringLiteral("gr_dispositivos"));
    gr_dispositivos->setModel(D_segGrupal);
    gr_dispositivos->setColumns({GridColumn(QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCION"), 260),
                                 GridColumn(QStringLiteral("ID"), QStringLiteral("ID"), 150),
                                 GridColumn(QStringLiteral("USUARIO"), QStringLiteral("USUARIO"), 80),
                                 GridColumn(QStringLiteral("CELULAR_SIM"), QStringLiteral("CELULAR_SIM"), 110),
                                 GridColumn(QStringLiteral("ID_MAIL"), QStringLiteral("ID_MAIL"), 100),
                                 GridColumn(QStringLiteral("CONDUCTOR"), QStringLiteral("CONDUCTOR"), 160)});
    // Several rows can be marked because one link covers them all; the grid serves only for
    // choosing, so it is not editable.
    gr_dispositivos->setMultiSelect(true);
    gr_dispositivos->setEditable(false);
    ld->addWidget(gr_dispositivos);
    lay->addWidget(gbDispositivos, 1);

    auto *fila = new QHBoxLayout;
    // Adds a caption and a date editor to the row and returns the editor. The date is taken once,
    // when the dialog is built; showEvent does not touch it, so a span the user has set survives
    // hiding and showing again.
    auto fecha = [&](const char *nombre, const char *texto, const QTime &hora) {
        fila->addWidget(new QLabel(QString::fromUtf8(texto), this));
        auto *e = new QDateTimeEdit(QDateTime(Clock::now().date(), hora), this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        e->setCalendarPopup(true);
        fila->addWidget(e);
        return e;
    };
    // The initial span is one whole day, from 00:00:00 to 23:59:59.
    de_desde = fecha("de_desde", "DESDE: ", QTime(0, 0));
    de_hasta = fecha("de_hasta", "HASTA: ", QTime(23, 59, 59));
    bt_seguir = new QPushButton(QStringLiteral("SEGUIR"), this);
    bt_seguir->setObjectName(QStringLiteral("bt_seguir"));
    bt_enviar = new QPushButton(QStringLiteral("ENVIAR CORREO"), this);
    bt_enviar->setObjectName(QStringLiteral("bt_enviar"));
    for (QPushButton *b : {bt_seguir, bt_enviar}) {
        // QDialog makes its push buttons auto-default, so without this Enter in the address field
        // would press one of them.
        b->setAutoDefault(false);
        fila->addWidget(b);
    }
    fila->addStretch(1);
    lay->addLayout(fila);

    gb_url = new QGroupBox(QStringLiteral("URL"), this);
    gb_url->setObjectName(QStringLiteral("gb_url"));
    auto *lu = new QVBoxLayout(gb_url);
    me_links = new QPlainTextEdit(gb_url);
    me_links->setObjectName(QStringLiteral("me_links"));
    // bt_enviarClick mails this text as it stands; read-only keeps it to the links bt_seguirClick
    // has appended.
    me_links->setReadOnly(true);
    lu->addWidget(me_links, 1);
    lu->addWidget(new QLabel(QStringLiteral("CORREOS"), gb_url));
    te_correos = new QLineEdit(gb_url);
    te_correos->setObjectName(QStringLiteral("te_correos"));
    lu->addWidget(te_correos);
    lay->addWidget(gb_url, 1);

    Guard::connect(bt_seguir, &QPushButton::clicked, this, [this] { bt_seguirClick(); });
    // The relay is waited on: the button stays disabled meanwhile and cannot be pressed again.
    Guard::connectBusy(bt_enviar, &QPushButton::clicked, bt_enviar, this, [this] { bt_enviarClick(); });
}

// The grid goes first, while its model D_segGrupal still exists; the model is a child of the
// dialog and is deleted after this body.
TFor_grupal::~TFor_grupal() { delete gr_dispositivos; }

void TFor_grupal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window system also sends show events, for example when a minimised window is restored.
    // Reacting to those would wipe the links collected so far and reload the device list.
    if (event->spontaneous())
        return;
    Guard::run([this] {
        SqlQuery &q = *Dat_base->Q_segGrupal;
        // Closing and reopening runs the query again, so the list matches the current user and the
        // present data at each new showing.
        q.close();
        q.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger());
        q.open();
        base = ReglasMapas::base_grupal();
        me_links->clear();
    });
}

void TFor_grupal::bt_seguirClick()
{
    // The link is this address plus the encoded text, so without it there is nothing useful to
    // append.
    if (base.isEmpty())
        throw UserError(QStringLiteral("NO ESTA CONFIGURADA LA DIRECCION DE LOS LINKS DE SEGUIMIENTO"));
    DataSet &q = *Dat_base->Q_segGrupal;
    QStringList ids;
    if (q.active()) {
        const QList<int> marcadas = gr_dispositivos->selectedSourceRows();
        const QSet<int> elegidas(marcadas.begin(), marcadas.end());
        const Field &id = q.field(QStringLiteral("ID"));
        // Walking the shown rows and keeping the marked ones puts the ids in the order seen on
        // screen, whatever order the selection came in. With rows shown as 4, 0, 2 and a selection
        // of 0 and 4, the ids are those of 4 and then 0. A marked row that is not among the shown
        // ones is left out.
        for (int fila : gr_dispositivos->shownSourceRows())
            if (elegidas.contains(fila))
                ids << q.valueAt(fila, id).toString();
    }
    const QString texto = ReglasMapas::texto_grupal(ids, Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asLargeInt(),
                                                    de_desde->dateTime(), de_hasta->dateTime());
    // base already ends in the query parameter, so the encoded text follows it directly. Each
    // press adds a line and keeps the earlier links.
    me_links->appendPlainText(base + ReglasMapas::codificar_grupal(texto));
}

void TFor_grupal::bt_enviarClick()
{
    const QString links = me_links->toPlainText();
    const QString correos = te_correos->text();
    // Addresses and links are checked together before the relay is contacted, so a refused entry
    // sends nothing.
    const QString problema = ReglasMapas::revisar_correo(correos, links);
    if (!problema.isEmpty())
        throw UserError(problema);
    // A missing mail object and a failed send give the same message. The test of Email comes
    // first, so the call is not made on a null pointer.
    if (!Email || !Email->enviar_mail_ws(correos.trimmed(), QStringLiteral("LINK DE SEGUIMIENTO"), links, false))
        throw UserError(QStringLiteral("NO SE PUDO ENVIAR EL CORREO"));
    Dialogs::information(QStringLiteral("Enviado correctamente"));
}
