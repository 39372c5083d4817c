// Fence editor rules without a window: the checks before a fence is saved, the stored geometry,
// the notification choice and the limits of the link columns.
#include "ReglasCercas.h"
#include "base/Errors.h"
#include "dataset/MemTable.h"
#include "map/MapGeometry.h"

#include <gtest/gtest.h>

using namespace ReglasCercas;

namespace {

// A fresh in-memory table with the columns the rules use. It has to be open before a row can be
// appended.
std::unique_ptr<MemTable> cercas()
{
    auto t = std::make_unique<MemTable>(QStringLiteral("Q_cercas"));
    t->addField(QStringLiteral("descripcion"), FieldType::String, 20);
    t->addField(QStringLiteral("color"), FieldType::LargeInt);
    t->addField(QStringLiteral("cerca"), FieldType::Blob);
    t->addField(QStringLiteral("tipo"), FieldType::Boolean);
    t->open();
    return t;
}

} // namespace

TEST(ReglasCercas, ChecksBeforeSavingInTheirOrder)
{
    // Three vertices of a small triangle, as the map encodes them.
    const QString triangulo = MapGeometry::encodePolyline({{-12.05, -77.05}, {-12.05, -77.0}, {-12.1, -77.02}});
    const QVariant nulo;
    // A shape that was not drawn is refused before anything is stored. Once there is one, its
    // bytes go into the row even if the name, the colour or the lack of vertices then stops the
    // save. Black (0) counts as no colour, just like null, and a name of blanks or control
    // characters counts as empty. A drawn route without vertices gets the polygon message, and a
    // single vertex is enough to pass.
    const struct {
        const char *caso;
        bool ruta;
        bool hayForma;
        QString codificada;
        QString descripcion;
        QVariant color;
        QString mensaje;      // empty: the row may be posted
        bool cercaGuardada;   // `cerca` holds the shape's bytes afterwards
    } casos[] = {
        {"polygon not drawn", false, false, {}, "ZONA", 255, kDibujePoligono, false},
        {"route not drawn", true, false, {}, "ZONA", 255, kDibujeRuta, false},
        {"no name", false, true, triangulo, "   ", 255, kNombre, true},
        {"name of control characters", false, true, triangulo, "\t\r", 255, kNombre, true},
        {"black", false, true, triangulo, "ZONA", 0, kColor, true},
        {"no colour", false, true, triangulo, "ZONA", nulo, kColor, true},
        {"polygon without vertices", false, true, QString(), "ZONA", 255, kDibujePoligono, true},
        {"route without vertices", true, true, QString(), "RUTA", 255, kDibujePoligono, true},
        {"polygon", false, true, triangulo, "ZONA", 255, {}, true},
        {"route", true, true, triangulo, " RUTA ", 0x800000, {}, true},
        {"polygon of one vertex", false, true, MapGeometry::encodePolyline({{1, 2}}), "P", 1, {}, true},
    };
    for (const auto &c : casos) {
        auto t = cercas();
        t->append();
        // The call below receives no route flag, so it has to find the kind of fence in the row.
        // The fields must therefore be filled first.
        t->field("tipo").setValue(c.ruta);
        t->field("descripcion").setValue(c.descripcion);
        t->field("color").setValue(c.color);
        // Stays empty when nothing is thrown, which is how an accepted row matches its expected
        // empty message.
        QString mensaje;
        try {
            antes_de_grabar(*t, c.hayForma, c.codificada);
        } catch (const UserError &e) {
            mensaje = e.message();
        }
        EXPECT_EQ(mensaje, c.mensaje) << c.caso;
        // The checks neither post nor cancel: the row is still being inserted, whether it was
        // accepted or refused.
        EXPECT_EQ(t->state(), DataSetState::Insert) << c.caso;
        if (c.cercaGuardada)
            EXPECT_EQ(t->field("cerca").asBytes(), c.codificada.toLatin1()) << c.caso;
        else
            EXPECT_TRUE(t->field("cerca").isNull()) << c.caso;
    }
}

TEST(ReglasCercas, GeometryBytesReadBackAsTheSameVertices)
{
    // The format stores each vertex as a difference from the one before, to five decimals: the
    // second is kept as +2.2 and -0.75. These values have at most three decimals, so no rounding
    // is expected on the way back.
    const QList<GeoPoint> puntos{{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
    const QByteArray b = bytes_cerca(MapGeometry::encodePolyline(puntos));
    // The published example of the format.
    EXPECT_EQ(b, QByteArray("_p~iF~ps|U_ulLnnqC_mqNvxq`@"));
    EXPECT_EQ(MapGeometry::decodePolyline(texto_cerca(b)), puntos);
}

TEST(ReglasCercas, NotificationChoice)
{
    EXPECT_EQ(opciones_notificacion(), QStringList({"ENTRADA Y SALIDA", "ENTRADA", "SALIDA"}));
    const struct {
        const char *opcion;
        bool entra;
        bool sale;
    } casos[] = {{"ENTRADA Y SALIDA", true, true}, {"ENTRADA", true, false}, {"SALIDA", false, true}, {"", false, false}};
    for (const auto &c : casos) {
        // Both flags start as the opposite of the expected value, so the function has to write
        // each of them. With an empty choice both start true and must come back false.
        bool entra = !c.entra, sale = !c.sale;
        notificacion(QString::fromLatin1(c.opcion), entra, sale);
        EXPECT_EQ(entra, c.entra) << c.opcion;
        EXPECT_EQ(sale, c.sale) << c.opcion;
    }
}

// An empty text means the link is allowed; otherwise the text is the message for the user.
TEST(ReglasCercas, LinksThatTheColumnsCannotHold)
{
    EXPECT_EQ(revisar_enlace(12, "864507031245871"), "");
    // Both limits are inclusive: 32767 is the largest signed 16-bit number, and this identifier
    // has exactly 16 characters.
    EXPECT_EQ(revisar_enlace(32767, "1234567890123456"), "");
    EXPECT_EQ(revisar_enlace(32768, "1"),
              "LA CERCA 32768 NO PUEDE TENER DISPOSITIVOS ASIGNADOS: SU CODIGO SUPERA 32767");
    // As a signed 16-bit number 65535 would turn into -1, so the check has to work on the wider
    // value and name it unchanged.
    EXPECT_EQ(revisar_enlace(65535, "1"),
              "LA CERCA 65535 NO PUEDE TENER DISPOSITIVOS ASIGNADOS: SU CODIGO SUPERA 32767");
    EXPECT_EQ(revisar_enlace(12, "12345678901234567"),
              "EL DISPOSITIVO 12345678901234567 NO PUEDE ASIGNARSE: SU IDENTIFICADOR SUPERA LOS 16 CARACTERES");
    // A fence not saved yet has no code.
    EXPECT_EQ(revisar_enlace(QVariant(), "1"), "GRABE LA CERCA ANTES DE ASIGNARLE DISPOSITIVOS");
    // A code of 0 is treated like null, as a fence that has not been saved.
    EXPECT_EQ(revisar_enlace(0, "1"), "GRABE LA CERCA ANTES DE ASIGNARLE DISPOSITIVOS");
}
