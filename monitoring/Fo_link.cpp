/*
 * Generates a follow link for one device, valid until a chosen moment, and copies or opens it.
 * dispositivo has to be set before the dialog is shown, since showEvent puts it in the heading,
 * and codigo before a link is generated. bt_generarClick leaves the link in te_link, and the copy
 * and open buttons both fetch it from there through enlace, which refuses an empty box.
 */
#include "Fo_link.h"

#include "ReglasMapas.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "ui/Desktop.h"
#include "ui/Guard.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

TFor_link *For_link = nullptr;

TFor_link::TFor_link(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_link"));
    setWindowTitle(QStringLiteral("GENERADOR DE LINK DE SEGUIMIENTO"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    auto *lay = new QVBoxLayout(this);
    lb_dispositivo = new QLabel(this);
    lb_dispositivo->setObjectName(QStringLiteral("lb_dispositivo"));
    QFont f = lb_dispositivo->font();
    f.setBold(true);
    lb_dispositivo->setFont(f);
    lay->addWidget(lb_dispositivo);

    // The editors get no date here; showEvent sets de_hasta on each new showing.
    auto fecha = [&](const char *nombre) {
        auto *e = new QDateTimeEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        e->setCalendarPopup(true);
        return e;
    };
    // Kept from the layout, hidden; it takes no part in the link.
    de_desde = fecha("de_desde");
    // It belongs to the dialog but to no layout, so if visible it would lie over the other
    // controls in the corner.
    de_desde->setVisible(false);
    auto *hasta = new QHBoxLayout;
    hasta->addWidget(new QLabel(QStringLiteral("VALIDO HASTA: "), this));
    de_hasta = fecha("de_hasta");
    hasta->addWidget(de_hasta, 1);
    lay->addLayout(hasta);

    auto *botones = new QHBoxLayout;
    // The buttons are not auto-default, so Enter in the date editor does not press one.
    auto boton = [&](const char *nombre, const char *texto) {
        auto *b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        botones->addWidget(b);
        return b;
    };
    bt_generar = boton("bt_generar", "GENERAR");
    bt_copiar = boton("bt_copiar", "COPIAR");
    bt_abrir = boton("bt_abrir", "ABRIR URL");
    lay->addLayout(botones);
    te_link = new QLineEdit(this);
    te_link->setObjectName(QStringLiteral("te_link"));
    // Read-only, so what enlace returns is the text bt_generarClick has put there.
    te_link->setReadOnly(true);
    lay->addWidget(te_link);
    setFixedSize(560, 160);

    Guard::connect(bt_generar, &QPushButton::clicked, this, [this] { bt_generarClick(); });
    Guard::connect(bt_copiar, &QPushButton::clicked, this, [this] { bt_copiarClick(); });
    Guard::connect(bt_abrir, &QPushButton::clicked, this, [this] { bt_abrirClick(); });
}

void TFor_link::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window must not reset the expiry the user chose or erase the link.
    if (event->spontaneous())
        return;
    lb_dispositivo->setText(dispositivo);
    // The proposed expiry is the end of the current day: opened at 10:20, the link would be valid
    // until 23:59:59.
    de_hasta->setDateTime(QDateTime(Clock::now().date(), QTime(23, 59, 59)));
    // The dialog can be shown again for another device, and the link of the previous one must not
    // be copied under the new heading.
    te_link->clear();
}

void TFor_link::bt_generarClick()
{
    const QString base = ReglasMapas::base_link();
    if (base.isEmpty())
        throw UserError(QStringLiteral("NO ESTA CONFIGURADA LA DIRECCION DE LOS LINKS DE SEGUIMIENTO"));
    // The expiry is fixed at this moment. Moving de_hasta afterwards leaves the shown link as it
    // was until GENERAR is pressed again.
    const qint64 exp = ReglasMapas::exp_link(de_hasta->dateTime());
    te_link->setText(base + ReglasMapas::token_link(codigo, sx, exp));
}

// Returns the generated link without surrounding spaces, or throws when there is none yet.
QString TFor_link::enlace() const
{
    const QString texto = te_link->text().trimmed();
    if (texto.isEmpty())
        throw UserError(QStringLiteral("DEBE GENERAR UN ENLACE"));
    return texto;
}

// enlace is evaluated first, so when it throws the clipboard keeps its content.
void TFor_link::bt_copiarClick() { Desktop::setClipboardText(enlace()); }

// As with copying, nothing is opened when there is no link.
void TFor_link::bt_abrirClick() { Desktop::openUrl(QUrl(enlace())); }
