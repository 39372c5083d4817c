/*
 * Shows one device's photo and replaces it from a picture file. inicializar opens the shared query
 * Q_foto_dispositivo for the id and leaves it open: mostrar_foto draws from its row, and
 * bt_seleccionarClick writes to that row or adds one, then draws again. Closing the dialog
 * refreshes Q_dispositivo_foto if it is open.
 */
#include "Fo_fotoDispositivo.h"

#include "Da_base.h"
#include "ReglasMapas.h"
#include "base/Errors.h"
#include "dataset/SqlQuery.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TFor_fotoDispositivo *For_fotoDispositivo = nullptr;

TFor_fotoDispositivo::TFor_fotoDispositivo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_fotoDispositivo"));
    setWindowTitle(QStringLiteral("FOTO DISPOSITIVO"));
    resize(460, 420);
    auto *lay = new QVBoxLayout(this);
    img_foto = new QLabel(this);
    img_foto->setObjectName(QStringLiteral("img_foto"));
    img_foto->setAlignment(Qt::AlignCenter);
    img_foto->setMinimumSize(320, 280);
    img_foto->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lay->addWidget(img_foto, 1);
    bt_seleccionar = new QPushButton(QStringLiteral("SELECCIONAR FOTO"), this);
    bt_seleccionar->setObjectName(QStringLiteral("bt_seleccionar"));
    bt_seleccionar->setAutoDefault(false);
    lay->addWidget(bt_seleccionar, 0, Qt::AlignHCenter);

    Guard::connect(bt_seleccionar, &QPushButton::clicked, this, [this] { bt_seleccionarClick(); });
}

void TFor_fotoDispositivo::inicializar(const QString &id_dispositivo)
{
    id = id_dispositivo;
    SqlQuery &q = *Dat_base->Q_foto_dispositivo;
    q.close();
    q.param(QStringLiteral("id")).setValue(id);
    q.open();
    mostrar_foto();
}

void TFor_fotoDispositivo::mostrar_foto()
{
    DataSet &q = *Dat_base->Q_foto_dispositivo;
    QPixmap foto;
    if (q.active() && !q.isEmpty())
        foto.loadFromData(q.field(QStringLiteral("FOTO")).asBytes());
    // No row, an empty FOTO and bytes Qt cannot decode all end here as a null pixmap, and clearing
    // the label removes the previous device's picture.
    if (foto.isNull()) {
        img_foto->clear();
        return;
    }
    // The picture is fitted to the label's present size: in a 320 x 280 label a 1600 x 1200 photo
    // becomes 320 x 240.
    img_foto->setPixmap(foto.scaled(img_foto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFor_fotoDispositivo::bt_seleccionarClick()
{
    const QString archivo = FileDialogs::openPicture(QStringLiteral("SELECCIONAR FOTO"));
    if (archivo.isEmpty())
        return;
    // The size checked is that of the bytes read, so a file that changes meanwhile is not stored
    // beyond the limit.
    QByteArray bytes;
    QFile f(archivo);
    // One byte past the limit is enough to recognise an oversized file without loading it whole:
    // with 500 000 allowed, a 3 MB file gives 500 001 bytes. A file that does not open gives 0
    // bytes and goes through the same check.
    if (f.open(QIODevice::ReadOnly))
        bytes = f.read(ReglasMapas::kFotoMaxima + 1);
    if (!ReglasMapas::tamano_foto_valido(bytes.size()))
        throw UserError(ReglasMapas::mensaje_tamano_foto());

    SqlQuery &q = *Dat_base->Q_foto_dispositivo;
    if (!q.active()) {
        q.param(QStringLiteral("id")).setValue(id);
        q.open();
    }
    // A device without a photo row gets a new one, which needs its ID set as well.
    if (!q.isEmpty()) {
        q.edit();
    } else {
        q.append();
        q.field(QStringLiteral("ID")).setValue(id);
    }
    try {
        q.field(QStringLiteral("FOTO")).setValue(bytes);
        q.post();
    } catch (...) {
        // The row may be in edit or insert state, depending on the branch above, so anything but
        // Browse is cancelled.
        if (q.state() != DataSetState::Browse)
            q.cancel();
        throw;
    }
    mostrar_foto();
}

void TFor_fotoDispositivo::done(int r)
{
    // The result is not looked at, so a failed refresh does not keep the dialog open.
    Guard::run([] {
        SqlQuery &fotos = *Dat_base->Q_dispositivo_foto;
        if (fotos.active())
            fotos.refresh();
    });
    QDialog::done(r);
}
