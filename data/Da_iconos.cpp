/*
 * Turns the marker drawings into 32-pixel bitmaps and PNG files, and picks one for a device from
 * its status text and speed. The constructor fills the two image lists and starts leer_iconos as a
 * background task; m_listo, guarded by m_lock, tells when that has ended. The choices wait for it
 * in esperar_iconos before they touch the I_ bitmaps and L_ paths, which the task writes without a
 * lock. The bitmaps are handed out as pointers into this object, valid only as long as it lives.
 */
#include "Da_iconos.h"

#include "base/Errors.h"
#include "dTesviCore.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QTransform>

TDat_iconos *Dat_iconos = nullptr;

// Kept at global scope because Q_INIT_RESOURCE does not work inside a namespace.
static void initMarkerResources()
{
    Q_INIT_RESOURCE(marcadores);
}

namespace {

// p counts from 1; a status text shorter than p reads as not set.
bool posicion(const QString &estado, int p)
{
    return p >= 1 && p <= estado.size() && estado.at(p - 1) == QLatin1Char('1');
}

} // namespace

TDat_iconos::TDat_iconos(QObject *parent, const QString &carpetaBase) : QObject(parent), m_carpetaBase(carpetaBase)
{
    initMarkerResources();
    // Both lists must be complete before the task starts, since it reads them without a lock.
    for (const char *n : {"A25K", "A50K", "A75K", "A100K", "AE", "APE", "AA", "PA", "PB", "EVENTO"})
        IL_iconos32.add(QString::fromLatin1(n), QStringLiteral(":/marcadores/%1.svg").arg(QLatin1String(n)));
    for (const char *n : {"E_GPS", "E_ACC", "E_OFF", "E_BLQ", "E_OTR"})
        IL_estados.add(QString::fromLatin1(n), QStringLiteral(":/marcadores/%1.svg").arg(QLatin1String(n)));

    auto tarea = [this] {
        // The destructor runs even when leer_iconos throws, so waiting callers are released then
        // too. It notifies while holding the lock: otherwise ~TDat_iconos could see m_listo,
        // return and destroy m_cv before notify_all was called on it.
        struct Fin {
            TDat_iconos *m;
            ~Fin()
            {
                std::lock_guard guard(m->m_lock);
                m->m_listo = true;
                m->m_cv.notify_all();
            }
        } fin{this};
        leer_iconos();
    };
    if (TesviCore) {
        TesviCore->hilo(tarea);
    } else {
        QThreadPool::globalInstance()->start([tarea] {
            try {
                tarea();
            } catch (...) {
            }
        });
    }
}

TDat_iconos::~TDat_iconos()
{
    esperar_iconos();
}

void TDat_iconos::esperar_iconos()
{
    std::unique_lock guard(m_lock);
    // The predicate covers a task that ended before the wait began, as well as spurious wake-ups.
    // The task itself must not call this, as it would wait for its own end.
    m_cv.wait(guard, [this] { return m_listo; });
}

QString TDat_iconos::carpeta_iconos() const
{
    const QString base = m_carpetaBase.isEmpty() ? TTesviCore::RutaExe() : m_carpetaBase;
    return QDir(base).filePath(QStringLiteral("iconos"));
}

QImage TDat_iconos::icono_desde_lista(const ImageList &lista, const QString &nombre, int angulo, int tamano) const
{
    if (!lista.contains(nombre))
        return {};
    QImage img = lista.image(nombre, QSize(tamano, tamano));
    if (img.isNull() || angulo == 0)
        return img;
    // A square picture keeps its size when turned by a quarter or a half turn.
    QImage turned = img.transformed(QTransform().rotate(angulo), Qt::SmoothTransformation);
    // A 45 degree turn makes a 32-pixel picture about 45 pixels wide, so the middle 32 are cut
    // out, starting about 6 in. The angles used below are 0, 90 and 180.
    if (turned.size() != img.size()) {
        const QRect centre((turned.width() - tamano) / 2, (turned.height() - tamano) / 2, tamano, tamano);
        turned = turned.copy(centre);
    }
    return turned;
}

void TDat_iconos::guardar_icono(const QImage &bitmap, const QString &archivo)
{
    // A PNG already on disk is kept, so changed artwork reaches the folder only after the old file
    // is gone.
    if (bitmap.isNull() || QFileInfo::exists(archivo))
        return;
    if (!bitmap.save(archivo, "PNG"))
        throw Exception(QStringLiteral("No se puede escribir el archivo %1").arg(archivo), QStringLiteral("EFCreateError"));
}

