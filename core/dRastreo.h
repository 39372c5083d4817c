#pragma once
// The geographic and byte-level toolbox of the program: distances, fence and route tests over
// encoded polylines, the panorama link, the hexadecimal and bit helpers of device data, and the
// reverse geocoding with its process-wide address cache.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;
class TGeoBatchState;

// One vertex of an encoded polyline, in degrees.
struct TLatLon {
    double Lat = 0;
    double Lon = 0;
};

// One position of a batch lookup; `Key` is GeoKey(Lat, Lon), filled by the caller.
struct TGeoPos {
    double Lat = 0;
    double Lon = 0;
    QString Key;
};

using TGeoProgreso = std::function<void(int)>;
using TGeoCompleto = std::function<void()>;

class TRastreo : public QObject {
    Q_OBJECT
public:
    explicit TRastreo(QObject *parent = nullptr);
    ~TRastreo() override;

    // Geometry.
    double distancia_wgs84(double Lat1, double Lon1, double Lat2, double Lon2);
    double HaversineDist(double Lat1, double Lon1, double Lat2, double Lon2);
    static QString RumboCardinal(double Grados);
    bool ContienePunto(double lat, double lon, const QString &polig);
    // Distance in projection units; 1e17 for fewer than two points; throws when no segment
    // gives a distance above 0.
    double distanciaPolilyneP(const QString &polilinea, double lat, double lon);
    QString StreetViewMap(double lat, double lng);

    // A point in projection units (see distanciaPolilyneP).
    struct TPuntoXY {
        double X = 0;
        double Y = 0;
    };
    // Point in a fence whose vertices are already decoded (ContienePunto without the decoding).
    static bool ContienePuntoEn(const QList<TLatLon> &vertices, double lat, double lon);
    // A route prepared once for the corridor test of the reports: its points projected.
    struct TCorredor {
        std::vector<TPuntoXY> Puntos;
    };
    static TCorredor PrepararCorredor(const QString &polilinea);
    // Distance in projection units (whole units, as distanciaPolilyneP measures) from the point
    // to the nearest segment of the route, a distance of 0 included; a segment of two equal
    // points measures to that point. 1e17 for a route of fewer than two points. Never throws.
    static double DistanciaCorredor(const TCorredor &ruta, double lat, double lon);

    // Encoded polylines (precision 1e5): the vertices of a text, and the text of vertices.
    static QList<TLatLon> DecodificarPuntos(const QString &texto);
    static QString CodificarPolilinea(const QList<TLatLon> &puntos);

    // Text and bit helpers.
    QString HexToString(const QString &H);
    QByteArray HexToBin(const QString &HexStr);
    QByteArray HexToBytes(const QString &HexString);
    QString HexToBinStr(const QString &Hexadecimal);
    int BinToInt(const QString &Value);
    QString BinToHex(const QByteArray &Bin);
    QString IntToBin(int Numero, int Digits);
    float IntToFloat(qint64 Valor);
    qint64 ReverseBits(qint64 value, qint64 bits);
    int fin_hex(const QString &H);
    QString extraer_dato_str(QString &cadena, int tam);
    QString extraer_dato(const QString &separador, QString &cadena);
    void SplitStringByPattern(const QString &Input, QStringList &StringList);
    QStringList ExtraerTramasHEX(const QString &Cabecera, const QString &FinTrama, const QString &Cadena);
    QStringList ExtraerTramasTXT(const QString &Cabecera, const QString &FinTrama, const QString &Cadena);

    // Reverse geocoding. Coordinates are number texts with a point; each call blocks its thread
    // until the services answered or timed out.
    QString buscar_cruce_osm(const QString &lat, const QString &lon, const QString &usuario);
    QString buscar_direccion_osm(const QString &Lat, const QString &Lon);
    QString buscar_direccion_osm2(const QString &Lat, const QString &Lon);
    QString buscar_direccion_osm_nominatim(const QString &Lat, const QString &Lon);
    // The program's next turn at public Nominatim (one request a second, shared by every
    // caller); waits for it, and gives false when it is further away than a request's time-out.
    static bool turno_nominatim();

    // The address cache shared by every window.
    static QString GeoKey(double lat, double lon);
    bool GeoCache_Get(const QString &Key, QString &Valor);
    void GeoCache_Set(const QString &Key, const QString &Valor);
    void GeoCache_Clear();
    int GeoCache_Size();
    qint64 GeoCache_Hits();
    qint64 GeoCache_Misses();

    QString geocodificar(double lat, double lon);
    // Looks the positions up in the background, at most 10 at a time; OnProgreso (positions
    // done) and OnCompleto run on the main thread. Once `Dueno` is destroyed nothing more is
    // looked up for the batch and neither is called.
    void geocodificar_lote(const QList<TGeoPos> &Posiciones, TGeoProgreso OnProgreso, TGeoCompleto OnCompleto,
                           QObject *Dueno = nullptr);
    void insertar_geocode_reportes(double lat, double lon);

private:
    friend struct TRastreoAcceso; // tests reach the private helpers through it

    static QString DecodificarPolilinea(const QString &texto);
    static double DistanciaPuntoSegmento(const TPuntoXY &P, const TPuntoXY &A, const TPuntoXY &B);
    static double DistanciaCuadrada(const TPuntoXY &A, const TPuntoXY &B);
    static TPuntoXY LonLatAMercator(double lon, double lat);
    static quint8 HexDigitoAValor(QChar c);
    static int HexCaracterAValor(QChar c, int posicion);

    void LanzarWorkerGeo(std::shared_ptr<TGeoBatchState> Estado);
    static bool EsGeocodificacionValida(const QString &Valor);
    // The geocoder chain from geocoder 2 on; `fallo` tells that no address came because the
    // last request failed, as opposed to the services having none.
    QString direccionOsm2(const QString &Lat, const QString &Lon, bool &fallo);
    QString direccionNominatim(const QString &Lat, const QString &Lon, bool &fallo);
    void enCola(std::function<void()> llamada);

    QHash<QString, QString> FGeoCache;
    std::deque<QString> FGeoCacheFIFO;
    std::mutex FGeoCacheLock;
    std::atomic<qint64> FGeoHits{0};
    std::atomic<qint64> FGeoMisses{0};
    // Batch lookups wait on the network, so they get threads of their own rather than the
    // shared pool's.
    std::unique_ptr<QThreadPool> FPoolGeo;
    std::atomic<bool> FTerminando{false};
};

extern TRastreo *Rastreo;
