/*
 * Copies a user's group pictures from the database to PNG files and serves them from memory.
 * cargar_iconos_personalizados fetches the rows through leer_grupos and rewrites the files; icono
 * then finds a file by user and group and sets I_ACTUAL and L_A. Two stores save work: m_cache
 * keeps decoded images by path and is checked against file time and size, while m_vistos keeps
 * disk look-ups during an open Lote. Code that writes or deletes an icon file has to drop its
 * entries from both.
 */
#include "Da_iconosPersonalizados.h"

#include "Da_conexion.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/SqlQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TDat_iconosPersonalizados *Dat_iconosPersonalizados = nullptr;

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

void log(const QString &texto)
{
    if (TesviCore)
        TesviCore->registrar_log(texto, QStringLiteral("Dat_iconosPersonalizados"));
}

} // namespace

TDat_iconosPersonalizados::TDat_iconosPersonalizados(QObject *parent, const QString &carpetaBase)
    : QObject(parent), m_carpetaBase(carpetaBase)
{
    Q_iconogr = new SqlQuery(nullptr, QStringLiteral("Q_iconogr"), this);
    Q_iconogr->setSql(QStringLiteral("select codigo, icono, grupo from grupos where usuario = :usuario"));
    leer_grupos = [this](int usuario) { return consultar(usuario); };
}

QList<TGrupoIcono> TDat_iconosPersonalizados::consultar(int usuario)
{
    if (!Q_iconogr->connection() && Dat_conexion)
        Q_iconogr->setConnection(Dat_conexion->DI_zavuzuzir);
    Q_iconogr->close();
    Q_iconogr->param(QStringLiteral("usuario")).setValue(qint32(usuario));
    Q_iconogr->open();
    QList<TGrupoIcono> filas;
    for (Q_iconogr->first(); !Q_iconogr->eof(); Q_iconogr->next()) {
        TGrupoIcono f;
        f.codigo = Q_iconogr->field(QStringLiteral("codigo")).asInteger();
        f.icono = Q_iconogr->field(QStringLiteral("icono")).asBytes();
        f.grupo = Q_iconogr->field(QStringLiteral("grupo")).asString();
        filas << f;
    }
    return filas;
}

QString TDat_iconosPersonalizados::carpeta() const
{
    const QString base = m_carpetaBase.isEmpty() ? TTesviCore::RutaExe() : m_carpetaBase;
    return QDir(QDir(base).filePath(QStringLiteral("iconos"))).filePath(QStringLiteral("personalizados"));
}

// User 7 with group "A/B" gives "7_A%2FB.png". The percent sign is escaped too, so a group really
// called "A%2FB" becomes "7_A%252FB.png" and stays apart.
QString TDat_iconosPersonalizados::nombre_archivo(int cod_usuario, const QString &grupo)
{
    QString nombre = QString::number(cod_usuario) + QLatin1Char('_');
    for (QChar c : grupo) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QLatin1Char('%'))
            nombre += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            nombre += c;
    }
    return nombre + QStringLiteral(".png");
}

QString TDat_iconosPersonalizados::archivo_icono(int cod_usuario, const QString &grupo) const
{
    // The name starts with the user code and holds no separator, so it stays in the folder.
    return QDir(carpeta()).filePath(nombre_archivo(cod_usuario, grupo));
}

void TDat_iconosPersonalizados::cargar_iconos_personalizados(int cod_usuario)
{
    m_vistos.clear();
    // The rows are read before any file is touched, so a failed query leaves the icons on disk as
    // they were.
    const QList<TGrupoIcono> filas = leer_grupos ? leer_grupos(cod_usuario) : QList<TGrupoIcono>();
    const QString dir = carpeta();
    if (!QDir().mkpath(dir))
        throw Exception(QStringLiteral("No se puede crear la carpeta %1").arg(dir), QStringLiteral("EInOutError"));
    for (const TGrupoIcono &fila : filas) {
        if (fila.icono.isEmpty())
            continue;
        const QString archivo = archivo_icono(cod_usuario, fila.grupo);
        // Dropped explicitly, because a rewritten file with the same size and time stamp would
        // pass the check in icono.
        m_cache.remove(archivo);
        // The old file goes before the new picture is tested, so a group with a bad picture ends
        // up without an icon, not with an outdated one.
        if (QFileInfo::exists(archivo) && !QFile::remove(archivo))
            throw Exception(QStringLiteral("No se puede borrar el archivo %1").arg(archivo), QStringLiteral("EFCreateError"));
        QImage img;
        // The signature is tested first, so a blob of another image type never reaches the
        // decoder.
        if (!fila.icono.startsWith(kPngSignature) || !img.loadFromData(fila.icono, "PNG")) {
            // A bad picture must not stop the other groups (nor the device list after them).
            log(QStringLiteral("Icono del grupo %1 (codigo %2) no es una imagen PNG; se omite")
                    .arg(fila.grupo)
                    .arg(fila.codigo));
            continue;
        }
        if (!img.save(archivo, "PNG"))
            throw Exception(QStringLiteral("No se puede escribir el archivo %1").arg(archivo), QStringLiteral("EFCreateError"));
    }
}

// Asks the disk on every call; a missing file keeps size -1 and an invalid time.
TDat_iconosPersonalizados::Visto TDat_iconosPersonalizados::mirar(int cod_usuario, const QString &grupo) const
{
    Visto v;
    v.archivo = archivo_icono(cod_usuario, grupo);
    const QFileInfo info(v.archivo);
    v.existe = info.exists();
    if (v.existe) {
        v.modified = info.lastModified();
        v.size = info.size();
    }
    return v;
}

bool TDat_iconosPersonalizados::icono(int cod_usuario, const QString &grupo)
{
    Visto v;
    // In a batch the first look at a user and group is stored, even when the file is missing, and
    // later calls reuse it. A file changed from outside therefore goes unnoticed until the last
    // Lote closes.
    if (m_lotes > 0) {
        const QPair<int, QString> clave(cod_usuario, grupo);
        auto seen = m_vistos.constFind(clave);
        if (seen == m_vistos.constEnd())
            seen = m_vistos.insert(clave, mirar(cod_usuario, grupo));
        v = *seen;
    } else {
        v = mirar(cod_usuario, grupo);
    }
    const QString &archivo = v.archivo;
    if (!v.existe) {
        m_cache.remove(archivo);
        return false;
    }
    auto it = m_cache.find(archivo);
    // A different time or size means the file was replaced, so it is decoded again.
    if (it == m_cache.end() || it->modified != v.modified || it->size != v.size) {
        Cached c;
        c.image = QImage(archivo, "PNG");
        c.modified = v.modified;
        c.size = v.size;
        it = m_cache.insert(archivo, c);
    }
    I_ACTUAL = it->image;
    L_A = archivo;
    return true;
}

bool TDat_iconosPersonalizados::eliminarIcono(int cod_usuario, const QString &grupo)
{
    const QString archivo = archivo_icono(cod_usuario, grupo);
    m_cache.remove(archivo);
    // All look-ups are forgotten, so an open batch asks the disk again on its next call.
    m_vistos.clear();
    if (!QFileInfo::exists(archivo))
        return false;
    // A file that cannot be removed gives False too, the same answer as no file.
    return QFile::remove(archivo);
}
