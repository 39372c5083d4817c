/*
 * Changes the password, loads and stores logos and group icons, centres the map on a device and
 * marks rows as visible. The functions keep no state of their own: they work on the shared
 * datasets of Dat_base and on the main window given by Launcher. Writes to the user, logo and icon
 * rows go through postear, which cancels a refused edit before the error goes on, so the shared
 * dataset is not left in edit mode.
 */
#include "Perfil.h"

#include "Da_base.h"
#include "Da_base_reglas.h"
#include "ReglasPerfil.h"
#include "base/Errors.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ui/Dialogs.h"
#include "ui/Launcher.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace Perfil {

namespace {

// Posts `ds`; a refused post leaves nothing half-done.
void postear(DataSet &ds)
{
    try {
        ds.post();
    } catch (...) {
        ds.cancel();
        throw;
    }
}

// The named format decides, not the content: a PNG renamed to .jpg and read as jpeg gives a null
// image, which callers must test for.
QImage leer_como(const QByteArray &bytes, const char *formato)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, formato);
    r.setDecideFormatFromContent(false);
    return r.read();
}

QByteArray leer_archivo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer el archivo ") + ruta, QStringLiteral("EFOpenError"));
    return f.readAll();
}

} // namespace

void cambiar_clave(const QString &anterior, const QString &nueva, const QString &repetida)
{
    DataSet &u = *Dat_base->Q_usuario;
    const QString rechazo =
        ReglasPerfil::verificar_cambio_clave(anterior, nueva, repetida, u.field(QStringLiteral("CLAVE")).asString());
    if (!rechazo.isEmpty())
        throw UserError(rechazo);
    u.edit();
    u.field(QStringLiteral("CLAVE")).setValue(nueva);
    postear(u);
}

// The file's own bytes are kept beside the decoded image, so the stored logo is not compressed a
// second time.
Logo leer_logo(const QString &ruta)
{
    Logo logo;
    logo.bytes = leer_archivo(ruta);
    logo.imagen = leer_como(logo.bytes, "jpeg");
    if (logo.imagen.isNull())
        throw Exception(QStringLiteral("La imagen no es un JPEG válido: ") + ruta, QStringLiteral("EJPEG"));
    return logo;
}

void guardar_logo(const QByteArray &bytes)
{
    SqlQuery &q = *Dat_base->Q_logo;
    // Closed first so that the new parameter takes effect at open, which then looks for the
    // signed-in user's row.
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value());
    q.open();
    if (q.isEmpty())
        throw Exception(QStringLiteral("El usuario no existe"), QStringLiteral("EDatabaseError"));
    q.edit();
    q.field(QStringLiteral("logo")).setValue(bytes);
    postear(q);
}

// A logo that is too large brings a warning and is still stored. A std::exception from any step,
// be it an unreadable file or a refused post, ends in the same message and a null image.
QImage subir_logo(const QString &ruta)
{
    try {
        const Logo logo = leer_logo(ruta);
        if (ReglasPerfil::logo_excede(logo.imagen.size()))
            Dialogs::warning(ReglasPerfil::aviso_tamano());
        guardar_logo(logo.bytes);
        return logo.imagen;
    } catch (const std::exception &) {
        Dialogs::error(ReglasPerfil::error_jpeg());
        return {};
    }
}

QImage icono_grupo(qint64 codigo)
{
    DataSet &g = *Dat_base->Q_iconogr;
    if (!g.active())
        return {};
    const QVariant icono = g.lookup(QStringLiteral("codigo"), codigo, QStringLiteral("icono"));
    // Null both for an unknown group and for a group without an icon.
    if (icono.isNull())
        return {};
    return leer_como(icono.toByteArray(), "png");
}

QByteArray leer_icono(const QString &ruta)
{
    const QImage imagen = leer_como(leer_archivo(ruta), "png");
    if (imagen.isNull())
        throw UserError(QStringLiteral("LA IMAGEN SELECCIONADA NO ES UN ARCHIVO PNG VALIDO"));
    if (!ReglasPerfil::icono_valido(imagen.size()))
        throw UserError(ReglasPerfil::aviso_tamano());
    // Encoded again from the decoded image, so the result is a PNG written here and not the file's
    // own bytes.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    imagen.save(&buf, "PNG");
    return png;
}

bool guardar_icono(qint64 codigo, const QByteArray &png)
{
    SqlQuery &g = *Dat_base->Q_iconogr;
    if (codigo <= 0)
        return false;
    // A group added after the query was opened may not be in it yet, so a failed search reloads
    // the list once before giving up.
    if (!g.active() || !g.locate(QStringLiteral("codigo"), codigo)) {
        if (g.active())
            g.close();
        g.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value());
        g.open();
        if (!g.locate(QStringLiteral("codigo"), codigo))
            return false;
    }
    g.edit();
    // No bytes means remove the icon: the field becomes null, and icono_grupo then returns a null
    // image.
    if (png.isEmpty())
        g.field(QStringLiteral("icono")).clear();
    else
        g.field(QStringLiteral("icono")).setValue(png);
    postear(g);
    return true;
}

namespace {

// The two public functions below end here; false means the map was not moved.
bool centrar(double lat, double lon, const QString &id, bool visualizar)
{
    MainWindowOps *m = Launcher::main();
    if (!m || !ReglasPerfil::centra_mapa(visualizar, m->modo_visualizar()))
        return false;
    m->centrar_mapa(lat, lon, ReglasPerfil::kZoomFiltro);
    m->seguir_dispositivo(id);
    return true;
}

} // namespace

bool centrar_en_fila(int fila)
{
    DataSet &d = *Dat_base->VT_dispositivos;
    // Rows count from 0: with 3 devices, 0 to 2 are accepted.
    if (!d.active() || fila < 0 || fila >= d.recordCount())
        return false;
    auto valor = [&](const char *campo) { return d.valueAt(fila, d.field(QString::fromLatin1(campo))); };
    return centrar(valor("U_LAT").toDouble(), valor("U_LON").toDouble(), valor("ID").toString(),
                   valor("VISUALIZAR").toBool());
}

bool centrar_en_dispositivo(const QString &id)
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active())
        return false;
    const QVariant v = d.lookup(QStringLiteral("ID"), id, QStringLiteral("U_LAT;U_LON;VISUALIZAR"));
    if (v.isNull())
        return false;
    // The values come in the order of the field names above: latitude, longitude, then VISUALIZAR.
    const QVariantList l = v.toList();
    return centrar(l.value(0).toDouble(), l.value(1).toDouble(), id, l.value(2).toBool());
}

void marcar_visibles(const QList<int> &codigos, bool visible)
{
    MemTable &r = *Dat_base->VT_registro;
    if (!r.active() || r.isEmpty() || codigos.isEmpty())
        return;
    r.disableControls();
    try {
        for (int codigo : codigos) {
            // Codes without a row are skipped: given 4, 9 and 12 with 9 missing, 4 and 12 are
            // marked.
            if (!r.locate(QStringLiteral("CODIGO"), codigo))
                continue;
            // The post recomputes the row's colour: a row whose waiting time ran out stays marked.
            const bool espera = r.field(QStringLiteral("ENCENDIDO")).asInteger() == ReglasBase::COLOR_NARANJA;
            r.edit();
            r.field(QStringLiteral("VISUALIZAR")).setValue(visible);
            try {
                Dat_base->postear_registro(espera);
            } catch (...) {
                // Only the failing row is undone; rows posted before it keep their new mark.
                r.cancel();
                throw;
            }
        }
    } catch (...) {
        r.enableControls();
        throw;
    }
    r.enableControls();
}

} // namespace Perfil
