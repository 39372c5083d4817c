/*
 * Computes distances, headings and point-in-polygon tests for geographic positions, and converts
 * hexadecimal, binary and delimited text. Routes and polygons arrive as encoded polylines:
 * DecodificarPuntos() turns them into degrees, which go straight to the polygon test or, projected
 * by LonLatAMercator(), to the segment distances. The text helpers work on their arguments alone,
 * and some of them shorten the string passed in. The object's own state here is a thread pool,
 * which the destructor drains.
 */
#include "dRastreo.h"

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Settings.h"

#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

TRastreo *Rastreo = nullptr;

namespace {

const char *const kDirecciones[8] = {"N", "NE", "E", "SE", "S", "SO", "O", "NO"};
const char *const kBinarios[16] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
                                   "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};
constexpr double kMercator = 20037508.342789244;

// One signed value of an encoded polyline starting at `pos`; false when the text ends inside it.
bool leerValor(const QString &texto, qsizetype &pos, qint64 &valor)
{
    const qsizetype n = texto.size();
    quint64 bits = 0;
    int shift = 0;
    for (;;) {
        if (pos >= n)
            return false;
        // Each character carries five bits, lowest group first, offset by 63, and 0x20 says that
        // more follow. A character below '?' gives a negative b, which also ends the value.
        const int b = int(texto.at(pos++).unicode()) - 63;
        // Shifting by 64 or more is undefined, so an overlong value is read to its end but its
        // further bits are dropped.
        if (shift < 64)
            bits |= quint64(b & 0x1f) << shift;
        shift += 5;
        if (b < 0x20)
            break;
    }
    // The lowest bit is the sign: "B" gives 3, so mitad is 1 and the value is ~1 = -2.
    const quint64 mitad = bits >> 1;
    valor = qint64((bits & 1) ? ~mitad : mitad);
    return true;
}

// Inverse of leerValor(). 40 becomes 80, written as 16 with the 0x20 flag and then 2, which gives
// "oA"; -2 becomes 3, which gives "B".
void escribirValor(QString &out, qint64 valor)
{
    quint64 s = quint64(valor) << 1;
    if (valor < 0)
        s = ~s;
    while (s >= 0x20) {
        out += QChar(char16_t((0x20 | (s & 0x1f)) + 63));
        s >>= 5;
    }
    out += QChar(char16_t(s + 63));
}

// accumulator / 100 000 as the decoded text reads back (exact below 15 digits).
double grados(qint64 acumulado)
{
    const double v = double(acumulado) / 100000.0;
    if (std::fabs(double(acumulado)) < 1e15)
        return v;
    return Convert::strToFloat(Convert::floatToStr(v));
}

Exception errorConversion(const QString &texto)
{
    return Exception(texto, QStringLiteral("EConvertError"));
}

} // namespace

TRastreo::TRastreo(QObject *parent) : QObject(parent), FPoolGeo(std::make_unique<QThreadPool>())
{
    FPoolGeo->setMaxThreadCount(64);
}

TRastreo::~TRastreo()
{
    // Lookups in progress end within their time-out; nothing is called back afterwards.
    FTerminando = true;
    // Blocks until the pool's tasks have finished, so none of them can outlive the object's
    // members.
    FPoolGeo->waitForDone();
}

// ---------------------------------------------------------------------------------------------
// Geometry

double TRastreo::distancia_wgs84(double Lat1, double Lon1, double Lat2, double Lon2)
{
    const double rad = 0.0174532925199433;
    const double dLat = (Lat2 - Lat1) * rad;
    const double dLon = (Lon2 - Lon1) * rad;
    const double s1 = std::sin(dLat / 2);
    const double s2 = std::sin(dLon / 2);
    double a = s1 * s1 + std::cos(Lat1 * rad) * std::cos(Lat2 * rad) * s2 * s2;
    // Rounding can push a just past 1 for antipodal points.
    a = std::clamp(a, 0.0, 1.0);
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * 6371;
}

