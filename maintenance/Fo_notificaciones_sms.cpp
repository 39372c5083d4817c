/*
 * Lets the user choose which alerts are reported by SMS, email or WhatsApp, in which weekly time
 * ranges, and to which contacts. The constructor creates a NotificacionesSms register, takes its
 * datasets and lays out four editable grids, each paired with a navigator over the same dataset.
 * Three read-only boxes on top are bound to the user's record in Dat_base. After construction,
 * inicializar hands an id to the register, then sets the sort orders and the WhatsApp restriction,
 * so call it before showing the dialog.
 */
#include "Fo_notificaciones_sms.h"

#include "Da_base.h"
#include "ReglasVehiculo.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Editors.h"
#include "ui/FieldBinding.h"
#include "ui/Navigator.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Starts null and the constructor does not set it, so the code that creates the dialog has to
// assign it.
TFor_notificaciones_sms *For_notificaciones_sms = nullptr;

namespace {

// Builds a check box column. The default width of 60 serves the ACT columns of rules and contacts;
// the alerts grid passes narrower ones (38, 48, 34) to fit four columns.
GridColumn casilla(const char *campo, const char *titulo, int ancho = 60)
{
    GridColumn c(QString::fromLatin1(campo), QString::fromLatin1(titulo), ancho);
    c.kind = GridColumnKind::CheckBox;
    return c;
}

QLineEdit *numero_sms(const char *nombre, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setReadOnly(true);
    // font() gives a copy, so the bold has no effect until setFont hands it back.
    QFont f = e->font();
    f.setBold(true);
    e->setFont(f);
    e->setFixedWidth(110);
    return e;
}

} // namespace

TFor_notificaciones_sms::TFor_notificaciones_sms(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_notificaciones_sms"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Must come before any grid or navigator, because they are built on these datasets. The Q_
    // members are only shortcuts to the register's pointers, and the register is a child of the
    // dialog, so nothing here should delete them.
    notificaciones = new NotificacionesSms(this);
    Q_alertas_sms = notificaciones->Q_alertas_sms;
    Q_dispositivo_sms = notificaciones->Q_dispositivo_sms;
    Q_reglas_notificaciones = notificaciones->Q_reglas_notificaciones;
    Q_contactos_sms = notificaciones->Q_contactos_sms;
    Q_contactos_mail = notificaciones->Q_contactos_mail;

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xDC, 0xE4, 0xEE));
    setPalette(pal);

    auto *lay = new QVBoxLayout(this);
    auto *banda = new QHBoxLayout;
    ed_nro_sms = numero_sms("ed_nro_sms", this);
    ed_nro_sms_cerca = numero_sms("ed_nro_sms_cerca", this);
    ed_nro_sms_resp = numero_sms("ed_nro_sms_resp", this);
    banda->addWidget(new QLabel(QStringLiteral("SMS PARA CONSULTAS: "), this));
    banda->addWidget(ed_nro_sms);
    banda->addWidget(new QLabel(QStringLiteral("SMS PARA GEOCERCAS: "), this));
    banda->addWidget(ed_nro_sms_cerca);
    banda->addWidget(new QLabel(QStringLiteral("SMS PARA EVENTOS: "), this));
    banda->addWidget(ed_nro_sms_resp);
    banda->addStretch(1);
    lay->addLayout(banda);

    auto *cuerpo = new QHBoxLayout;
    auto *gbAlertas = new QGroupBox(QStringLiteral("REPORTES DE ALERTAS Y EVENTOS"), this);
    auto *la = new QVBoxLayout(gbAlertas);
    nav_alertas = navegador("nav_alertas", Q_dispositivo_sms, gbAlertas);
    tv_alertas = grilla("tv_alertas", Q_dispositivo_sms, gbAlertas);
    GridColumn alerta(QStringLiteral("ALERTA"), QStringLiteral("ALERTA"), 140);
    alerta.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    tv_alertas->setColumns({alerta, casilla("ACT", "SMS", 38), casilla("ACT_MAIL", "EMAIL", 48),
                            casilla("ACT_WHATSAPP", "WA.", 34)});
    // ALERTA names two fields here: the column edited in Q_dispositivo_sms, and the field of the
    // list Q_alertas_sms that goes with CODIGO. Renaming one does not rename the other.
    tv_alertas->setColumnDelegate(QStringLiteral("ALERTA"),
                                  new LookupDelegate(Q_alertas_sms, QStringLiteral("CODIGO"), QStringLiteral("ALERTA"),
                                                     tv_alertas));
    la->addWidget(nav_alertas);
    la->addWidget(tv_alertas, 1);
    // Stretch 4 here against 5 for the right-hand column: the alerts get about 4/9 of the width.
    cuerpo->addWidget(gbAlertas, 4);

    auto *derecha = new QVBoxLayout;
    auto *gbReglas = new QGroupBox(
        QStringLiteral("CALENDARIZACION (Si no hay reglas activas las notificaciones llegan en todo momento)"), this);
    auto *lr = new QVBoxLayout(gbReglas);
    nav_reglas = navegador("nav_reglas", Q_reglas_notificaciones, gbReglas);
    tv_reglas = grilla("tv_reglas", Q_reglas_notificaciones, gbReglas);
    tv_reglas->setColumns({GridColumn(QStringLiteral("DIA"), QStringLiteral("DIA DE LA SEMANA"), 130),
                           GridColumn(QStringLiteral("HORA_INICIO"), QStringLiteral("DESDE"), 90, QStringLiteral("hh:nn:ss")),
                           GridColumn(QStringLiteral("HORA_FIN"), QStringLiteral("HASTA"), 90, QStringLiteral("hh:nn:ss")),
                           casilla("ACT", "ACT")});
    // The choices come from ReglasVehiculo::dias_semana(), so a change to the day names belongs
    // there.
    tv_reglas->setColumnDelegate(QStringLiteral("DIA"), new PickListDelegate(ReglasVehiculo::dias_semana(),
                                                                             PickListDelegate::Closed, tv_reglas));
    tv_reglas->setColumnDelegate(QStringLiteral("HORA_INICIO"), new DateTimeDelegate(DateTimeDelegate::Time, tv_reglas));
    tv_reglas->setColumnDelegate(QStringLiteral("HORA_FIN"), new DateTimeDelegate(DateTimeDelegate::Time, tv_reglas));
    lr->addWidget(nav_reglas);
    lr->addWidget(tv_reglas, 1);
    derecha->addWidget(gbReglas, 1);

    auto *gbMail = new QGroupBox(QStringLiteral("CONTACTOS EMAIL"), this);
    auto *lm = new QVBoxLayout(gbMail);
    nav_mail = navegador("nav_mail", Q_contactos_mail, gbMail);
    tv_mail = grilla("tv_mail", Q_contactos_mail, gbMail);
    tv_mail->setColumns({GridColumn(QStringLiteral("CONTACTO"), QStringLiteral("CONTACTO"), 160),
                         GridColumn(QStringLiteral("EMAIL"), QStringLiteral("EMAIL"), 170), casilla("ACT", "ACT")});
    lm->addWidget(nav_mail);
    lm->addWidget(tv_mail, 1);
    derecha->addWidget(gbMail, 1);

    auto *gbSms = new QGroupBox(QStringLiteral("CONTACTOS SMS"), this);
    auto *ls = new QVBoxLayout(gbSms);
    nav_sms = navegador("nav_sms", Q_contactos_sms, gbSms);
    tv_sms = grilla("tv_sms", Q_contactos_sms, gbSms);
    tv_sms->setColumns({GridColumn(QStringLiteral("CONTACTO"), QStringLiteral("CONTACTO"), 160),
                        GridColumn(QStringLiteral("CELULAR"), QStringLiteral("CELULAR"), 170), casilla("ACT", "ACT")});
    tv_sms->setColumnDelegate(QStringLiteral("CELULAR"), TextDelegate::digits(12, tv_sms));
    ls->addWidget(nav_sms);
    ls->addWidget(tv_sms, 1);
    derecha->addWidget(gbSms, 1);
    cuerpo->addLayout(derecha, 5);
    lay->addLayout(cuerpo, 1);
    // The window cannot be resized, so the stretch factors share out a constant area and any added
    // control has to fit within 859 x 521.
    setFixedSize(859, 521);

    // Dat_base is dereferenced without a test, so it must exist before this dialog is constructed.
    SqlQuery *u = Dat_base->Q_usuario;
    FieldBinding::bind(u, QStringLiteral("NRO_SMS"), ed_nro_sms)->setReadOnly(true);
    FieldBinding::bind(u, QStringLiteral("NRO_SMS_CERCA"), ed_nro_sms_cerca)->setReadOnly(true);
    FieldBinding::bind(u, QStringLiteral("NRO_SMS_RESP"), ed_nro_sms_resp)->setReadOnly(true);
}

