// Reverse geocoding of TRastreo: the street-crossing service, the service's two geocoders and
// public Nominatim, the address cache and the batch lookups.
#include "dRastreo.h"
#include "dTesviCore.h"

#include "base/Convert.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Settings.h"
#include "net/HttpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <chrono>

namespace {

// Returned when the lookup brought no address. EsGeocodificacionValida rejects this text and the
// next one, so neither is ever stored in the address cache.
const QString kSinReferencia = QStringLiteral("Sin referencia");
const QString kSinGeolocalizacion = QStringLiteral("Sin geolocalización");
// At the limit the oldest inserted key leaves first, whether or not it was read recently.
constexpr int kMaxCache = 50000;
// Bounds both the workers started for a batch and the permits of its semaphore.
constexpr int kMaxEnCurso = 10;

// Compares texts, not numbers: only "0" and "0" count as no position, while "0.0" or "0.00000"
// would go on to the services.
bool sinPosicion(const QString &lat, const QString &lon)
{
    return lat == QLatin1String("0") && lon == QLatin1String("0");
}

// Never below 1 ms. The same value limits each request and the longest wait that turnoNominatim
// accepts.
int tiempoEspera() { return std::max(1, Settings::integer(QStringLiteral("geocodificacion/timeout_ms"), 5000)); }

QString base(const char *clave, const QString &porDefecto = {})
{
    QString b = Settings::text(QString::fromLatin1(clave), porDefecto).trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b;
}

// Percent-encodes a query value, so that an "&" or "=" inside an account name cannot end the
// parameter early.
QString valorUrl(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

// Three outcomes matter to the callers: a failure, a reply without usable text (`fallo` false,
// `texto` empty) and a text. The lookup chains treat the first two differently.
struct Respuesta {
    bool fallo = false; // no reply: no connection, time-out, TLS failure
    QString texto;      // the body of a 200 reply, empty otherwise
};

// One GET; the address is never logged (it may carry an account name).
Respuesta pedir(const QString &direccion, const QList<QPair<QByteArray, QByteArray>> &cabeceras = {})
{
    Respuesta out;
    HttpRequest req;
    // Strict mode does not repair a badly encoded address but yields an invalid QUrl, which the
    // check below reports as a failed request without using the network.
    req.url = QUrl::fromEncoded(direccion.toUtf8(), QUrl::StrictMode);
    req.headers = cabeceras;
    req.timeoutMs = tiempoEspera();
    if (!req.url.isValid() || req.url.host().isEmpty()) {
        out.fallo = true;
        return out;
    }
    const HttpResponse r = Http::send(req);
    if (r.status == 0 || r.timedOut) {
        out.fallo = true;
        return out;
    }
    // Any other status leaves the text empty with `fallo` still false: the service answered but
    // has nothing to offer, so the caller may turn to the next one.
    if (r.status == 200)
        out.texto = QString::fromUtf8(r.body);
    return out;
}

QString consultaGeocoder(const QString &raiz, const QString &ruta, const QString &Lat, const QString &Lon)
{
    return raiz + ruta + QStringLiteral("?format=xml&lat=") + valorUrl(Lat) + QStringLiteral("&lon=") + valorUrl(Lon)
           + QStringLiteral("&zoom=16&addressdetails=0");
}

// The text of the first result element of a Nominatim XML reply.
QString extraerResultado(QString r)
{
    // Cuts in three steps. From `<result id="1">Calle 5</result>` the first leaves `result
    // id="1">Calle 5</result>`, the second drops everything through the first ">", and the last
    // keeps "Calle 5". Without a closing tag the result is empty.
    const qsizetype p = r.indexOf(QLatin1String("<result"));
    if (p >= 0)
        r.remove(0, p + 1);
    const qsizetype q = r.indexOf(QLatin1Char('>'));
    if (q >= 0)
        r.remove(0, q + 1);
    const qsizetype e = r.indexOf(QLatin1String("</result>"));
    return e >= 0 ? r.left(e) : QString();
}

// Text between the end of `abre` and the next `cierra`; `resto` moves past `abre`.
bool tomarElemento(QString &resto, QLatin1String abre, QLatin1String cierra, QString &valor)
{
    // When `abre` is missing, `resto` and `valor` stay untouched. An opening tag without its
    // closing one still counts as found, with an empty value. Since `resto` only moves forward,
    // elements have to be taken in the order in which they stand in the reply.
    const qsizetype p = resto.indexOf(abre);
    if (p < 0)
        return false;
    resto.remove(0, p + abre.size());
    const qsizetype e = resto.indexOf(cierra);
    valor = e >= 0 ? resto.left(e) : QString();
    return true;
}

// The position gives the character: entry i stands for code 160 + i, so "nbsp" is 160 and "iexcl"
// 161. Inserting, removing or reordering a name would shift the ones after it.
const char *const kLatin1[] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
    "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
    "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
    "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave",
    "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
};

// Decodes character references: numeric ones, the XML five and the Latin-1 names. Anything
// else is left as it stands.
QString decodificarHtml(const QString &s)
{
    if (!s.contains(QLatin1Char('&')))
        return s;
    // Built on the first call that meets an "&"; the language makes this initialization of a
    // static local thread-safe, and afterwards the table is only read.
    static const QHash<QString, char32_t> nombres = [] {
        QHash<QString, char32_t> h{{QStringLiteral("amp"), '&'},
                                   {QStringLiteral("lt"), '<'},
                                   {QStringLiteral("gt"), '>'},
                                   {QStringLiteral("quot"), '"'},
                                   {QStringLiteral("apos"), '\''}};
        for (int i = 0; i < int(std::size(kLatin1)); ++i)
            h.insert(QString::fromLatin1(kLatin1[i]), char32_t(160 + i));
        return h;
    }();
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        const qsizetype fin = c == QLatin1Char('&') ? s.indexOf(QLatin1Char(';'), i + 1) : -1;
        // A reference spans at most 12 characters from "&" to ";", which covers every name in the
        // table and the longest useful number. A lone "&" far from any semicolon is therefore
        // copied as plain text.
        if (fin < 0 || fin - i > 12) {
            out += c;
            ++i;
            continue;
        }
        const QString nombre = s.mid(i + 1, fin - i - 1);
        char32_t codigo = 0;
        bool ok = false;
        if (nombre.startsWith(QLatin1Char('#'))) {
            const bool hex = nombre.size() > 1 && (nombre.at(1) == QLatin1Char('x') || nombre.at(1) == QLatin1Char('X'));
            const uint v = nombre.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, values past the end of Unicode and surrogate halves are not characters, so
            // such references stay as written. A valid one: "&#xF1;" skips "#x", reads F1 as 241
            // and gives "ñ".
            ok = ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
            codigo = char32_t(v);
        } else if (auto it = nombres.constFind(nombre); it != nombres.constEnd()) {
            codigo = *it;
            ok = true;
        }
        if (!ok) {
            // Only the "&" is copied, and scanning goes on right behind it, so a reference inside
            // the rejected stretch is still found: "R&D&amp;" becomes "R&D&".
            out += c;
            ++i;
            continue;
        }
        out += QString::fromUcs4(&codigo, 1);
        // Continues after the semicolon, so decoded text is not decoded a second time: "&amp;lt;"
        // gives "&lt;", not "<".
        i = fin + 1;
    }
    return out;
}