// Same spherical formula as distancia_wgs84(), in kilometres, with 12742 = 2 * 6371: one degree of
// latitude gives about 111.2.
double TRastreo::HaversineDist(double Lat1, double Lon1, double Lat2, double Lon2)
{
    const double rad = std::numbers::pi / 180;
    const double s1 = std::sin((Lat2 - Lat1) * rad / 2);
    const double s2 = std::sin((Lon2 - Lon1) * rad / 2);
    double a = s1 * s1 + std::cos(Lat1 * rad) * std::cos(Lat2 * rad) * s2 * s2;
    a = std::clamp(a, 0.0, 1.0);
    return 12742 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

QString TRastreo::RumboCardinal(double Grados)
{
    // fmod gives what repeated steps of 360 give, and ends for infinite or huge angles too.
    double g = std::fmod(Grados, 360.0);
    if (g < 0)
        g += 360;
    // A tiny negative angle such as -1e-20 becomes exactly 360 after the addition above.
    if (g >= 360)
        g -= 360;
    const long long indice = Numbers::roundInt(g / 45);
    // The eighth step wraps to north: 350 / 45 = 7.78 rounds to 8, and 8 % 8 = 0.
    return QString::fromLatin1(kDirecciones[((indice % 8) + 8) % 8]);
}

bool TRastreo::ContienePunto(double lat, double lon, const QString &polig)
{
    return ContienePuntoEn(DecodificarPuntos(polig), lat, lon);
}

bool TRastreo::ContienePuntoEn(const QList<TLatLon> &v, double lat, double lon)
{
    if (v.isEmpty())
        return false;
    bool dentro = false;
    const qsizetype n = v.size();
    // j trails i and starts at the last vertex, so the ring closes without repeating the first
    // point.
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const TLatLon &pi = v.at(i);
        const TLatLon &pj = v.at(j);
        // The half-open test leaves out edges of constant latitude, so the division below has no
        // zero divisor, and it gives a shared vertex to one side only. For a square from 0 to 10
        // and the point 5, 5, only the edge at longitude 10 lies beyond the point: one toggle, so
        // it is inside.
        const bool cruza = (pi.Lat <= lat && lat < pj.Lat) || (pj.Lat <= lat && lat < pi.Lat);
        if (cruza && lon < pi.Lon + (lat - pi.Lat) * (pj.Lon - pi.Lon) / (pj.Lat - pi.Lat))
            dentro = !dentro;
    }
    return dentro;
}

double TRastreo::distanciaPolilyneP(const QString &polilinea, double lat, double lon)
{
    const QList<TLatLon> ruta = DecodificarPuntos(polilinea);
    if (ruta.size() < 2)
        return 1e17;
    const TPuntoXY p = LonLatAMercator(lon, lat);
    TPuntoXY anterior = LonLatAMercator(ruta.first().Lon, ruta.first().Lat);
    double menor = std::numeric_limits<double>::infinity();
    bool hay = false;
    for (qsizetype i = 1; i < ruta.size(); ++i) {
        const TPuntoXY actual = LonLatAMercator(ruta.at(i).Lon, ruta.at(i).Lat);
        const double d = DistanciaPuntoSegmento(p, anterior, actual);
        // Leaves out the -1 of a segment without length and also distances cut down to 0; if
        // nothing else remains, the exception below is thrown.
        if (d > 0 && d < menor) {
            menor = d;
            hay = true;
        }
        anterior = actual;
    }
    if (!hay)
        throw Exception(QStringLiteral("TRastreo.distanciaPolilyneP: ningún tramo da una distancia mayor que 0"));
    return menor;
}

// Decodes and projects the route once, so that DistanciaCorredor() can test many positions against
// it without repeating that work.
TRastreo::TCorredor TRastreo::PrepararCorredor(const QString &polilinea)
{
    TCorredor c;
    const QList<TLatLon> ruta = DecodificarPuntos(polilinea);
    c.Puntos.reserve(size_t(ruta.size()));
    for (const TLatLon &p : ruta)
        c.Puntos.push_back(LonLatAMercator(p.Lon, p.Lat));
    return c;
}

double TRastreo::DistanciaCorredor(const TCorredor &ruta, double lat, double lon)
{
    if (ruta.Puntos.size() < 2)
        return 1e17;
    const TPuntoXY p = LonLatAMercator(lon, lat);
    double menor = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < ruta.Puntos.size(); ++i) {
        double d = DistanciaPuntoSegmento(p, ruta.Puntos[i - 1], ruta.Puntos[i]);
        // A segment without length is measured to its point instead. A distance of 0 counts here,
        // unlike in distanciaPolilyneP().
        if (d < 0)
            d = std::trunc(std::sqrt(DistanciaCuadrada(p, ruta.Puntos[i])));
        menor = std::min(menor, d);
    }
    return menor;
}

