// Points-of-interest rules without a window: the import file's encodings and lines, the rows an
// import posts, deleting one owner's points and the nearby-device search at its radius.
#include "ReglasPuntosInteres.h"
#include "base/Errors.h"
#include "dRastreo.h"
#include "dataset/MemTable.h"

#include <gtest/gtest.h>

using namespace ReglasPuntosInteres;

namespace {

// Builds an empty, open table in memory. The order of the fields matters: appendRecord in the
// tests below fills them by position, as owner, description, latitude, longitude.
std::unique_ptr<MemTable> puntos()
{
    auto t = std::make_unique<MemTable>(QStringLiteral("Q_p_interes"));
    t->addField(QStringLiteral("usuario"), FieldType::LargeInt);
    t->addField(QStringLiteral("descripcion"), FieldType::String, 60);
    t->addField(QStringLiteral("lat"), FieldType::Float);
    t->addField(QStringLiteral("lon"), FieldType::Float);
    t->open();
    return t;
}

// Writes each row as owner|lat|lon|description, which is not the order of the columns. It walks
// the table with the table's own cursor and leaves that cursor at the end.
QStringList filas(DataSet &t)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(t.field("usuario").asString(), t.field("lat").asString(), t.field("lon").asString(),
                        t.field("descripcion").asString());
    return out;
}

} // namespace

