/*
 * Lets the user choose a picture file, hands it to Perfil::subir_logo and shows the image that
 * comes back. The full-size image is kept in m_imagen, so each resize scales from it and not from
 * an already shrunken copy.
 */
#include "Fo_logo.h"

#include "Perfil.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFor_logo *For_logo = nullptr;

TFor_logo::TFor_logo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_logo"));
    setWindowTitle(QStringLiteral("CAMBIAR LOGO"));
    resize(420, 260);
    auto *raiz = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(240, 120);
    // Ignored lets the layout size the label freely; otherwise the pixmap's own size would keep
    // the window from being made smaller.
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    raiz->addWidget(Image1, 1);
    Button1 = new QPushButton(QStringLiteral("SUBIR IMAGEN"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    raiz->addWidget(Button1);
    Guard::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFor_logo::Button1Click()
{
    const QString ruta = FileDialogs::openPicture(QStringLiteral("SUBIR IMAGEN"));
    if (ruta.isEmpty())
        return;
    const QImage imagen = Perfil::subir_logo(ruta);
    // A null image means the upload failed and was already reported, so the logo shown before
    // stays.
    if (imagen.isNull())
        return;
    m_imagen = imagen;
    mostrar();
}

void TFor_logo::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    mostrar();
}

void TFor_logo::mostrar()
{
    if (m_imagen.isNull()) {
        Image1->clear();
        return;
    }
    // Shrunk to fit, never enlarged.
    const bool cabe = m_imagen.width() <= Image1->width() && m_imagen.height() <= Image1->height();
    // An 800 x 400 logo in a 400 x 300 label becomes 400 x 200.
    Image1->setPixmap(QPixmap::fromImage(
        cabe ? m_imagen : m_imagen.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