void TDat_iconos::leer_iconos()
{
    const QString carpeta = carpeta_iconos();
    I_A = icono_desde_lista(IL_iconos32, QStringLiteral("AA"), 180, 32);
    I_100 = icono_desde_lista(IL_iconos32, QStringLiteral("A100K"), 180, 32);
    I_75 = icono_desde_lista(IL_iconos32, QStringLiteral("A75K"), 180, 32);
    I_50 = icono_desde_lista(IL_iconos32, QStringLiteral("A50K"), 180, 32);
    I_25 = icono_desde_lista(IL_iconos32, QStringLiteral("A25K"), 180, 32);
    I_E = icono_desde_lista(IL_iconos32, QStringLiteral("AE"), 180, 32);
    I_PE = icono_desde_lista(IL_iconos32, QStringLiteral("APE"), 180, 32);
    I_PA = icono_desde_lista(IL_iconos32, QStringLiteral("PA"), 90, 32);
    I_PB = icono_desde_lista(IL_iconos32, QStringLiteral("PB"), 90, 32);
    I_Evento = icono_desde_lista(IL_iconos32, QStringLiteral("EVENTO"), 90, 32);
    I_EGPS = icono_desde_lista(IL_estados, QStringLiteral("E_GPS"), 0, 32);
    I_EACC = icono_desde_lista(IL_estados, QStringLiteral("E_ACC"), 0, 32);
    I_EOFF = icono_desde_lista(IL_estados, QStringLiteral("E_OFF"), 0, 32);
    I_EBLQ = icono_desde_lista(IL_estados, QStringLiteral("E_BLQ"), 0, 32);
    I_EOTR = icono_desde_lista(IL_estados, QStringLiteral("E_OTR"), 0, 32);

    // The bitmaps are made before any disk work, so they are there for the map even if the folder
    // or a file cannot be written; the L_ paths not yet reached then stay empty.
    if (!QDir().mkpath(carpeta))
        throw Exception(QStringLiteral("No se puede crear la carpeta %1").arg(carpeta), QStringLiteral("EInOutError"));
    const QDir dir(carpeta);
    const struct {
        QImage *bitmap;
        QString *ruta;
        const char *archivo;
    } tabla[] = {
        {&I_A, &L_A, "I_A.png"},         {&I_100, &L_100, "I_100.png"}, {&I_75, &L_75, "I_75.png"},
        {&I_50, &L_50, "I_50.png"},      {&I_25, &L_25, "I_25.png"},    {&I_E, &L_E, "I_E.png"},
        {&I_PE, &L_PE, "I_PE.png"},      {&I_PA, &L_PA, "I_PA.png"},    {&I_PB, &L_PB, "I_PB.png"},
        {&I_Evento, &L_evento, "I_EVENTO.png"},
    };
    for (const auto &t : tabla) {
        *t.ruta = dir.filePath(QString::fromLatin1(t.archivo));
        guardar_icono(*t.bitmap, *t.ruta);
    }
}

// Returns a bitmap and points *ruta at the path that belongs to it. I_A wins over speed, but needs
// acc, exactly 12 characters and '0' as the fifth. After that the bands are tested from the top
// down: 80 gives I_75, 10 gives I_E, and 0 or less gives I_PE.
QImage *TDat_iconos::eleccion(const QString &estado, double velocidad, bool acc, QString **ruta)
{
    esperar_iconos();
    if (estado.size() == 12 && estado.at(4) == QLatin1Char('0') && acc) {
        *ruta = &L_A;
        return &I_A;
    }
    if (velocidad >= 100) {
        *ruta = &L_100;
        return &I_100;
    }
    if (velocidad >= 75) {
        *ruta = &L_75;
        return &I_75;
    }
    if (velocidad >= 50) {
        *ruta = &L_50;
        return &I_50;
    }
    if (velocidad >= 25) {
        *ruta = &L_25;
        return &I_25;
    }
    if (velocidad > 0) {
        *ruta = &L_E;
        return &I_E;
    }
    *ruta = &L_PE;
    return &I_PE;
}

QString TDat_iconos::asignar_icono_url(const QString &estado, const QDateTime &fecha, bool dormido, double velocidad, bool acc)
{
    Q_UNUSED(fecha);
    Q_UNUSED(dormido);
    QString *ruta = nullptr;
    I_ACTUAL = eleccion(estado, velocidad, acc, &ruta);
    return *ruta;
}

QImage *TDat_iconos::asignar_icono_vyq(const QString &estado, const QDateTime &fecha, bool dormido, double velocidad, bool acc)
{
    Q_UNUSED(fecha);
    Q_UNUSED(dormido);
    QString *ruta = nullptr;
    return eleccion(estado, velocidad, acc, &ruta);
}

QImage *TDat_iconos::asignar_icono_estado(const QString &estado, bool gps)
{
    esperar_iconos();
    if (gps)
        return &I_EGPS;
    // The order of the tests is the priority: "000010001000" has positions 5 and 9 set and gives
    // I_EBLQ, because 5 is looked at last.
    if (posicion(estado, 2) || posicion(estado, 7) || posicion(estado, 3))
        return &I_EOTR;
    if (posicion(estado, 9) || posicion(estado, 10) || posicion(estado, 11) || posicion(estado, 12))
        return &I_EBLQ;
    if (posicion(estado, 5))
        return &I_EACC;
    return &I_EOFF;
}
