// Rules of the alert and camera windows: the positions a batch address lookup asks for, the
// camera check and command, which media-server names are listed and which may become files, and
// the photo cards' thumbnails.
#include "MiniaturasFotos.h"
#include "ReglasAlertas.h"
#include "base/Errors.h"
#include "dRastreo.h"
#include "dataset/MemTable.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

struct Punto {
    double lat, lon;
};

// The message of the user error `fn` throws, "<sin error>" when none.
template <class Fn> QString mensaje(Fn fn)
{
    // Only UserError is turned into text; another exception type passes through and fails the
    // calling test.
    try {
        fn();
    } catch (const UserError &e) {
        return e.message();
    }
    return QStringLiteral("<sin error>");
}

// Builds the picture in memory, so the thumbnail tests need no image files.
QByteArray jpeg(int ancho, int alto)
{
    QImage img(ancho, alto, QImage::Format_RGB32);
    // A QImage made from a size has uninitialised pixels, so it is filled before it is encoded.
    img.fill(QColor(30, 120, 200));
    QByteArray bytes;
    // The buffer writes through a pointer into `bytes`, which therefore has to be declared before
    // it.
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return bytes;
}

} // namespace

TEST(ReglasAlertas, PosicionesSinDireccionDelLote)
{
    // `conocidas` are the positions put into the address cache before the call; `esperadas` are
    // the keys that must still be asked for, in row order.
    struct Caso {
        const char *nombre;
        QList<Punto> filas;
        QList<Punto> conocidas;
        QStringList esperadas;
    };
    // In the last case the row at 0,0 is dropped and so is -12.2, which is cached. The repeated
    // -12.3 stays twice, as duplicates aren't merged, and 0,-77.4 stays because only both
    // coordinates at 0 mean no position. Keys are written with five decimals.
    const QList<Caso> casos = {
        {"sin filas", {}, {}, {}},
        {"filas en 0,0", {{0, 0}, {0, 0}}, {}, {}},
        {"todas en la cache", {{-12.1, -77.1}, {-12.2, -77.2}}, {{-12.1, -77.1}, {-12.2, -77.2}}, {}},
        {"dos sin direccion, repetidas y una coordenada en 0",
         {{-12.1, -77.1}, {0, 0}, {-12.3, -77.3}, {-12.2, -77.2}, {-12.3, -77.3}, {0, -77.4}},
         {{-12.2, -77.2}},
         {"-12.10000|-77.10000", "-12.30000|-77.30000", "-12.30000|-77.30000", "0.00000|-77.40000"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TRastreo rastreo;
        // The cache is filled through GeoKey, so the stored keys have the same form as the ones
        // compared below.
        for (const Punto &p : c.conocidas)
            rastreo.GeoCache_Set(TRastreo::GeoKey(p.lat, p.lon), QStringLiteral("AV. CONOCIDA"));
        MemTable t(QStringLiteral("MT_alertas"));
        t.addField(QStringLiteral("ALERTA"), FieldType::String, 40);
        t.addField(QStringLiteral("LAT"), FieldType::Float);
        t.addField(QStringLiteral("LON"), FieldType::Float);
        t.open();
        for (const Punto &p : c.filas)
            t.appendRecord({QStringLiteral("SOS"), p.lat, p.lon});
        // Moves the cursor off the first row before the call. The first row's -12.1 is still
        // expected in the last case, so the walk must cover the whole table and not start at the
        // current record. The table without rows has no record to move to.
        if (!t.isEmpty())
            t.setRecNo(2);
        const QList<TGeoPos> lista = ReglasAlertas::posiciones_sin_direccion(t, rastreo);
        QStringList claves;
        for (const TGeoPos &p : lista) {
            claves << p.Key;
            // Each position's key has to agree with its own coordinates, since an answer for it
            // would be cached under that key.
            EXPECT_EQ(TRastreo::GeoKey(p.Lat, p.Lon), p.Key);
        }
        EXPECT_EQ(claves, c.esperadas);
    }
}

TEST(ReglasAlertas, TituloDeLaVentana)
{
    // Unit and group are joined by a bare hyphen, without spaces.
    EXPECT_EQ(ReglasAlertas::titulo_alertas(QStringLiteral("CAMION 7"), QStringLiteral("NORTE")),
              QStringLiteral("ALERTAS Y EVENTOS DE: CAMION 7-NORTE"));
}

TEST(Camara, SoloElTipoTresTieneCamara)
{
    // Includes 33 and -3, so a check that looked at the digit or the absolute value would fail.
    for (int tipo : {0, 1, 2, 4, 12, 14, 22, 48, -3, 33})
        EXPECT_EQ(mensaje([tipo] { Camara::verificar_tipo(tipo); }), QStringLiteral("DISPOSITIVO NO SOPORTA CAMARA"))
            << tipo;
    EXPECT_EQ(mensaje([] { Camara::verificar_tipo(3); }), QStringLiteral("<sin error>"));
}

TEST(Camara, ComandoDeFotoPorEntradaDeLaLista)
{
    // The comparison is exact, down to the first entry, which has no full stop after "min" while
    // the others do.
    EXPECT_EQ(Camara::intervalos(),
              (QStringList{QStringLiteral("FOTO CADA 10 min"), QStringLiteral("FOTO CADA 20 min."),
                           QStringLiteral("FOTO CADA 30 min."), QStringLiteral("FOTO CADA 60 min.")}));
    // Indices 0 to 2 give 10, 20 and 30 minutes. Index 3 gives 60, and so do the values outside
    // the list, such as -1 for no selection, instead of an error.
    const std::pair<int, const char *> casos[] = {
        {0, "*482916,200,10,999#"}, {1, "*482916,200,20,999#"}, {2, "*482916,200,30,999#"},
        {3, "*482916,200,60,999#"}, {-1, "*482916,200,60,999#"}, {7, "*482916,200,60,999#"}};
    for (const auto &[indice, comando] : casos)
        EXPECT_EQ(Camara::comando_foto(QStringLiteral("482916"), indice), QString::fromLatin1(comando)) << indice;
}

TEST(Camara, ClaveVaciaOMalFormadaRechazadaSinMostrarla)
{
    // An empty key has its own message, so a missing setting can be told from a badly written one.
    EXPECT_EQ(mensaje([] { Camara::comando_foto(QString(), 0); }),
              QStringLiteral("NO ESTA CONFIGURADA LA CLAVE DE COMANDOS DE LA CAMARA"));
    // The key is sent between an asterisk and a comma, so a comma inside it would shift the
    // command's fields. The last entry is six full-width digits: QChar::isDigit accepts them, so
    // the check has to ask for ASCII 0 to 9. They are also why the text is read as UTF-8 and not
    // Latin-1.
    for (const char *clave : {"48291", "4829167", "48a916", " 482916", "482916 ", "48291,", "482,16", "４８２９１６"}) {
        const QString m = mensaje([clave] { Camara::comando_foto(QString::fromUtf8(clave), 1); });
        EXPECT_EQ(m, QStringLiteral("LA CLAVE DE COMANDOS DE LA CAMARA DEBE TENER SEIS DIGITOS")) << clave;
        // The message is shown to the user and must not repeat the key. Trimming makes the check
        // stricter for the keys with a space at one end, where a message holding just the digits
        // would otherwise pass.
        EXPECT_FALSE(m.contains(QString::fromUtf8(clave).trimmed()));
    }
}

TEST(MediosFtp, TipoPorElTextoEntreElPrimerYElSegundoPunto)
{
    // "clip.mp4.tmp" is a video because "mp4" follows the first dot, while "a.b.jpg" has "b" there
    // and gets no type. In "a..mp4" the text between the dots is empty. Case is ignored, but the
    // extension must match whole: "mp4x" is nothing.
    const std::pair<const char *, const char *> casos[] = {
        {"clip.mp4", "VIDEO"},   {"foto.JPG", "FOTO"},       {"foto.jpeg", "FOTO"}, {"FOTO.JpEg", "FOTO"},
        {"data.txt", ""},        {"a.b.jpg", ""},            {"clip.mp4.tmp", "VIDEO"}, {"sinpunto", ""},
        {".jpg", "FOTO"},        {"clip.", ""},              {"a..mp4", ""},       {"clip.mp4x", ""},
    };
    for (const auto &[nombre, tipo] : casos)
        EXPECT_EQ(MediosFtp::tipo_archivo(QString::fromLatin1(nombre)), QString::fromLatin1(tipo)) << nombre;
}

TEST(MediosFtp, NombresQueNoSalenDeLaCarpeta)
{
    // Both kinds of slash are refused whatever the platform, and so are two dots in a row, even in
    // "clip..mp4", which has no separator. Control characters are refused too. The name with a NUL
    // passes its length of 9, because without it the text would end at "clip" and be an acceptable
    // name.
    const QString rechazados[] = {QString(),
                                  QStringLiteral("."),
                                  QStringLiteral(".."),
                                  QStringLiteral("/"),
                                  QStringLiteral("\\"),
                                  QStringLiteral("../clip.mp4"),
                                  QStringLiteral("sub/clip.mp4"),
                                  QStringLiteral("sub\\clip.mp4"),
                                  QStringLiteral("clip..mp4"),
                                  QStringLiteral("/etc/passwd.jpg"),
                                  QString::fromLatin1("clip\0.mp4", 9),
                                  QStringLiteral("clip\r\n.mp4"),
                                  QStringLiteral("864507031245871/.."),
                                  QStringLiteral("..\\..\\x.jpg")};
    for (const QString &n : rechazados)
        EXPECT_FALSE(MediosFtp::nombre_seguro(n)) << n.toStdString();
    // Spaces, a leading dot, several single dots and a name without an extension are all allowed.
    for (const char *n : {"clip.mp4", "864507031245871", "foto 1.JPG", ".oculto.jpg", "a.b.c"})
        EXPECT_TRUE(MediosFtp::nombre_seguro(QString::fromLatin1(n))) << n;
}

TEST(MiniaturasFotos, TarjetasConMiniaturasYNoConLaFotoEntera)
{
    const QByteArray grande = jpeg(1600, 1200);
    const QImage m = MiniaturasFotos::miniatura(grande, QSize(160, 120));
    EXPECT_EQ(m.size(), QSize(160, 120));
    // The proportions are kept and the tighter side decides: 1200 to 120 is a tenth, so 600
    // becomes 60 and not 160.
    EXPECT_EQ(MiniaturasFotos::miniatura(jpeg(600, 1200), QSize(160, 120)).size(), QSize(60, 120));
    EXPECT_EQ(MiniaturasFotos::miniatura(jpeg(80, 40), QSize(160, 120)).size(), QSize(80, 40)); // never enlarged
    // Bytes that can't be decoded, or no bytes, give a null image and no exception.
    EXPECT_TRUE(MiniaturasFotos::miniatura(QByteArray("no es una foto"), QSize(160, 120)).isNull());
    EXPECT_TRUE(MiniaturasFotos::miniatura(QByteArray(), QSize(160, 120)).isNull());

    MemTable t(QStringLiteral("Q_fotos"));
    t.addField(QStringLiteral("fecha"), FieldType::DateTime);
    t.addField(QStringLiteral("foto"), FieldType::Blob);
    t.open();
    t.appendRecord({QDateTime(QDate(2025, 5, 2), QTime(8, 30, 5)), grande});
    t.appendRecord({QDateTime(QDate(2025, 5, 2), QTime(9, 0, 0)), jpeg(1200, 1600)});
    // The model works on the table through a pointer, so `t` is declared first and is destroyed
    // after it.
    MiniaturasFotos modelo(&t, QSize(160, 120));
    ASSERT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.guardadas(), 0); // nothing decoded before a card is painted
    EXPECT_EQ(modelo.index(0).data().toString(), QStringLiteral("02/05/2025 08:30:05"));
    // The picture travels as a QImage in the decoration role; asking for it is what decodes the
    // photo and stores its thumbnail.
    EXPECT_EQ(modelo.index(0).data(Qt::DecorationRole).value<QImage>().size(), QSize(160, 120));
    // 1200x1600 in a box of 160x120 is scaled by 120/1600 = 0.075, which gives 90x120.
    EXPECT_EQ(modelo.index(1).data(Qt::DecorationRole).value<QImage>().size(), QSize(90, 120));
    EXPECT_EQ(modelo.guardadas(), 2);
    // A row added behind the model's back must reach it: the count goes to 3 and the stored
    // thumbnails are dropped, so a card can't show the picture of another row after a change.
    t.appendRecord({QDateTime(QDate(2025, 5, 2), QTime(10, 0, 0)), jpeg(320, 240)});
    EXPECT_EQ(modelo.rowCount(), 3);
    EXPECT_EQ(modelo.guardadas(), 0);
}
