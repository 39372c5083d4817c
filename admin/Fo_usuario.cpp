/*
 * Shows the signed-in user's name and description from Dat_base->Q_usuario and changes the
 * password through Perfil::cambiar_clave. Each time the window is shown it empties the password
 * boxes and, if the query is open, reloads the user row. The reload matters to the change itself,
 * because the old password typed is checked against the CLAVE of that same row.
 */
#include "Fo_usuario.h"

#include "Da_base.h"
#include "Fo_logo.h"
#include "Perfil.h"
#include "ReglasPerfil.h"
#include "dataset/SqlQuery.h"
#include "ui/Dialogs.h"
#include "ui/FieldBinding.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFor_usuario *For_usuario = nullptr;

namespace {

// A masked box that takes at most 60 characters; Qt cuts longer input.
QLineEdit *clave(const char *nombre, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(60);
    return e;
}

} // namespace

TFor_usuario::TFor_usuario(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_usuario"));
    setWindowTitle(QStringLiteral("PERFIL DE USUARIO"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto *raiz = new QVBoxLayout(this);

    gb_datos = new QGroupBox(QStringLiteral("DATOS DEL USUARIO"), this);
    auto *datos = new QFormLayout(gb_datos);
    te_usuario = new QLineEdit(gb_datos);
    te_usuario->setObjectName(QStringLiteral("te_usuario"));
    te_descripcion = new QLineEdit(gb_datos);
    te_descripcion->setObjectName(QStringLiteral("te_descripcion"));
    te_usuario->setMinimumWidth(300);
    datos->addRow(QStringLiteral("NOMBRE DE USUARIO:"), te_usuario);
    datos->addRow(QStringLiteral("DESCRIPCION:"), te_descripcion);
    for (auto [campo, edit] : {std::pair{"USUARIO", te_usuario}, std::pair{"DESCRIPCION", te_descripcion}}) {
        edit->setReadOnly(true);
        // The binding is made read-only as well as the box, so nothing flows back from these two
        // boxes into the row that the password change edits.
        FieldBinding::bind(Dat_base->Q_usuario, QString::fromLatin1(campo), edit)->setReadOnly(true);
    }
    cxButton3 = new QPushButton(QStringLiteral("CAMBIAR LOGO"), gb_datos);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    cxButton3->setVisible(false);
    datos->addRow(cxButton3);
    raiz->addWidget(gb_datos);

    gb_clave = new QGroupBox(QStringLiteral("CAMBIO DE CLAVE"), this);
    auto *claves = new QFormLayout(gb_clave);
    te_clave_anterior = clave("te_clave_anterior", gb_clave);
    te_clave_nueva = clave("te_clave_nueva", gb_clave);
    te_clave_repetir = clave("te_clave_repetir", gb_clave);
    claves->addRow(QStringLiteral("CLAVE ANTERIOR:"), te_clave_anterior);
    claves->addRow(QStringLiteral("NUEVA CLAVE:"), te_clave_nueva);
    claves->addRow(QStringLiteral("REINGRESAR CLAVE:"), te_clave_repetir);
    cxButton1 = new QPushButton(QStringLiteral("CAMBIAR CLAVE"), gb_clave);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    claves->addRow(cxButton1);
    raiz->addWidget(gb_clave);
    // The window takes the size the layout asks for and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
}

void TFor_usuario::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt does not support exceptions that leave an event handler, so a failed reload has to be
    // caught here by Guard::run.
    Guard::run([this] { FormShow(); });
}

void TFor_usuario::FormShow()
{
    for (QLineEdit *e : {te_clave_anterior, te_clave_nueva, te_clave_repetir})
        e->clear();
    // A closed query is left closed, since there is no row to reload.
    if (Dat_base->Q_usuario->active())
        Dat_base->Q_usuario->refresh();
}

void TFor_usuario::cxButton1Click()
{
    // Throws when the change is rejected or the save fails. The lines below are then skipped, so
    // the window stays open with what was typed and no success message appears.
    Perfil::cambiar_clave(te_clave_anterior->text(), te_clave_nueva->text(), te_clave_repetir->text());
    for (QLineEdit *e : {te_clave_anterior, te_clave_nueva, te_clave_repetir})
        e->clear();
    Dialogs::information(ReglasPerfil::clave_registrada());
    close();
}

void TFor_usuario::cxButton3Click()
{
    Launcher::window(For_logo)->exec();
}