TEST(ReglasPuntosInteres, LinesOfTheFile)
{
    // CR LF, LF and CR each end a line. A break at the end of the file adds no line, but an empty
    // line in the middle is kept, and leer_linea then reports it as not valid. Bytes without a
    // mark that are not valid UTF-8 are read as Windows-1252: \xD3 followed by N cannot be UTF-8.
    const struct {
        const char *caso;
        // The UTF-16 cases pass their length, 14 and 12 bytes, because a plain literal would end
        // at its first zero byte. The literals are split before a digit so that it does not become
        // part of the \x or \0 escape in front of it.
        QByteArray bytes;
        QStringList lineas;
    } casos[] = {
        {"CR LF, last break adds nothing", "1;2;A\r\n3;4;B\r\n", {"1;2;A", "3;4;B"}},
        {"LF and CR", "1;2;A\n3;4;B\r5;6;C", {"1;2;A", "3;4;B", "5;6;C"}},
        {"empty line in the middle", "1;2;A\n\n3;4;B\n", {"1;2;A", "", "3;4;B"}},
        {"empty file", "", {}},
        {"UTF-8", "1;2;CAMIÓN\n", {"1;2;CAMIÓN"}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "1;2;ÑANDÚ", {"1;2;ÑANDÚ"}},
        {"Windows-1252", "1;2;CAMI\xD3N \x80 \x93X\x94\r\n", {QString::fromUtf8("1;2;CAMIÓN € “X”")}},
        {"UTF-16 LE", QByteArray("\xFF\xFE" "1\0;\0" "2\0;\0\xD1\0\n\0", 14), {"1;2;Ñ"}},
        {"UTF-16 BE", QByteArray("\xFE\xFF\0" "1\0;\0" "2\0;\0\xD1", 12), {"1;2;Ñ"}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(lineas_archivo(c.bytes), c.lineas) << c.caso;
}

TEST(ReglasPuntosInteres, ReadingALine)
{
    const QString formato = kFormatoNoValido;
    const struct {
        const char *linea;
        bool valida;
        double lat;
        double lon;
        // In a bad line the tail is what remains after at most two semicolons have been taken:
        // "1.5;2.5" leaves "2.5" and "1.5" leaves itself.
        QString descripcion;  // or the message's tail
    } casos[] = {
        {"-0.180653;-78.467834;OFICINA CENTRAL", true, -0.180653, -78.467834, "OFICINA CENTRAL"},
        {"  1.5 ; 2.5 ;  TIENDA;NORTE \t", true, 1.5, 2.5, "TIENDA;NORTE"},
        {"1.5;2.5;", true, 1.5, 2.5, ""},
        {"90;-180;POLO", true, 90, -180, "POLO"},
        {"abc;2.5;X", false, 0, 0, "X"},
        {"1.5", false, 0, 0, "1.5"},
        {"1.5;2.5", false, 0, 0, "2.5"},
        {"1,5;2,5;X", false, 0, 0, "X"},
        {"", false, 0, 0, ""},
        {"LAT;LON;NOMBRE", false, 0, 0, "NOMBRE"},
        {"90.5;0;FUERA", false, 0, 0, "FUERA"},
        {"0;180.01;FUERA", false, 0, 0, "FUERA"},
        {"-91;0;FUERA", false, 0, 0, "FUERA"},
    };
    // The first two semicolons separate the fields and later ones belong to the name, as in
    // "TIENDA;NORTE". Fields are trimmed, an empty name is accepted, a decimal comma is not, and
    // the limits of 90 and 180 degrees are themselves valid.
    for (const auto &c : casos) {
        const Linea l = leer_linea(QString::fromLatin1(c.linea));
        EXPECT_EQ(l.valida, c.valida) << c.linea;
        if (c.valida) {
            EXPECT_DOUBLE_EQ(l.lat, c.lat) << c.linea;
            EXPECT_DOUBLE_EQ(l.lon, c.lon) << c.linea;
            EXPECT_EQ(l.descripcion, c.descripcion) << c.linea;
            EXPECT_EQ(l.mensaje, "") << c.linea;
        } else {
            // The coordinates of a bad line are not compared; the zeros in the table are fillers.
            EXPECT_EQ(l.mensaje, formato + c.descripcion) << c.linea;
        }
    }
    // A name longer than the column is cut to 60 characters.
    const Linea larga = leer_linea(QStringLiteral("1;2;") + QString(70, QLatin1Char('N')) + QStringLiteral("Z"));
    ASSERT_TRUE(larga.valida);
    EXPECT_EQ(larga.descripcion, QString(60, QLatin1Char('N')));
}

TEST(ReglasPuntosInteres, ImportStopsAtTheFirstBadLineAndKeepsWhatCameBefore)
{
    auto t = puntos();
    int avisos = 0;
    // Rows are posted one by one as their lines are read, so the two before the bad line stay in
    // the table. The last line is well formed but is not reached. The callback runs once for each
    // row imported, hence two notices.
    const Importacion r = importar(*t, {"-12.05;-77.04;ALMACEN", "-12.1;-77.0;TIENDA;NORTE", "1,5;2,5;X", "3;4;NUNCA"},
                                   4558, [&](int) { ++avisos; });
    EXPECT_EQ(r.importados, 2);
    EXPECT_EQ(r.mensaje, "FORMATO DE ARCHIVO NO VALIDO: X");
    EXPECT_EQ(avisos, 2);
    EXPECT_EQ(filas(*t), QStringList({"4558|-12.05|-77.04|ALMACEN", "4558|-12.1|-77|TIENDA;NORTE"}));
    // The table must not be left in an open insert after the stop.
    EXPECT_EQ(t->state(), DataSetState::Browse);

    // The callback may be left out. An empty message is how the caller knows that the whole file
    // went in.
    const Importacion todo = importar(*t, {"5;6;E"}, 7);
    EXPECT_EQ(todo.importados, 1);
    EXPECT_EQ(todo.mensaje, "");
}

TEST(ReglasPuntosInteres, ImportIsRefusedWhileAPointIsBeingEdited)
{
    auto t = puntos();
    t->appendRecord({1, "A", 1.0, 2.0});
    t->edit();
    t->field("descripcion").setValue("CAMBIADO");
    // A try block is used instead of EXPECT_THROW because the message is compared too.
    try {
        importar(*t, {"3;4;B"}, 1);
        // Reached when nothing is thrown; it ends the test there.
        FAIL() << "an import while editing must be refused";
    } catch (const UserError &e) {
        EXPECT_EQ(e.message(), kImportarEnEdicion);
    }
    // The edit in progress is the user's: neither posted nor lost.
    EXPECT_EQ(t->state(), DataSetState::Edit);
    EXPECT_EQ(t->field("descripcion").asString(), "CAMBIADO");
    EXPECT_EQ(t->recordCount(), 1);
}

TEST(ReglasPuntosInteres, ARefusedPostCancelsItsRowAndStopsTheImport)
{
    auto t = puntos();
    // Plays the part of a database that refuses a row at the moment of posting.
    t->beforePost = [](DataSet &d) {
        if (d.field("descripcion").asString() == QLatin1String("MALO"))
            throw Exception(QStringLiteral("Duplicate entry"));
    };
    // A bad line comes back as a message in the result, but a refused post leaves importar as an
    // exception. The refused row is cancelled first, so the table is back in Browse, with the
    // earlier row kept and the later one not tried.
    EXPECT_THROW(importar(*t, {"1;2;BUENO", "3;4;MALO", "5;6;OTRO"}, 1), Exception);
    EXPECT_EQ(filas(*t), QStringList({"1|1|2|BUENO"}));
    EXPECT_EQ(t->state(), DataSetState::Browse);
}

TEST(ReglasPuntosInteres, DeleteAllLeavesOtherOwnersPoints)
{
    auto t = puntos();
    t->appendRecord({10, "MIO 1", 1.0, 1.0});
    t->appendRecord({20, "DEL HIJO", 2.0, 2.0});
    // The owner's rows stand next to each other on purpose: where a delete brings the following
    // row under the cursor, a scan that also stepped forward would miss one of them.
    t->appendRecord({10, "MIO 2", 3.0, 3.0});
    t->appendRecord({10, "MIO 3", 4.0, 4.0});
    EXPECT_EQ(eliminar_todos(*t, 10), 3);
    EXPECT_EQ(filas(*t), QStringList({"20|2|2|DEL HIJO"}));
    // With nothing left to delete the result is 0, not an error.
    EXPECT_EQ(eliminar_todos(*t, 10), 0);
    EXPECT_EQ(eliminar_todos(*t, 20), 1);
    EXPECT_TRUE(t->isEmpty());
}

TEST(ReglasPuntosInteres, NearbyDevicesAtTheRadiusInWholeMetres)
{
    // The shared object is created when no earlier test has done so, and it stays for the tests
    // that follow.
    if (!Rastreo)
        Rastreo = new TRastreo;
    // Kilometres become whole metres by cutting, not rounding: 0.9999 km is 999.9 m and gives 999.
    EXPECT_EQ(metros(0.9999), 999);
    EXPECT_EQ(metros(0.5), 500);
    EXPECT_EQ(metros(0.0), 0);

    MemTable registro(QStringLiteral("VT_registro"));
    registro.addField(QStringLiteral("DISPOSITIVO"), FieldType::String, 60);
    registro.addField(QStringLiteral("U_LAT"), FieldType::Float);
    registro.addField(QStringLiteral("U_LON"), FieldType::Float);
    registro.addField(QStringLiteral("U_VD"), FieldType::Float);
    registro.open();
    // Along a meridian one metre is 1 / 111194.93 degrees (radius 6371 km): these devices stand
    // 500.6 m, 501.2 m, 0 m and 10 km north of the point.
    const double grado = 6371.0 * 3.14159265358979323846 / 180.0 * 1000;
    // The radius is compared with the cut metres and is inclusive: 500.6 m counts as 500 and falls
    // within a radius of 500, while 501.2 m counts as 501 and does not.
    registro.appendRecord({"A 500.6 M", -12.0 + 500.6 / grado, -77.0, 12.5});
    registro.appendRecord({"B 501.2 M", -12.0 + 501.2 / grado, -77.0, 11.0});
    registro.appendRecord({"C ENCIMA", -12.0, -77.0, 13.0});
    registro.appendRecord({"D LEJOS", -12.0 + 10000 / grado, -77.0, 4.0});
    // Puts the cursor on the second row, so the later check on recNo can show that the search
    // returns it to where the user had it.
    registro.setRecNo(2);

    MemTable destino(QStringLiteral("VT_dispositivos_cercanos"));
    destino.addField(QStringLiteral("punto"), FieldType::String, 60);
    destino.addField(QStringLiteral("dispositivo"), FieldType::String, 60);
    destino.addField(QStringLiteral("distancia"), FieldType::Float);
    destino.addField(QStringLiteral("bat"), FieldType::Float);
    destino.open();
    destino.appendRecord({"VIEJO", "X", 1.0, 1.0});

    // The search first clears the old row, then writes the point's name, the device, the whole
    // metres and the U_VD value as bat.
    dispositivos_cercanos("ALMACEN", -12.0, -77.0, 500, registro, destino);
    QStringList vistos;
    for (destino.first(); !destino.eof(); destino.next())
        vistos << QStringLiteral("%1|%2|%3|%4")
                      .arg(destino.field("punto").asString(), destino.field("dispositivo").asString(),
                           destino.field("distancia").asString(), destino.field("bat").asString());
    EXPECT_EQ(vistos, QStringList({"ALMACEN|A 500.6 M|500|12.5", "ALMACEN|C ENCIMA|0|13"}));
    EXPECT_EQ(registro.recNo(), 2);

    // One metre more takes in the device at 501.2 m, making three; the one at 10 km stays out.
    dispositivos_cercanos("ALMACEN", -12.0, -77.0, 501, registro, destino);
    EXPECT_EQ(destino.recordCount(), 3);
}
