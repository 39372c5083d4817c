/*
 * Turns the bytes of an import file into lines and the lines into posted rows, deletes one owner's
 * rows and lists the devices near a point. lineas_archivo produces the list that importar takes;
 * importar reads one line at a time with leer_linea and posts its row before reading the next. The
 * functions keep no state between calls: what they change lives in the data sets handed in.
 * dispositivos_cercanos also needs the global Rastreo for its distances.
 */
#include "ReglasPuntosInteres.h"

#include "base/Convert.h"
#include "base/Errors.h"
#include "dRastreo.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"

#include <QStringDecoder>
#include <cmath>

namespace {

// Blanks and control characters off both ends.
QString recortar(const QString &s)
{
    qsizetype i = 0, j = s.size();
    while (i < j && s.at(i).unicode() <= 0x20)
        ++i;
    while (j > i && s.at(j - 1).unicode() <= 0x20)
        --j;
    return s.mid(i, j - i);
}

QString decodificar(const QByteArray &b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    if (b.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d(b.mid(2));
    }
    if (b.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d(b.mid(2));
    }
    // Stateless makes a sequence cut off at the end of the bytes an error instead of pending
    // input, so such a file also falls through to Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder does its work when the result becomes a QString, so the text has to be stored
    // before hasError is asked.
    const QString texto = utf8(b);
    if (!utf8.hasError())
        return texto;
    return ReglasPuntosInteres::desde_windows1252(b);
}

} // namespace

QString ReglasPuntosInteres::desde_windows1252(const QByteArray &bytes)
{
    // 0x80..0x9F; the five codes Windows-1252 leaves unassigned read as the control of the same code.
    static const char16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Outside that block the codes match Unicode: 0xE9 stays U+00E9, while 0x80 takes k80[0],
        // U+20AC.
        out.append(u >= 0x80 && u <= 0x9F ? QChar(k80[u - 0x80]) : QChar(u));
    }
    return out;
}

QStringList ReglasPuntosInteres::lineas_archivo(const QByteArray &contenido)
{
    const QString texto = decodificar(contenido);
    QStringList lineas;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lineas << texto.mid(inicio, i - inicio);
        // The LF of a CR LF pair is stepped over here, or it would count as a second break and add
        // an empty line. Blank lines in the middle of the text are kept.
        if (c == QLatin1Char('\r') && i + 1 < n && texto.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    if (inicio < n)
        lineas << texto.mid(inicio);
    return lineas;
}

ReglasPuntosInteres::Linea ReglasPuntosInteres::leer_linea(const QString &linea)
{
    Linea r;
    // Each field is cut off the front of s, so a failure message shows only what s holds by then:
    // "4.5;-74.1" fails with "-74.1", and "95;10;Casa" with "Casa".
    QString s = recortar(linea);
    qsizetype p = s.indexOf(QLatin1Char(';'));
    if (p < 0) {
        r.mensaje = kFormatoNoValido + s;
        return r;
    }
    const QString textoLat = recortar(s.left(p));
    s = s.mid(p + 1);
    p = s.indexOf(QLatin1Char(';'));
    if (p < 0) {
        r.mensaje = kFormatoNoValido + s;
        return r;
    }
    const QString textoLon = recortar(s.left(p));
    s = s.mid(p + 1);
    double lat = 0, lon = 0;
    // isfinite also catches a NaN, for which all four range tests would be false. The limits
    // themselves pass.
    if (!Convert::tryStrToFloat(textoLat, lat) || !Convert::tryStrToFloat(textoLon, lon) || !std::isfinite(lat)
        || !std::isfinite(lon) || lat < -90 || lat > 90 || lon < -180 || lon > 180) {
        r.mensaje = kFormatoNoValido + s;
        return r;
    }
    r.valida = true;
    r.lat = lat;
    r.lon = lon;
    r.descripcion = recortar(s).left(kDescripcionMax);
    return r;
}

ReglasPuntosInteres::Importacion ReglasPuntosInteres::importar(DataSet &puntos, const QStringList &lineas,
                                                                const QVariant &usuario,
                                                                const std::function<void(int)> &avance)
{
    if (puntos.state() == DataSetState::Edit || puntos.state() == DataSetState::Insert)
        throw UserError(kImportarEnEdicion);
    Importacion r;
    for (const QString &texto : lineas) {
        const Linea l = leer_linea(texto);
        // The line is judged before append(), so a bad one, blank lines included, ends the import
        // with no row left open; importados then tells how many rows stay.
        if (!l.valida) {
            r.mensaje = l.mensaje;
            return r;
        }
        puntos.append();
        try {
            puntos.field(QStringLiteral("usuario")).setValue(usuario);
            puntos.field(QStringLiteral("lat")).setValue(l.lat);
            puntos.field(QStringLiteral("lon")).setValue(l.lon);
            puntos.field(QStringLiteral("descripcion")).setValue(l.descripcion);
            puntos.post();
        } catch (...) {
            // Drops the half-filled row, so that puntos is not left in insert state, which would
            // make the next import refuse to start.
            puntos.cancel();
            throw;
        }
        ++r.importados;
        if (avance)
            avance(r.importados);
    }
    return r;
}

int ReglasPuntosInteres::eliminar_todos(DataSet &puntos, qint64 usuario)
{
    int borrados = 0;
    puntos.disableControls();
    try {
        Field &dueno = puntos.field(QStringLiteral("usuario"));
        puntos.first();
        while (!puntos.isEmpty() && !puntos.eof()) {
            // The loop counts on remove() leaving the cursor on the row after the deleted one; a
            // next() here would skip that row. With owners 7, 7, 3 and usuario 7, two passes
            // delete and the third moves on.
            if (dueno.asLargeInt() == usuario) {
                puntos.remove();
                ++borrados;
                continue;
            }
            puntos.next();
        }
    } catch (...) {
        puntos.enableControls();
        throw;
    }
    puntos.enableControls();
    return borrados;
}

// Cutting the fraction widens the radius test by less than a metre: 0.5009 km becomes 500, which a
// radius of 500 still includes.
int ReglasPuntosInteres::metros(double km) { return int(std::trunc(km * 1000)); }

void ReglasPuntosInteres::dispositivos_cercanos(const QString &punto, double lat, double lon, int radio,
                                                DataSet &registro, MemTable &destino)
{
    destino.disableControls();
    try {
        destino.emptyTable();
        // Taken before first() moves the cursor, so that the scan can end with registro back on
        // its row.
        const Bookmark marca = registro.bookmark();
        Field &nombre = registro.field(QStringLiteral("DISPOSITIVO"));
        Field &uLat = registro.field(QStringLiteral("U_LAT"));
        Field &uLon = registro.field(QStringLiteral("U_LON"));
        Field &vd = registro.field(QStringLiteral("U_VD"));
        for (registro.first(); !registro.eof(); registro.next()) {
            const int d = metros(Rastreo->distancia_wgs84(lat, lon, uLat.asFloat(), uLon.asFloat()));
            if (d > radio)
                continue;
            destino.append();
            destino.field(QStringLiteral("punto")).setValue(punto);
            destino.field(QStringLiteral("dispositivo")).setValue(nombre.value());
            destino.field(QStringLiteral("distancia")).setValue(d);
            destino.field(QStringLiteral("bat")).setValue(vd.value());
            destino.post();
        }
        if (marca.isValid())
            registro.gotoBookmark(marca);
    } catch (...) {
        destino.enableControls();
        throw;
    }
    destino.enableControls();
}
