// The live device rows of the main data module without a database: row colour and search text on
// every post, the waiting-time flag scoped to one post, the grid's own cursor, the calculated
// ignition fields, and the fixed texts of the module.
#include "SesionPrincipal.h"
#include "Da_base_reglas.h"
#include "dataset/MemTable.h"

#include <gtest/gtest.h>

using namespace sesion;

namespace {
class Registro : public ::testing::Test {
protected:
    Programa m;
    void SetUp() override { m.iniciar(false); }
    void TearDown() override { m.terminar(); }

    void agregar(const QString &id, const QString &estado, double lat = -12.05, double lon = -77.04, int tipo = 5,
                 bool gps = false, double vel = 0)
    {
        DataSet *r = Dat_base->VT_registro;
        r->append();
        r->field("ID").setValue(id);
        r->field("DISPOSITIVO").setValue("AUTO " + id);
        r->field("GRUPO").setValue("NORTE");
        r->field("U_ESTADO").setValue(estado);
        r->field("U_LAT").setValue(lat);
        r->field("U_LON").setValue(lon);
        r->field("TIPO").setValue(tipo);
        r->field("GPS").setValue(gps);
        r->field("U_VELOCIDAD").setValue(vel);
        r->post();
    }
};
} // namespace

TEST_F(Registro, CadaPostColoreaYArmaElTextoDeBusqueda)
{
    agregar("A", "000010000000");
    agregar("B", "010010000000");
    agregar("C", "000000001000", -12.05, -77.04, 2);
    agregar("D", "000010000000", 0, 0);
    DataSet *r = Dat_base->VT_registro;
    r->first();
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_LIMA);
    EXPECT_EQ(r->field("FILTRO").asString(), "AUTO ANORTE");
    r->next();
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_AMARILLO);
    r->next();
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_ROJO);
    r->next();
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_CELESTE);

    // A change of status recolours the row at its next post.
    r->first();
    r->edit();
    r->field("U_ESTADO").setValue("000000000000");
    r->field("GRUPO").setValue("SUR");
    r->post();
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), 0);
    EXPECT_EQ(r->field("FILTRO").asString(), "AUTO ASUR");
}

TEST_F(Registro, EsperaAgotadaValeSoloParaElPostQueLaPuso)
{
    agregar("A", "000010000000");
    agregar("B", "000010000000");
    DataSet *r = Dat_base->VT_registro;

    r->first();
    r->edit();
    r->field("GRUPO").setValue("OTRO");
    Dat_base->espera_agotada = true;
    r->post();
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_NARANJA);
    EXPECT_EQ(r->field("FILTRO").asString(), "AUTO ANORTE");  // left as it was
    EXPECT_FALSE(Dat_base->espera_agotada);

    // A later post of another device (another window, the next frame) is not orange.
    r->next();
    r->edit();
    r->field("U_VELOCIDAD").setValue(30.0);
    r->post();
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_LIMA);

    // The helper sets and clears it around its own post, also when the post fails.
    r->first();
    r->edit();
    Dat_base->postear_registro(true);
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_NARANJA);
    EXPECT_FALSE(Dat_base->espera_agotada);
    r->edit();
    Dat_base->postear_registro(false);
    EXPECT_EQ(r->field("ENCENDIDO").asInteger(), ReglasBase::COLOR_LIMA);
    EXPECT_EQ(r->field("FILTRO").asString(), "AUTO AOTRO");
}

TEST_F(Registro, LaGrillaTieneSuPropioCursor)
{
    DataSet *r = Dat_base->VT_registro;
    DataSet *v = Dat_base->VT_dispositivos;
    agregar("A", "000010000000", -12.05, -77.04, 5, false, 10);
    agregar("B", "000010000000", -12.05, -77.04, 5, false, 45);
    EXPECT_EQ(v->recordCount(), 2);
    v->last();
    ASSERT_EQ(v->field("ID").asString(), "B");
    agregar("C", "000000000000");
    EXPECT_EQ(v->recordCount(), 3);  // a new row shows at once
    EXPECT_EQ(v->field("ID").asString(), "B");

    r->first();
    r->edit();
    r->field("U_VELOCIDAD").setValue(5.0);
    r->post();
    EXPECT_EQ(v->field("ID").asString(), "B");  // updating a device never moves the grid
    r->next();
    EXPECT_EQ(v->field("ID").asString(), "B");

    EXPECT_TRUE(v->field("ENCENDIDO").isReadOnly());
    EXPECT_TRUE(v->field("FILTRO").isReadOnly());
    EXPECT_TRUE(v->field("ESTADOACC").asBoolean());
    EXPECT_EQ(v->field("ESTADOMOV").asString(), "MOVIMIENTO");
    v->first();
    EXPECT_EQ(v->field("ESTADOMOV").asString(), "IDLE");  // after the post at 5 km/h
    v->last();
    EXPECT_FALSE(v->field("ESTADOACC").asBoolean());
    EXPECT_EQ(v->field("ESTADOMOV").asString(), "APAGADO");
}

TEST_F(Registro, TextosYTablasFijas)
{
    using R = TDat_base::ResultadoIngreso;
    EXPECT_EQ(TDat_base::mensaje_ingreso(R::Incorrecto), "USUARIO O CLAVE INCORRECTOS");
    EXPECT_EQ(TDat_base::mensaje_ingreso(R::SinServidor), "NO SE PUDO CONECTAR CON EL SERVIDOR DE APLICACIONES");
    EXPECT_EQ(TDat_base::mensaje_ingreso(R::SinBaseDatos), "NO SE PUDO CONECTAR CON LA BASE DE DATOS");

    // The SIM test comes before the command test, and neither asks anybody.
    EXPECT_EQ(Dat_base->enviar_comando_sms("0", "", 1, true), "DISPOSITIVO SIN NUMERO DE SIM CARD");
    EXPECT_EQ(Dat_base->enviar_comando_sms("0", "RESET#", 1, true), "DISPOSITIVO SIN NUMERO DE SIM CARD");
    EXPECT_EQ(Dat_base->enviar_comando_sms("999111222", "", 1, true), "DISPOSITIVO NO DISPONE DE ESTE COMANDO");

    DataSet *c = Dat_base->MT_calificacion;
    EXPECT_EQ(c->recordCount(), 7);
    EXPECT_DOUBLE_EQ(c->lookup("INFRACCION", "ALARMA DE CHOQUE", "PUNTAJE").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(c->lookup("INFRACCION", "EXCESO DE RPM", "PUNTAJE").toDouble(), 0.3);

    // Nobody signed in: no alert-sound file, and a change saves nothing.
    EXPECT_TRUE(Dat_base->archivo_sonidos().isEmpty());
    Dat_base->agregarSonidoAlerta("SOS", "sound/sos.wav");
    EXPECT_EQ(Dat_base->MT_alertaSonido->recordCount(), 1);
    EXPECT_TRUE(QDir(Dat_zaruruzeza->ruta_sonidos).entryList(QDir::Files).isEmpty());
}
