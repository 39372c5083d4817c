/*
 * Small dialog that ties a sound file to an alert. inicializar stores the alert's key, and the
 * button's click asks for a file and passes both to Dat_base.
 */
#include "Fo_sonidosAlerta.h"

#include "Da_base.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFor_sonidosAlerta *For_sonidosAlerta = nullptr;

TFor_sonidosAlerta::TFor_sonidosAlerta(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_sonidosAlerta"));
    setWindowTitle(QStringLiteral("Seleccionar sonido"));
    resize(353, 95);
    auto *columna = new QVBoxLayout(this);
    lb_titulo = new QLabel(QStringLiteral("ELEGIR SONIDO PARA LA A LERTA ESPECIFICADA"), this);
    lb_titulo->setObjectName(QStringLiteral("lb_titulo"));
    lb_titulo->setAlignment(Qt::AlignCenter);
    columna->addWidget(lb_titulo);
    bt_elegir = new QPushButton(QStringLiteral("ELEGIR SONIDO"), this);
    bt_elegir->setObjectName(QStringLiteral("bt_elegir"));
    columna->addWidget(bt_elegir);
    Guard::connect(bt_elegir, &QPushButton::clicked, this, [this] { bt_elegirClick(); });
}

// Must run before the click, which uses whatever key is held at that moment; until then it is an
// empty string.
void TFor_sonidosAlerta::inicializar(const QString &alerta) { alerta_sonido = alerta; }

void TFor_sonidosAlerta::bt_elegirClick()
{
    FileDialogs::OpenRequest r;
    r.title = QStringLiteral("Seleccionar sonido");
    const QString ruta = FileDialogs::openFileName(r);
    // An empty path means no file was chosen, and nothing is stored. The absolute form keeps the
    // stored path independent of the working directory.
    if (!ruta.isEmpty())
        Dat_base->agregarSonidoAlerta(alerta_sonido, QFileInfo(ruta).absoluteFilePath());
}
