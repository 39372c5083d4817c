/*
 * Turns a device record into a row of the live list and checks the result with in-memory tables
 * alone. The fixture creates the target table, the device table and a table of two groups. A
 * filling test adds one device, opens a new row in the target with append(), and lets llenar_fila
 * write into that pending row. The caller then posts or cancels it, so a refused device leaves no
 * row behind. The group and text rules are also called directly, to reach cases that the one
 * sample device does not.
 */
#include "ListaDispositivos.h"
#include "base/Errors.h"
#include "dataset/MemTable.h"

#include <gtest/gtest.h>

namespace {
// The two main tables differ in names and types: TIPO_PLAN is a number but PLAN is text, and
// UDIRECCION is text but U_DIR is an integer. Filling a row therefore converts values as well as
// copying them.
struct Tablas {
    MemTable registro{"VT_registro"};
    MemTable dispositivo{"Q_dispositivos"};
    MemTable grupos{"Q_grupos"};
    Tablas()
    {
        for (const char *n : {"CODIGO", "TIPO", "INTERVALO", "U_DIR", "GRUPOCOLOR", "ODOMETRO"})
            registro.addField(n, FieldType::Integer);
        for (const char *n : {"U_LAT", "U_LON", "U_VELOCIDAD", "U_SENSOR1", "U_SENSOR2", "V_SENSOR1", "V_SENSOR1_MIN",
                              "V_SENSOR2", "V_SENSOR2_MIN", "U_VB", "U_VD", "RENDIMIENTO"})
            registro.addField(n, FieldType::Float);
        for (const char *n : {"GPS", "DORMIDO", "SMSCONTROL", "BLOQUEO", "SEGURO", "ACC", "VISUALIZAR"})
            registro.addField(n, FieldType::Boolean);
        for (const char *n : {"ID", "PLACA", "DISPOSITIVO", "PLAN", "CONDUCTOR", "U_ESTADO", "APAGAR", "PRENDER",
                              "SEGUROS1", "SEGUROS2", "CELULAR", "GEOCERCA", "GRUPO"})
            registro.addField(n, FieldType::String, 60);
        registro.addField("U_FECHA", FieldType::DateTime);
        registro.open();

        for (const char *n : {"CODIGO", "TIPO_PLAN", "TIPO_DISPOSITIVO", "INTERVALO", "ODOMETRO", "GRUPO"})
            dispositivo.addField(n, FieldType::LargeInt);
        for (const char *n : {"ULAT", "ULON", "UVEL", "USENSOR1", "USENSOR2", "V_SENSOR1", "V_SENSOR1_MIN", "V_SENSOR2",
                              "V_SENSOR2_MIN", "UVOLT_BAT", "UVOLT_EQUIPO", "RENDIMIENTO_GALON"})
            dispositivo.addField(n, FieldType::Float);
        for (const char *n : {"GPS", "DORMIDO", "SMS_CONTROL", "BLOQUEO", "SEGURO", "ACC"})
            dispositivo.addField(n, FieldType::Boolean);
        for (const char *n : {"ID", "ID_MAIL", "DESCRIPCION", "CONDUCTOR", "UESTADO", "APAGAR", "PRENDER", "SEGUROS",
                              "SEGUROS2", "CELULAR_SIM", "UDIRECCION"})
            dispositivo.addField(n, FieldType::String, 60);
        dispositivo.addField("UFECHA", FieldType::DateTime);
        dispositivo.open();

        grupos.addField("codigo", FieldType::LargeInt);
        grupos.addField("grupo", FieldType::String, 40);
        grupos.addField("color", FieldType::Integer);
        grupos.open();
        // Group 7 has a colour of its own, while group 8 has colour 0 to reach the fallback.
        grupos.appendRecord({7, "NORTE", 0x0000FF});
        grupos.appendRecord({8, "SUR", 0});
    }
    void dispositivoCon(const QString &placa, qint64 grupo, const QString &rumbo)
    {
        // Fields not set here stay unset in the record, so llenar_fila also has to cope with a
        // device that has no date, speed or sensor values.
        dispositivo.append();
        dispositivo.field("CODIGO").setValue(11);
        // The blanks around the ID are deliberate: the live row must hold it trimmed.
        dispositivo.field("ID").setValue(" 862000111 ");
        dispositivo.field("DESCRIPCION").setValue("Camión reparto");
        dispositivo.field("ID_MAIL").setValue(placa);
        dispositivo.field("TIPO_PLAN").setValue(3);
        dispositivo.field("GRUPO").setValue(grupo);
        dispositivo.field("UDIRECCION").setValue(rumbo);
        dispositivo.field("ULAT").setValue(-12.05);
        dispositivo.field("SEGUROS").setValue("OPEN#");
        dispositivo.post();
    }
};
} // namespace