// Public Nominatim asks for at most one request a second from the program. A caller reserves
// the next free moment and waits for it, unless that is further away than a request's time-out.
std::mutex g_nominatimLock;
// The latest turn handed out, which may still lie in the future. The default value means that none
// has been given yet. Guarded by g_nominatimLock.
std::chrono::steady_clock::time_point g_nominatimUltimo{};

bool turnoNominatim()
{
    using namespace std::chrono;
    const auto intervalo = milliseconds(std::max(0, Settings::integer(QStringLiteral("geocodificacion/nominatim_intervalo_ms"), 1000)));
    const auto ahora = steady_clock::now();
    steady_clock::time_point turno;
    {
        std::lock_guard guard(g_nominatimLock);
        // With an interval of 1000 ms and a time-out of 5000 ms, seven callers arriving together
        // on an idle queue get turns at 0, 1000 and so on up to 5000 ms; the seventh would get
        // 6000 and is refused.
        turno = g_nominatimUltimo == steady_clock::time_point{} ? ahora : std::max(ahora, g_nominatimUltimo + intervalo);
        // Leaves before the turn is recorded, so a refused caller uses up no place in the queue.
        if (turno - ahora > milliseconds(tiempoEspera()))
            return false;
        // Recorded before waiting, and the lock is released at the end of this block: later
        // callers can reserve their own turns while this one sleeps.
        g_nominatimUltimo = turno;
    }
    const int espera = int(duration_cast<milliseconds>(turno - ahora).count());
    if (espera <= 0)
        return true;
    auto *app = QCoreApplication::instance();
    // On the main thread a nested event loop does the waiting, so timers, painting and queued
    // calls continue while user input is held back. Other handlers can therefore run before this
    // function returns.
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QTimer::singleShot(espera, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        QThread::msleep(ulong(espera));
    }
    return true;
}

