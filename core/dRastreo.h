#pragma once
// The geographic and byte-level toolbox of the program: distances, fence and route tests over
// encoded polylines, the panorama link, and the hexadecimal and bit helpers of device data.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One vertex of an encoded polyline, in degrees.
struct TLatLon {
    double Lat = 0;
    double Lon = 0;
};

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

private:
    friend struct TRastreoAcceso; // tests reach the private helpers through it

    struct TPuntoXY {
        double X = 0;
        double Y = 0;
    };

    static QString DecodificarPolilinea(const QString &texto);
    static double DistanciaPuntoSegmento(const TPuntoXY &P, const TPuntoXY &A, const TPuntoXY &B);
    static double DistanciaCuadrada(const TPuntoXY &A, const TPuntoXY &B);
    static TPuntoXY LonLatAMercator(double lon, double lat);
    static quint8 HexDigitoAValor(QChar c);
    static int HexCaracterAValor(QChar c, int posicion);
};

extern TRastreo *Rastreo;
