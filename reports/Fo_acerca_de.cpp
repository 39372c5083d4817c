/*
 * Shows a fixed-size dialog with a picture scaled to fit and two text labels laid over its top
 * left corner. The constructor loads the picture once, and ajustar_imagen redraws it from that
 * copy at the current size.
 */
#include "Fo_acerca_de.h"

#include "base/Settings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

TFor_acerca_de *For_acerca_de = nullptr;

TFor_acerca_de::TFor_acerca_de(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_acerca_de"));
    setWindowTitle(QStringLiteral("Acerca de"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(520, 360);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x00, 0x53, 0x83));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    im_producto = new QLabel(this);
    im_producto->setObjectName(QStringLiteral("im_producto"));
    im_producto->setAlignment(Qt::AlignCenter);
    im_producto->setGeometry(rect());
    m_imagen = new QPixmap(Settings::text(QStringLiteral("acerca_de/imagen")));
    // Created after im_producto, so it is stacked above the picture; the other order would hide
    // the texts.
    auto *textos = new QWidget(this);
    auto *col = new QVBoxLayout(textos);
    col->setContentsMargins(12, 12, 12, 12);
    lb_web = new QLabel(Settings::text(QStringLiteral("acerca_de/web")), textos);
    lb_web->setObjectName(QStringLiteral("lb_web"));
    lb_correo = new QLabel(Settings::text(QStringLiteral("acerca_de/correo")), textos);
    lb_correo->setObjectName(QStringLiteral("lb_correo"));
    col->addWidget(lb_web);
    col->addWidget(lb_correo);
    textos->adjustSize();
    textos->move(0, 0);
    ajustar_imagen();
    // Subtracting half the window from the screen's centre gives the top left corner: centre (959,
    // 519) minus (259, 179) puts it at (700, 340).
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TFor_acerca_de::~TFor_acerca_de()
{
    // QPixmap is not a QObject, so no parent frees it.
    delete m_imagen;
    if (For_acerca_de == this)
        For_acerca_de = nullptr;
}

void TFor_acerca_de::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ajustar_imagen();
}

void TFor_acerca_de::ajustar_imagen()
{
    if (!im_producto)
        return;
    im_producto->setGeometry(rect());
    // Scales from the untouched original, so repeated resizes lose no quality. A 1040x360 picture
    // becomes 520x180.
    if (m_imagen && !m_imagen->isNull())
        im_producto->setPixmap(m_imagen->scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