void llamar(const std::function<void()> &f)
{
    // The callbacks run from the event loop, which exceptions must not pass through, so they all
    // end here.
    try {
        f();
    } catch (const std::exception &e) {
        if (TesviCore)
            TesviCore->registrar_error_debug(QStringLiteral("TRastreo.geocodificar_lote"), e);
    } catch (...) {
    }
}

} // namespace

// One batch: its positions grouped by key (each key is looked up once), the progress count and
// the callbacks.
class TGeoBatchState {
public:
    // All positions of the request that share one key; `cuenta` says how many, and the progress
    // advances by that number after a single lookup.
    struct Grupo {
        TGeoPos pos;
        int cuenta = 0;
    };

    QSemaphore Semaforo{kMaxEnCurso};
    // Counts positions rather than keys, so that it reaches Total when the last group is done.
    std::atomic<int> Procesados{0};
    int Total = 0;
    TGeoProgreso OnProgreso;
    TGeoCompleto OnCompleto;

    std::mutex lock;
    // Filled by geocodificar_lote before any worker starts, hence without the lock; from then on
    // only `siguiente` touches it, under the lock.
    std::deque<Grupo> pendientes;
    std::atomic<bool> cancelado{false};
    // A QPointer is null both when no owner was given and when the owner is gone; this flag tells
    // the two cases apart.
    bool conDueno = false;
    QPointer<QObject> dueno; // read on the main thread only
    QMetaObject::Connection conexion;

    bool siguiente(Grupo &g)
    {
        std::lock_guard guard(lock);
        if (pendientes.empty())
            return false;
        g = std::move(pendientes.front());
        pendientes.pop_front();
        return true;
    }
    // Main thread: whether the callbacks may still run.
    bool vivo() const { return !cancelado && (!conDueno || dueno); }
};

// ---------------------------------------------------------------------------------------------
// Lookups

QString TRastreo::buscar_cruce_osm(const QString &lat, const QString &lon, const QString &usuario)
{
    if (sinPosicion(lat, lon))
        return kSinGeolocalizacion;
    const QString raiz = base("geocodificacion/cruce_url", QStringLiteral("http://api.geonames.org"));
    Respuesta r;
    // With no root configured `r` keeps its defaults, no failure and no text, and the lookup falls
    // through to buscar_direccion_osm.
    if (!raiz.isEmpty())
        r = pedir(raiz + QStringLiteral("/findNearestIntersectionOSM?lat=") + valorUrl(lat) + QStringLiteral("&lng=")
                  + valorUrl(lon) + QStringLiteral("&username=") + valorUrl(usuario));
    // A failed request ends with no text; an empty reply (or a status other than 200) falls back.
    if (r.fallo)
        return {};
    if (r.texto.isEmpty())
        return buscar_direccion_osm(lat, lon);
    // Streets "Av. Grau" and "Jr. Lima" with a distance of 0.25 end as "250m de Av. Grau Y Jr.
    // Lima". The distance comes in kilometres; one that is not a number is left out.
    QString resto = r.texto;
    QString texto;
    QString valor;
    if (tomarElemento(resto, QLatin1String("<street1>"), QLatin1String("</street1>"), valor))
        texto = valor;
    if (tomarElemento(resto, QLatin1String("<street2>"), QLatin1String("</street2>"), valor))
        texto += QStringLiteral(" Y ") + valor;
    if (tomarElemento(resto, QLatin1String("<distance>"), QLatin1String("</distance>"), valor)) {
        double km = 0;
        if (Convert::tryStrToFloat(valor, km))
            texto = Convert::floatToStr(km * 1000) + QStringLiteral("m de ") + texto;
    }
    // Decoded only after the elements are cut out, so an escaped "&lt;" within a street name
    // cannot be mistaken for a tag.
    texto = decodificarHtml(texto);
    if (texto.isEmpty())
        return buscar_direccion_osm(lat, lon);
    return texto;
}