QString TRastreo::StreetViewMap(double lat, double lng)
{
    const QString base = Settings::text(QStringLiteral("servicios/mapa_web"), QStringLiteral("https://www.google.com"));
    return base + QStringLiteral("/maps/@") + QStringLiteral("?api=1&map_action=pano&viewpoint=")
           + Convert::floatToStr(lat) + QStringLiteral("%2c") + Convert::floatToStr(lng)
           + QStringLiteral("&heading=-180&pitch=0&fov=90");
}

QList<TLatLon> TRastreo::DecodificarPuntos(const QString &texto)
{
    QList<TLatLon> puntos;
    puntos.reserve(texto.size() / 4);
    qint64 lat = 0;
    qint64 lon = 0;
    qsizetype pos = 0;
    const qsizetype n = texto.size();
    // A value cut by the end of the text is dropped with the point it belongs to.
    while (pos < n - 1) {
        qint64 dLat = 0;
        qint64 dLon = 0;
        if (!leerValor(texto, pos, dLat) || !leerValor(texto, pos, dLon))
            break;
        // Each value is a difference from the previous point. The sum is unsigned because it then
        // wraps on extreme input, where signed overflow would be undefined.
        lat = qint64(quint64(lat) + quint64(dLat));
        lon = qint64(quint64(lon) + quint64(dLon));
        puntos.append({grados(lat), grados(lon)});
    }
    return puntos;
}

QString TRastreo::CodificarPolilinea(const QList<TLatLon> &puntos)
{
    QString out;
    out.reserve(puntos.size() * 8);
    qint64 lat0 = 0;
    qint64 lon0 = 0;
    for (const TLatLon &p : puntos) {
        // Rounding comes before the subtraction, so errors do not build up along the route:
        // 1.00001 and 1.00003 are written as 100001 and then 2.
        const qint64 lat = Numbers::roundInt(p.Lat * 100000.0);
        const qint64 lon = Numbers::roundInt(p.Lon * 100000.0);
        escribirValor(out, lat - lat0);
        escribirValor(out, lon - lon0);
        lat0 = lat;
        lon0 = lon;
    }
    return out;
}

QString TRastreo::DecodificarPolilinea(const QString &texto)
{
    QString out;
    for (const TLatLon &p : DecodificarPuntos(texto))
        out += Convert::floatToStr(p.Lat) + QLatin1Char(';') + Convert::floatToStr(p.Lon) + QStringLiteral("\r\n");
    return out;
}

double TRastreo::DistanciaCuadrada(const TPuntoXY &A, const TPuntoXY &B)
{
    const double dx = B.X - A.X;
    const double dy = B.Y - A.Y;
    return dx * dx + dy * dy;
}

// Projects P onto the line through A and B; t is 0 at A and 1 at B. With A (0,0), B (10,0) and P
// (3,4), t is 0.3 and the result 4; with P (-3,4) the nearer end A gives 5. The result is cut to
// whole units.
double TRastreo::DistanciaPuntoSegmento(const TPuntoXY &P, const TPuntoXY &A, const TPuntoXY &B)
{
    const double d2 = DistanciaCuadrada(A, B);
    // Callers must handle the -1: A and B practically coincide, and t would need a division by
    // nearly zero.
    if (d2 < 1e-12)
        return -1;
    const double t = ((P.X - A.X) * (B.X - A.X) + (P.Y - A.Y) * (B.Y - A.Y)) / d2;
    double cuadrado;
    if (t < 0.000001 || t > 1)
        cuadrado = std::min(DistanciaCuadrada(P, A), DistanciaCuadrada(P, B));
    else
        cuadrado = DistanciaCuadrada(P, {A.X + t * (B.X - A.X), A.Y + t * (B.Y - A.Y)});
    return std::trunc(std::sqrt(cuadrado));
}

TRastreo::TPuntoXY TRastreo::LonLatAMercator(double lon, double lat)
{
    TPuntoXY r;
    r.X = lon * kMercator / 180;
    // 90 - lat makes Y grow southward, which does not matter to distances as long as all points
    // pass through here. Lengths are Mercator ones, longer than on the ground by about 1 /
    // cos(lat): double at 60 degrees.
    r.Y = std::log(std::tan((90 - lat) * std::numbers::pi / 360)) / (std::numbers::pi / 180) * kMercator / 180;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Text and bit helpers

QString TRastreo::HexToString(const QString &H)
{
    QString out;
    out.reserve(H.size() / 2);
    for (qsizetype i = 0; i + 1 < H.size(); i += 2)
        out += QChar(char16_t(Convert::strToInt(QLatin1Char('$') + H.mid(i, 2))));
    return out;
}

// Checks nothing: clearing 0x20 folds 'a' to 'A', so both give 65 - 55 = 10, but other characters
// also yield a number. HexCaracterAValor() throws instead.
quint8 TRastreo::HexDigitoAValor(QChar c)
{
    const quint8 code = quint8(c.unicode() & 0xff);
    if (code <= '9')
        return quint8(code - 48);
    return quint8((code & ~0x20) - 55);
}

int TRastreo::HexCaracterAValor(QChar c, int posicion)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    throw errorConversion(QStringLiteral("Carácter hexadecimal inválido: \"%1\" en posición %2").arg(c).arg(posicion));
}

