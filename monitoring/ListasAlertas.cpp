/*
 * Supplies the colours, row texts and sound files behind the alert and event lists. The text
 * builders are pure functions that join their parts with line breaks and cut the result at
 * kTextoMax. The sound folder is the one shared state: setCarpetaSonidos may replace it,
 * carpeta_sonidos reads it, and both take the same lock. The other sound functions get the folder
 * as an argument, and instalar_sonidos has to run before the built-in sounds can be found on disk.
 */
#include "ListasAlertas.h"

#include "base/Convert.h"
#include "dTesviCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

// Stays outside any namespace because Q_INIT_RESOURCE does not work inside one.
static void initSonidos() { Q_INIT_RESOURCE(sonidos); }

namespace {

// Guards g_carpeta; take it for every read or write.
std::mutex g_lock;
QString g_carpeta;

// The initial load writes the standard date-time text (no time at midnight); live rows always
// carry the time.
QString fecha(const QDateTime &f) { return Convert::dateTimeToStr(f); }
QString fechaHora(const QDateTime &f) { return f.isValid() ? f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString(); }

const QString kSalto = QStringLiteral("\n");

} // namespace

namespace ListasAlertas {

// The match is exact and case-sensitive, so a name with an extra blank comes out white. The values
// put blue in the high byte: 0x0000FF is red and 0x00FFFF yellow.
int color_alerta(const QString &alerta)
{
    static const QStringList rojo = {QStringLiteral("BOTON SOS"), QStringLiteral("CORTE DE ENERGIA EXTERNA"),
                                     QStringLiteral("BATERIA"), QStringLiteral("ALARMA DE IMPACTO")};
    static const QStringList amarillo = {QStringLiteral("EXCESO DE VELOCIDAD"),
                                         QStringLiteral("CONTINUA EXCESO DE VELOCIDAD"),
                                         QStringLiteral("ALARMA DE PRESION"), QStringLiteral("PRESION NORMAL")};
    if (rojo.contains(alerta))
        return 0x0000FF;
    if (amarillo.contains(alerta))
        return 0x00FFFF;
    if (alerta == QLatin1String("SE APAGO MOTOR"))
        return 0x000000;
    if (alerta == QLatin1String("SE ENCENDIO MOTOR"))
        return 0x00FF00;
    if (alerta == QLatin1String("ENTRA A MODO DORMIDO"))
        return 0x808080;
    if (alerta == QLatin1String("SALE DE MODO DORMIDO"))
        return 0x008000;
    return 0xFFFFFF;
}

QString texto_alerta_inicial(const QString &alerta, const QString &descripcion, const QDateTime &f)
{
    return (alerta + kSalto + descripcion + kSalto + QStringLiteral("FECHA:") + fecha(f)).left(kTextoMax);
}

QString texto_evento_inicial(const QDateTime &f, const QString &alerta, const QString &descripcion,
                             const QString &placa)
{
    return (fecha(f) + kSalto + alerta + kSalto + descripcion + QLatin1Char(' ') + placa).left(kTextoMax);
}

// The date stands last and is the first part lost when the text is too long. "FECHA:", a
// 19-character date and two line breaks take 27 of the 100, which leaves 73 for alert and device.
QString texto_alerta(const QString &alerta, const QString &dispositivo, const QDateTime &f)
{
    return (alerta + kSalto + dispositivo + kSalto + QStringLiteral("FECHA:") + fechaHora(f)).left(kTextoMax);
}

// Here the date leads and survives the cut; the device name is what gets shortened. The geofence
// follows the alert without a separator, so it must bring its own.
QString texto_evento(const QDateTime &f, const QString &alerta, const QString &geocerca, const QString &dispositivo)
{
    return (fechaHora(f) + kSalto + alerta + geocerca + kSalto + dispositivo).left(kTextoMax);
}

QString titulo_alertas(int filas) { return QStringLiteral("ALERTAS(%1)").arg(filas); }

QString carpeta_sonidos()
{
    std::lock_guard guard(g_lock);
    // Setting an empty folder therefore returns to the one beside the executable.
    if (!g_carpeta.isEmpty())
        return g_carpeta;
    return QDir(TTesviCore::RutaExe()).filePath(QStringLiteral("sound"));
}

void setCarpetaSonidos(const QString &carpeta)
{
    std::lock_guard guard(g_lock);
    g_carpeta = carpeta;
}

void instalar_sonidos(const QString &carpeta)
{
    // Registers the embedded files first, since the listing of ":/sound" below depends on them.
    initSonidos();
    if (!QDir().mkpath(carpeta))
        return;
    const QDir origen(QStringLiteral(":/sound"));
    for (const QString &nombre : origen.entryList(QDir::Files)) {
        const QString destino = QDir(carpeta).filePath(nombre);
        // Keeps a sound that the user has replaced under the same name.
        if (QFileInfo::exists(destino))
            continue;
        // A file copied out of Qt resources is read-only, so the owner's write permission is given
        // back here.
        if (QFile::copy(origen.filePath(nombre), destino))
            QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther);
    }
}

// QDir::filePath returns an absolute path unchanged, ignoring the folder, so names with separators
// are refused before it is called. The result is only a path; whether the file exists is left to
// the caller.
QString archivo_sonido(const QString &carpeta, const QString &nombre)
{
    // A sound is a name inside the folder, never a path.
    if (nombre.trimmed().isEmpty() || nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\'))
        || nombre.contains(QChar(0)))
        return {};
    return QDir(carpeta).filePath(nombre + QStringLiteral(".WAV"));
}

QString archivo_sos(const QString &carpeta) { return QDir(carpeta).filePath(QStringLiteral("SOS.wav")); }

} // namespace ListasAlertas