TFor_notificaciones_sms::~TFor_notificaciones_sms() = default;

// Makes an editable grid with its own model over the dataset. The model's parent is the dialog
// rather than the grid, so it lives until the dialog is destroyed.
GridView *TFor_notificaciones_sms::grilla(const char *nombre, DataSet *ds, QWidget *parent)
{
    auto *g = new GridView(parent);
    g->setObjectName(QString::fromLatin1(nombre));
    auto *modelo = new DataSetModel(ds, this);
    modelo->setEditable(true);
    // With automatic posting off, changing a cell does not by itself ask the model to save the
    // row; this is why each grid is paired with a navigator on the same dataset.
    modelo->setAutoPost(false);
    g->setModel(modelo);
    g->setEditable(true);
    g->setFollowsCursor(true);
    return g;
}

Navigator *TFor_notificaciones_sms::navegador(const char *nombre, DataSet *ds, QWidget *parent)
{
    auto *n = new Navigator(ds, parent);
    n->setObjectName(QString::fromLatin1(nombre));
    return n;
}

// Can be called again for another id. The register goes first, since sorting needs the opened
// lists.
void TFor_notificaciones_sms::inicializar(const QString &id)
{
    notificaciones->inicializar(id);
    // Contacts by name (the columns are known once the lists are open).
    tv_mail->sortBy(QStringLiteral("CONTACTO"));
    tv_sms->sortBy(QStringLiteral("CONTACTO"));
    // The WhatsApp choice is the user's right.
    const bool wa = NotificacionesSms::whatsapp_activo();
    // The right is captured by value, so a later change shows only after the next inicializar. The
    // row is ignored, which makes the rule cover the whole column: with wa false, ACT_WHATSAPP
    // gives true (read-only) while ACT_MAIL gives false; with wa true, every column gives false.
    tv_alertas->setReadOnlyRule([wa](int, const QString &campo) {
        return !wa && campo.compare(QLatin1String("ACT_WHATSAPP"), Qt::CaseInsensitive) == 0;
    });
}