QByteArray TRastreo::HexToBin(const QString &HexStr)
{
    const qsizetype n = HexStr.size() / 2;
    QByteArray out(n, '\0');
    for (qsizetype k = 0; k < n; ++k) {
        const quint8 alto = HexDigitoAValor(HexStr.at(2 * k));
        const quint8 bajo = HexDigitoAValor(HexStr.at(2 * k + 1));
        // "4F" gives 4 * 16 | 15 = 79. An odd last digit is dropped by the halved length.
        out[k] = char(quint8(((alto % 16) * 16) | bajo));
    }
    return out;
}

QByteArray TRastreo::HexToBytes(const QString &HexString)
{
    try {
        return HexToBin(HexString);
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TRastreo.HexToBytes: ") + exceptionMessage(e), exceptionClassName(e));
    }
}

QString TRastreo::HexToBinStr(const QString &Hexadecimal)
{
    QString out;
    out.reserve(Hexadecimal.size() * 4);
    for (qsizetype i = 0; i < Hexadecimal.size(); ++i)
        out += QLatin1String(kBinarios[HexCaracterAValor(Hexadecimal.at(i), int(i + 1))]);
    return out;
}

int TRastreo::BinToInt(const QString &Value)
{
    // Sums wrap modulo 2^32 as the 32-bit result would, without overflowing.
    quint32 suma = 0;
    // Read from the right, with everything but '1' taken as zero: "101" gives 5 and 32 ones give
    // -1.
    const qsizetype n = Value.size();
    for (qsizetype k = 0; k < n; ++k)
        if (Value.at(n - 1 - k) == QLatin1Char('1'))
            suma += quint32(1) << (k % 32);
    return std::bit_cast<qint32>(suma);
}

QString TRastreo::BinToHex(const QByteArray &Bin)
{
    static const char digitos[] = "0123456789ABCDEF";
    QString out;
    out.reserve(Bin.size() * 2);
    for (char c : Bin) {
        // char may be signed; without the cast a byte such as 0xF0 would give a negative index.
        const quint8 b = quint8(c);
        out += QLatin1Char(digitos[b >> 4]);
        out += QLatin1Char(digitos[b & 0x0f]);
    }
    return out;
}

QString TRastreo::IntToBin(int Numero, int Digits)
{
    if (Digits <= 0)
        return {};
    QString out(Digits, QLatin1Char('0'));
    if (Numero < 0)
        return out;
    // Digits that do not fit are lost on the left: 5 gives 0101 in four digits and 01 in two.
    for (int i = 0; i < Digits && i < 31; ++i)
        if ((Numero >> i) & 1)
            out[Digits - 1 - i] = QLatin1Char('1');
    return out;
}

// Reinterprets the low 32 bits as an IEEE single instead of converting the number: 0x3F800000
// gives 1.0.
float TRastreo::IntToFloat(qint64 Valor)
{
    return std::bit_cast<float>(quint32(quint64(Valor) & 0xffffffffu));
}

qint64 TRastreo::ReverseBits(qint64 value, qint64 bits)
{
    const qint32 cuenta = qint32(quint64(bits) & 0xffffffffu);
    if (cuenta <= 0)
        return 0;
    quint64 r = 0;
    const quint64 v = quint64(value);
    // The lowest bit goes out first: 6 (110) over 3 bits gives 3 (011). Positions past 64 count as
    // zero, which avoids an undefined shift.
    for (qint32 i = 0; i < cuenta; ++i)
        r = (r << 1) | (i < 64 ? (v >> i) & 1 : 0);
    return qint64(r);
}