TEST(ListaDispositivos, FillsTheLiveRow)
{
    Tablas t;
    t.dispositivoCon("ABC-123", 7, "271.9");
    // llenar_fila neither appends nor posts; it needs a row that is already being edited, and the
    // caller decides what becomes of it.
    t.registro.append();
    ListaDispositivos::llenar_fila(t.registro, t.dispositivo, &t.grupos);
    t.registro.post();
    EXPECT_EQ(t.registro.field("ID").asString(), "862000111");
    // The description is put in upper case, accented letters included, and joined to ID_MAIL with
    // " - ".
    EXPECT_EQ(t.registro.field("DISPOSITIVO").asString(), "CAMIÓN REPARTO - ABC-123");
    EXPECT_EQ(t.registro.field("PLAN").asString(), "3");
    // The course text "271.9" loses its fraction; rounding would give 272.
    EXPECT_EQ(t.registro.field("U_DIR").asInteger(), 271);
    EXPECT_EQ(t.registro.field("SEGUROS1").asString(), "OPEN#");
    EXPECT_EQ(t.registro.field("GRUPO").asString(), "NORTE");
    EXPECT_EQ(t.registro.field("GRUPOCOLOR").asInteger(), 0x0000FF);
    // VISUALIZAR has no counterpart in the device table, so filling the row has to switch it on.
    EXPECT_TRUE(t.registro.field("VISUALIZAR").asBoolean());
}

TEST(ListaDispositivos, GroupRules)
{
    Tablas t;
    QString nombre;
    int color = 0;
    // nombre and color are reused between the calls, so the unknown code 99 must overwrite "SUR"
    // and not merely leave the variables alone.
    ListaDispositivos::grupo_de(&t.grupos, 8, nombre, color);
    EXPECT_EQ(nombre, "SUR");
    EXPECT_EQ(color, 0x00FF00); // colour 0 keeps green
    ListaDispositivos::grupo_de(&t.grupos, 99, nombre, color);
    EXPECT_EQ(nombre, "SIN AGRUPAR");
    EXPECT_EQ(color, 0x00FF00);
    // With an empty second argument the " - " is left out too. When it is given, it keeps its own
    // letter case: "xy-1" stays lower case beside "MOTO".
    EXPECT_EQ(ListaDispositivos::texto_dispositivo("moto", ""), "MOTO");
    EXPECT_EQ(ListaDispositivos::texto_dispositivo("moto", "xy-1", "CALLAO"), "MOTO - xy-1 CALLAO");
}

TEST(ListaDispositivos, BadCourseIsRefused)
{
    Tablas t;
    t.dispositivoCon("", 7, "norte");
    t.registro.append();
    // "norte" cannot be read as a number, so the fill throws while the row is still pending.
    // cancel() then discards it, which the count of 0 confirms.
    EXPECT_THROW(ListaDispositivos::llenar_fila(t.registro, t.dispositivo, &t.grupos), Exception);
    t.registro.cancel();
    EXPECT_EQ(t.registro.recordCount(), 0);
}