QString TRastreo::buscar_direccion_osm(const QString &Lat, const QString &Lon)
{
    if (sinPosicion(Lat, Lon))
        return kSinGeolocalizacion;
    try {
        const QString raiz = base("geocodificacion/geocoder1_url");
        // This geocoder has no default address: while it is not configured, the lookup starts at
        // geocoder 2.
        if (!raiz.isEmpty()) {
            // A failed request, like any reply without an address, goes on to geocoder 2.
            const QString t = extraerResultado(pedir(consultaGeocoder(raiz, QStringLiteral("/nominatim/reverse"), Lat, Lon)).texto);
            if (!t.trimmed().isEmpty())
                return decodificarHtml(t);
        }
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TRastreo.buscar_direccion_osm: ") + exceptionClassName(e) + QStringLiteral(": ")
                        + exceptionMessage(e));
    }
    // Outside the try block, so an error from the next method keeps its own prefix and does not
    // get this one's as well.
    return buscar_direccion_osm2(Lat, Lon);
}

QString TRastreo::buscar_direccion_osm2(const QString &Lat, const QString &Lon)
{
    bool fallo = false;
    return direccionOsm2(Lat, Lon, fallo);
}

QString TRastreo::buscar_direccion_osm_nominatim(const QString &Lat, const QString &Lon)
{
    bool fallo = false;
    return direccionNominatim(Lat, Lon, fallo);
}

QString TRastreo::direccionOsm2(const QString &Lat, const QString &Lon, bool &fallo)
{
    // Reset on entry because a batch worker repeats the lookup with the same variable; a leftover
    // true would make it discard a good second answer.
    fallo = false;
    if (sinPosicion(Lat, Lon))
        return kSinGeolocalizacion;
    try {
        const QString raiz = base("geocodificacion/geocoder2_url");
        if (!raiz.isEmpty()) {
            const Respuesta r = pedir(consultaGeocoder(raiz, QStringLiteral("/nominatim/reverse"), Lat, Lon));
            // A failed request ends here, without asking the public service.
            if (r.fallo) {
                fallo = true;
                return kSinReferencia;
            }
            const QString t = extraerResultado(r.texto);
            if (!t.trimmed().isEmpty())
                return decodificarHtml(t);
        }
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TRastreo.buscar_direccion_osm2: ") + exceptionClassName(e) + QStringLiteral(": ")
                        + exceptionMessage(e));
    }
    // From here the outcome of the public service decides `fallo`: having no address at geocoder 2
    // is not a failure.
    return direccionNominatim(Lat, Lon, fallo);
}

QString TRastreo::direccionNominatim(const QString &Lat, const QString &Lon, bool &fallo)
{
    fallo = false;
    if (sinPosicion(Lat, Lon))
        return kSinGeolocalizacion;
    const QString raiz = base("geocodificacion/nominatim_url", QStringLiteral("https://nominatim.openstreetmap.org"));
    if (raiz.isEmpty())
        return kSinReferencia;
    // Asked for only after the position and the root are checked, so lookups that send nothing
    // take no turn. A refused turn counts as a failure, which lets a batch worker try again.
    if (!turnoNominatim()) {
        fallo = true;
        return kSinReferencia;
    }
    // Public Nominatim requires a User-Agent that identifies the application.
    const QByteArray agente =
        Settings::text(QStringLiteral("geocodificacion/user_agent"), QStringLiteral("zaruruzeza/") + TTesviCore::version_proyecto())
            .toUtf8();
    const Respuesta r = pedir(consultaGeocoder(raiz, QStringLiteral("/reverse"), Lat, Lon), {{"User-Agent", agente}});
    if (r.fallo) {
        fallo = true;
        return kSinReferencia;
    }
    const QString t = extraerResultado(r.texto);
    if (!t.trimmed().isEmpty())
        return decodificarHtml(t);
    // The service replied without an address, so `fallo` stays false and a batch does not repeat
    // the request.
    return kSinReferencia;
}

// ---------------------------------------------------------------------------------------------
// Address cache