// Gives the 1-based position of the first "00" that starts on a byte boundary, or 0 if there is
// none: "410042" gives 3, while "1001" gives 0 because its zeros straddle two bytes.
int TRastreo::fin_hex(const QString &H)
{
    for (qsizetype i = 0; i + 1 < H.size(); i += 2)
        if (H.at(i) == QLatin1Char('0') && H.at(i + 1) == QLatin1Char('0'))
            return int(i + 1);
    return 0;
}

// Cuts the field off the front of cadena, so successive calls walk through a record: "abcdef" with
// 2 returns "ab" and leaves "cdef". An empty result becomes "0".
QString TRastreo::extraer_dato_str(QString &cadena, int tam)
{
    QString r;
    if (tam > 0) {
        r = cadena.left(tam);
        cadena.remove(0, r.size());
    }
    return r.isEmpty() ? QStringLiteral("0") : r;
}

QString TRastreo::extraer_dato(const QString &separador, QString &cadena)
{
    try {
        QString r;
        // An empty separator would match at position 0, so it is treated as not found and ';' is
        // tried. Without that either, the whole rest is the field.
        qsizetype p = separador.isEmpty() ? -1 : cadena.indexOf(separador);
        if (p < 0)
            p = cadena.indexOf(QLatin1Char(';'));
        if (p >= 0) {
            r = cadena.left(p);
            cadena.remove(0, p + 1);
        } else {
            r = cadena;
            cadena.clear();
        }
        return r.isEmpty() ? QStringLiteral("0") : r;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Dat_rastreo.extraer_dato: ") + exceptionClassName(e) + QStringLiteral(": ")
                        + exceptionMessage(e));
    }
}

void TRastreo::SplitStringByPattern(const QString &Input, QStringList &StringList)
{
    const QString a = QStringLiteral("7878");
    const QString b = QStringLiteral("7979");
    qsizetype pos = 0;
    const qsizetype n = Input.size();
    while (pos < n) {
        const QStringView cabeza = QStringView(Input).mid(pos, 4);
        // Text before the first marker is skipped one character at a time and is not reported.
        if (cabeza != a && cabeza != b) {
            ++pos;
            continue;
        }
        qsizetype fin = Input.indexOf(a, pos + 4);
        if (fin < 0)
            fin = Input.indexOf(b, pos + 4);
        if (fin < 0)
            fin = n;
        StringList.append(Input.mid(pos, fin - pos));
        // The marker that ended this piece starts the next one. Searching from pos + 4 makes each
        // piece at least as long as its marker, so the loop advances.
        pos = fin;
    }
}

namespace {

QStringList extraerTramas(const QString &Cabecera, const QString &FinTrama, const QString &Cadena,
                          const QString &relleno, QRegularExpression::PatternOptions opciones)
{
    QString patron;
    // Both marks go into the pattern unescaped, so they act as regular expressions. The lazy
    // filler stops at the first end mark; without an end mark, the lookahead stops before the next
    // header and leaves it for the following match.
    if (!Cabecera.isEmpty() && !FinTrama.isEmpty())
        patron = QLatin1Char('(') + Cabecera + QLatin1Char(')') + relleno + FinTrama;
    else if (!Cabecera.isEmpty())
        patron = QLatin1Char('(') + Cabecera + QLatin1Char(')') + relleno + QStringLiteral("(?=") + Cabecera
                 + QStringLiteral("|$)");
    else if (!FinTrama.isEmpty())
        patron = relleno + FinTrama;
    else
        return {};
    const QRegularExpression re(patron, opciones);
    if (!re.isValid())
        throw Exception(re.errorString(), QStringLiteral("ERegularExpressionError"));
    QStringList out;
    auto it = re.globalMatch(Cadena);
    while (it.hasNext())
        out << it.next().captured(0);
    return out;
}

} // namespace

// The filler admits only hexadecimal digits, so a frame cannot run across other characters; the
// marks match in either case.
QStringList TRastreo::ExtraerTramasHEX(const QString &Cabecera, const QString &FinTrama, const QString &Cadena)
{
    return extraerTramas(Cabecera, FinTrama, Cadena, QStringLiteral("[0-9A-Fa-f]*?"),
                         QRegularExpression::CaseInsensitiveOption);
}

// The filler takes any character including line breaks, and the marks are case-sensitive here.
QStringList TRastreo::ExtraerTramasTXT(const QString &Cabecera, const QString &FinTrama, const QString &Cadena)
{
    return extraerTramas(Cabecera, FinTrama, Cadena, QStringLiteral(".*?"),
                         QRegularExpression::DotMatchesEverythingOption);
}
