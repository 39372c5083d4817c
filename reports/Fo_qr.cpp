/*
 * Fills a fixed-size dialog with one centred picture: each new image replaces the last, and the
 * destructor clears the global pointer only if it still refers to this window.
 */
#include "Fo_qr.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

Tfor_qr *for_qr = nullptr;

Tfor_qr::Tfor_qr(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("for_qr"));
    setWindowTitle(QStringLiteral("QR"));
    setFixedSize(388, 280);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // Unscaled, a picture keeps its own pixel size.
    Image1->setScaledContents(false);
    v->addWidget(Image1);
}

Tfor_qr::~Tfor_qr()
{
    if (for_qr == this)
        for_qr = nullptr;
}

void Tfor_qr::imagenQR(const QImage &QR)
{
    Image1->setPixmap(QPixmap::fromImage(QR.copy()));
}