QString TRastreo::GeoKey(double lat, double lon)
{
    // Five decimals are about 1.1 m of latitude, so positions that round alike share one address:
    // -12.046374 and -77.042793 give "-12.04637|-77.04279".
    auto texto = [](double v) {
        QString s = Numbers::fixed(v, 5);
        // A value such as -0.000001 rounds to "-0.00000"; without its sign it shares the key of
        // the same position just above zero.
        if (s == QLatin1String("-0.00000"))
            s.remove(0, 1);
        return s;
    };
    return texto(lat) + QLatin1Char('|') + texto(lon);
}

bool TRastreo::EsGeocodificacionValida(const QString &Valor)
{
    return !Valor.isEmpty() && Valor != kSinReferencia && Valor != kSinGeolocalizacion;
}

bool TRastreo::GeoCache_Get(const QString &Key, QString &Valor)
{
    Valor.clear();
    // Carried out of the locked block so that the hit and miss counters, atomic on their own, are
    // updated without holding the lock.
    bool hallado = false;
    {
        std::lock_guard guard(FGeoCacheLock);
        auto it = FGeoCache.constFind(Key);
        if (it != FGeoCache.constEnd()) {
            Valor = *it;
            hallado = true;
        }
    }
    (hallado ? FGeoHits : FGeoMisses).fetch_add(1);
    return hallado;
}

void TRastreo::GeoCache_Set(const QString &Key, const QString &Valor)
{
    // Leaving placeholders out means that a position without an address is asked for again next
    // time instead of keeping a passing failure.
    if (!EsGeocodificacionValida(Valor))
        return;
    std::lock_guard guard(FGeoCacheLock);
    // A known key gets the new value but keeps its place in the queue. Pushing it again would
    // break the rule that the queue holds each cached key exactly once, on which the eviction
    // relies.
    auto it = FGeoCache.find(Key);
    if (it != FGeoCache.end()) {
        *it = Valor;
        return;
    }
    while (FGeoCacheFIFO.size() >= size_t(kMaxCache)) {
        FGeoCache.remove(FGeoCacheFIFO.front());
        FGeoCacheFIFO.pop_front();
    }
    FGeoCache.insert(Key, Valor);
    FGeoCacheFIFO.push_back(Key);
}

void TRastreo::GeoCache_Clear()
{
    // Map and queue are emptied together to stay in step; the hit and miss counters run on.
    std::lock_guard guard(FGeoCacheLock);
    FGeoCache.clear();
    FGeoCacheFIFO.clear();
}

int TRastreo::GeoCache_Size()
{
    std::lock_guard guard(FGeoCacheLock);
    return int(FGeoCache.size());
}

qint64 TRastreo::GeoCache_Hits() { return FGeoHits.load(); }

qint64 TRastreo::GeoCache_Misses() { return FGeoMisses.load(); }

// ---------------------------------------------------------------------------------------------
// One position and batches

QString TRastreo::geocodificar(double lat, double lon)
{
    const QString key = GeoKey(lat, lon);
    QString valor;
    if (GeoCache_Get(key, valor))
        return valor;
    try {
        // Starts at geocoder 2. The services get the position itself, not the rounded key, so the
        // cached address is the one of the first position looked up under that key.
        valor = buscar_direccion_osm2(Convert::floatToStr(lat), Convert::floatToStr(lon));
    } catch (const std::exception &e) {
        if (TesviCore)
            TesviCore->registrar_error(QStringLiteral("TRastreo.geocodificar"), e);
        valor = kSinReferencia;
    }
    GeoCache_Set(key, valor);
    return valor;
}

// Called for its effect on the cache; the address itself is dropped.
void TRastreo::insertar_geocode_reportes(double lat, double lon) { geocodificar(lat, lon); }

void TRastreo::enCola(std::function<void()> llamada)
{
    // Always queued, even from the object's own thread, so the call runs later from that thread's
    // event loop and never inside the caller. Calls still pending when the object is destroyed are
    // dropped.
    QMetaObject::invokeMethod(this, std::move(llamada), Qt::QueuedConnection);
}

void TRastreo::geocodificar_lote(const QList<TGeoPos> &Posiciones, TGeoProgreso OnProgreso, TGeoCompleto OnCompleto,
                                 QObject *Dueno)
{
    if (Posiciones.isEmpty()) {
        // An empty batch still reports completion, queued like any other, so the caller gets it
        // after this method has returned; no progress is reported.
        const bool conDueno = Dueno != nullptr;
        QPointer<QObject> dueno(Dueno);
        enCola([conDueno, dueno, OnCompleto] {
            if (OnCompleto && (!conDueno || dueno))
                llamar(OnCompleto);
        });
        return;
    }
    // Shared by the workers and the queued callbacks; whichever lets go last frees the batch.
    auto estado = std::make_shared<TGeoBatchState>();
    estado->Total = int(Posiciones.size());
    estado->OnProgreso = std::move(OnProgreso);
    estado->OnCompleto = std::move(OnCompleto);
    estado->conDueno = Dueno != nullptr;
    estado->dueno = Dueno;
    // Maps each key to its index in `pendientes`, which holds because groups are only appended
    // here. Keys A, B, A give the groups A with 2 and B with 1, while Total stays 3.
    QHash<QString, size_t> indice;
    for (TGeoPos p : Posiciones) {
        if (p.Key.isEmpty())
            p.Key = GeoKey(p.Lat, p.Lon);
        auto it = indice.constFind(p.Key);
        if (it != indice.constEnd()) {
            ++estado->pendientes[*it].cuenta;
            continue;
        }
        indice.insert(p.Key, estado->pendientes.size());
        estado->pendientes.push_back({p, 1});
    }
    if (Dueno) {
        // A weak pointer, so that the connection does not keep a finished batch alive as long as
        // its owner exists.
        std::weak_ptr<TGeoBatchState> debil = estado;
        estado->conexion = connect(Dueno, &QObject::destroyed, this, [debil] {
            if (auto e = debil.lock())
                e->cancelado = true;
        });
    }
    // No more workers than distinct keys, since an extra one would find nothing to take.
    const int trabajadores = std::min(kMaxEnCurso, int(estado->pendientes.size()));
    for (int i = 0; i < trabajadores; ++i)
        LanzarWorkerGeo(estado);
}

void TRastreo::LanzarWorkerGeo(std::shared_ptr<TGeoBatchState> Estado)
{
    FPoolGeo->start([this, E = std::move(Estado)] {
        // Turns an exception into a failure, because one that escaped a pool task would end the
        // program. It calls direccionOsm2 rather than the public method because the retry needs
        // `fallo`.
        auto intentar = [this](const QString &lat, const QString &lon, bool &fallo) {
            try {
                return direccionOsm2(lat, lon, fallo);
            } catch (...) {
                fallo = true;
                return QString();
            }
        };
        TGeoBatchState::Grupo g;
        // The stop flags are read before a group is taken. They do not interrupt a request already
        // under way; the worker ends once that group is finished.
        while (!E->cancelado && !FTerminando && E->siguiente(g)) {
            E->Semaforo.acquire();
            QString dir;
            // Asked again for each group, as another batch or a single lookup may have stored the
            // key in the meantime.
            if (!GeoCache_Get(g.pos.Key, dir)) {
                const QString lat = Convert::floatToStr(g.pos.Lat);
                const QString lon = Convert::floatToStr(g.pos.Lon);
                bool fallo = false;
                dir = intentar(lat, lon, fallo);
                // One more attempt after a pause, only after a failure: a reply without an address
                // would not change. A cancelled batch or a closing program skips the wait.
                if (fallo && !E->cancelado && !FTerminando) {
                    QThread::msleep(600);
                    dir = intentar(lat, lon, fallo);
                }
                // A second attempt that threw leaves the text empty; either way GeoCache_Set
                // ignores the value and the group still counts as done.
                if (fallo)
                    dir = kSinReferencia;
                GeoCache_Set(g.pos.Key, dir);
            }
            // fetch_add returns the old count, so `n` is the total including this group. Each
            // worker gets a different value, and exactly one group reaches Total: with groups of 2
            // and 1 the counts are 2 and 3.
            const int n = E->Procesados.fetch_add(g.cuenta) + g.cuenta;
            E->Semaforo.release();
            if (E->OnProgreso)
                enCola([E, n] {
                    if (E->vivo())
                        llamar([&] { E->OnProgreso(n); });
                });
            if (n == E->Total)
                enCola([E] {
                    // The owner may outlive the batch by far; without this, each finished batch
                    // would leave a connection on it.
                    QObject::disconnect(E->conexion);
                    if (E->OnCompleto && E->vivo())
                        llamar(E->OnCompleto);
                });
        }
    });
}

bool TRastreo::turno_nominatim() { return turnoNominatim(); }
