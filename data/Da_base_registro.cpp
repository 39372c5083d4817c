/*
 * Turns the current row of Q_dispositivos into a VT_registro row held in a RowBatch. The
 * constructor finds the fields and columns once and notes which related datasets can be used, so
 * that many devices can be read with one reader. llenar() then writes the values in the order of
 * kDestinos, and reglas() derives colour and filter text from what llenar() left in the batch, so
 * it has to run second. Both work on the batch's last row, which the caller must have added. Group
 * answers are remembered, so later changes in Q_grupos are not seen by the same reader.
 */
#include "Da_base_registro.h"

#include "Da_base.h"
#include "Da_base_reglas.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <cstring>

namespace {

// VT_registro's fields in the order valores() fills them.
const char *const kDestinos[] = {
    "CODIGO",   "GPS",      "ID",          "PLACA",     "DISPOSITIVO", "DORMIDO",  "PLAN",
    "CONDUCTOR", "U_LAT",   "U_LON",       "U_VELOCIDAD", "U_FECHA",   "U_ESTADO", "U_SENSOR1",
    "U_SENSOR2", "V_SENSOR1", "V_SENSOR1_MIN", "V_SENSOR2", "V_SENSOR2_MIN", "U_VB", "U_VD",
    "TIPO",     "RENDIMIENTO", "APAGAR",   "PRENDER",   "SEGUROS1",    "SEGUROS2", "CELULAR",
    "SMSCONTROL", "BLOQUEO", "SEGURO",     "ACC",       "ODOMETRO",    "INTERVALO", "U_DIR",
    "GEOCERCA", "VISUALIZAR", "GRUPO",     "GRUPOCOLOR"};

// Q_dispositivos' columns read, by their index here.
enum Origen {
    // These values index kOrigenes and m_origen, so a new column must be added at the same
    // position in both lists, before O_CUENTA.
    O_CODIGO, O_GPS, O_ID, O_ID_MAIL, O_DESCRIPCION, O_DORMIDO, O_TIPO_PLAN, O_CONDUCTOR, O_ULAT, O_ULON,
    O_UVEL, O_UFECHA, O_UESTADO, O_USENSOR1, O_USENSOR2, O_V_SENSOR1, O_V_SENSOR1_MIN, O_V_SENSOR2,
    O_V_SENSOR2_MIN, O_UVOLT_BAT, O_UVOLT_EQUIPO, O_TIPO_DISPOSITIVO, O_RENDIMIENTO_GALON, O_APAGAR,
    O_PRENDER, O_SEGUROS, O_SEGUROS2, O_CELULAR_SIM, O_SMS_CONTROL, O_BLOQUEO, O_SEGURO, O_ACC,
    O_ODOMETRO, O_INTERVALO, O_UDIRECCION, O_GRUPO, O_CUENTA
};
// Sized by O_CUENTA: one name too many does not compile, but one too few leaves a null pointer at
// the end.
const char *const kOrigenes[O_CUENTA] = {
    "CODIGO",    "GPS",       "ID",        "ID_MAIL",   "DESCRIPCION", "DORMIDO",      "TIPO_PLAN",
    "CONDUCTOR", "ULAT",      "ULON",      "UVEL",      "UFECHA",      "UESTADO",      "USENSOR1",
    "USENSOR2",  "V_SENSOR1", "V_SENSOR1_MIN", "V_SENSOR2", "V_SENSOR2_MIN", "UVOLT_BAT", "UVOLT_EQUIPO",
    "TIPO_DISPOSITIVO", "RENDIMIENTO_GALON", "APAGAR", "PRENDER", "SEGUROS", "SEGUROS2", "CELULAR_SIM",
    "SMS_CONTROL", "BLOQUEO", "SEGURO",   "ACC",       "ODOMETRO",  "INTERVALO",   "UDIRECCION",   "GRUPO"};

} // namespace

LectorRegistro::LectorRegistro(TDat_base &base)
    : m_base(base), m_o(*base.Q_dispositivos), m_d(*base.VT_registro)
{
    for (const char *n : kDestinos) {
        // A missing target field throws and no reader is built, whereas a missing source column
        // below is only noted as null and fails when it is read. The pointers are kept, so the
        // fields must outlive the reader.
        m_campos.push_back(&m_d.field(QString::fromLatin1(n)));
        m_columnas.push_back(columna(n));
    }
    for (const char *n : kOrigenes)
        m_origen.push_back({n, m_o.findField(QString::fromLatin1(n))});
    m_gps = columna("GPS");
    m_lat = columna("U_LAT");
    m_lon = columna("U_LON");
    m_estado = columna("U_ESTADO");
    m_tipo = columna("TIPO");
    m_encendido = columna("ENCENDIDO");
    m_filtro = columna("FILTRO");
    m_dispositivo = columna("DISPOSITIVO");
    m_grupo = columna("GRUPO");
    DataSet &u = *base.Q_usuario;
    const Field *candados = u.findField(QStringLiteral("CANDADOS"));
    // The order of the tests matters: CANDADOS is read only once the user dataset is known to be
    // open, to have a row and to have that field.
    m_candados = u.active() && !u.isEmpty() && candados && candados->asBoolean() && base.Q_candados_activos->active();
    m_grupos = base.Q_grupos->active();
}

int LectorRegistro::columna(const char *nombre) const
{
    // The temporary batch serves only to translate the name into a column number. That number is
    // then used with other batches of VT_registro.
    return RowBatch(m_d).column(QString::fromLatin1(nombre));
}

Field &LectorRegistro::origen(int i) const
{
    const Origen &o = m_origen[size_t(i)];
    // For a column the query lacks, field() raises the error at the moment of reading, so inside
    // poner() only the value that needs it is lost.
    return o.campo ? *o.campo : m_o.field(QString::fromLatin1(o.nombre));
}

QVariant LectorRegistro::grupo_de(const QVariant &codigo)
{
    // The type is compared as well because QVariant can call an int 5 and a double 5.0 equal, and
    // the lookup might answer them differently.
    for (const auto &[k, v] : m_cache_grupos)
        if (k.typeId() == codigo.typeId() && k == codigo)
            return v;
    const QVariant g = m_base.Q_grupos->lookup(QStringLiteral("codigo"), codigo, QStringLiteral("grupo;color"));
    // A null answer is remembered too, so an unknown code is not looked up again for the next
    // device.
    m_cache_grupos.append({codigo, g});
    return g;
}

void LectorRegistro::llenar(RowBatch &fila, QStringList &vacios)
{
    const QString id = origen(O_ID).asString().trimmed();
    size_t k = 0;
    // One value that cannot be read or stored leaves that field empty and the rest of the row.
    auto poner = [&](const char *campo, auto &&escribir) {
        // The calls below must follow kDestinos exactly, since the column is taken by position.
        // The assertion checks the name in debug builds only; elsewhere a call out of order would
        // write to another field's column.
        Q_ASSERT(k < m_columnas.size() && std::strcmp(kDestinos[k], campo) == 0);
        // Advanced before the write, so a value that fails does not shift the ones after it.
        const int col = m_columnas[k++];
        try {
            escribir(col);
        } catch (const std::exception &e) {
            vacios << QString::fromLatin1(campo);
            if (TesviCore)
                TesviCore->registrar_error(QStringLiteral("llenar_registro_dispositivo %1 %2").arg(id, QLatin1String(campo)), e);
            fila.set(col, QVariant());
        }
    };
    // The inner lambda copies o because that parameter is gone by the time poner() calls it. The
    // read happens inside poner()'s try.
    auto columna = [&](int o) { return [&, o](int col) { fila.copy(col, origen(o)); }; };
    auto valor = [&](auto calcular) { return [&fila, calcular](int col) { fila.set(col, calcular()); }; };

    poner("CODIGO", columna(O_CODIGO));
    poner("GPS", columna(O_GPS));
    poner("ID", valor([&id] { return QVariant(id); }));
    poner("PLACA", columna(O_ID_MAIL));
    // Description "camion 7" with ID_MAIL "ABC123" gives "CAMION 7 - ABC123". If the user has the
    // padlock flag and the device has an active trip with port "NORTE", the result is "CAMION 7 -
    // ABC123 NORTE".
    poner("DISPOSITIVO", valor([&] {
        QString nombre = origen(O_DESCRIPCION).asString().toUpper();
        const QString placa = origen(O_ID_MAIL).asString();
        if (!placa.isEmpty())
            nombre += QStringLiteral(" - ") + placa;
        if (m_candados) {
            const QVariant puerto = m_base.Q_candados_activos->lookup(QStringLiteral("id_dispositivo"),
                                                                      origen(O_ID).asString(), QStringLiteral("puerto"));
            if (!puerto.isNull())
                nombre += QLatin1Char(' ') + puerto.toString();
        }
        return QVariant(nombre);
    }));
    poner("DORMIDO", columna(O_DORMIDO));
    poner("PLAN", valor([&] { return QVariant(QString::number(origen(O_TIPO_PLAN).asLargeInt())); }));
    poner("CONDUCTOR", columna(O_CONDUCTOR));
    poner("U_LAT", columna(O_ULAT));
    poner("U_LON", columna(O_ULON));
    poner("U_VELOCIDAD", columna(O_UVEL));
    poner("U_FECHA", columna(O_UFECHA));
    poner("U_ESTADO", columna(O_UESTADO));
    poner("U_SENSOR1", columna(O_USENSOR1));
    poner("U_SENSOR2", columna(O_USENSOR2));
    poner("V_SENSOR1", columna(O_V_SENSOR1));
    poner("V_SENSOR1_MIN", columna(O_V_SENSOR1_MIN));
    poner("V_SENSOR2", columna(O_V_SENSOR2));
    poner("V_SENSOR2_MIN", columna(O_V_SENSOR2_MIN));
    poner("U_VB", columna(O_UVOLT_BAT));
    poner("U_VD", columna(O_UVOLT_EQUIPO));
    poner("TIPO", columna(O_TIPO_DISPOSITIVO));
    poner("RENDIMIENTO", columna(O_RENDIMIENTO_GALON));
    poner("APAGAR", columna(O_APAGAR));
    poner("PRENDER", columna(O_PRENDER));
    poner("SEGUROS1", columna(O_SEGUROS));
    poner("SEGUROS2", columna(O_SEGUROS2));
    poner("CELULAR", columna(O_CELULAR_SIM));
    poner("SMSCONTROL", columna(O_SMS_CONTROL));
    poner("BLOQUEO", columna(O_BLOQUEO));
    poner("SEGURO", columna(O_SEGURO));
    poner("ACC", columna(O_ACC));
    poner("ODOMETRO", columna(O_ODOMETRO));
    poner("INTERVALO", columna(O_INTERVALO));
    // The course arrives as text. "182.7" is stored as 182, blank text as null, and text that is
    // not a number throws, which poner() logs before leaving the field null.
    poner("U_DIR", valor([&] {
        const QString rumbo = origen(O_UDIRECCION).asString().trimmed();
        if (rumbo.isEmpty())
            return QVariant();  // no course yet
        bool ok = false;
        const double r = rumbo.toDouble(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' no es un valor numérico válido").arg(rumbo),
                            QStringLiteral("EConvertError"));
        return QVariant(qint64(r));
    }));
    poner("GEOCERCA", valor([] { return QVariant(QString()); }));
    poner("VISUALIZAR", valor([] { return QVariant(true); }));
    // These defaults stay when Q_grupos is closed or the code is unknown. A failed lookup is
    // logged but does not add GRUPO to vacios, because a usable value is still written.
    QString grupo = QStringLiteral("SIN AGRUPAR");
    int color = 0x00FF00;
    try {
        if (m_grupos) {
            const QVariant g = grupo_de(origen(O_GRUPO).value());
            if (!g.isNull()) {
                const QVariantList l = g.toList();
                grupo = l.value(0).toString();
                // A stored colour of 0 counts as no colour: a group "NORTE" with 0 keeps its name
                // and gets the default 0x00FF00.
                if (l.value(1).toInt() != 0)
                    color = l.value(1).toInt();
            }
        }
    } catch (const std::exception &e) {
        if (TesviCore)
            TesviCore->registrar_error(QStringLiteral("llenar_registro_dispositivo %1 GRUPO").arg(id), e);
    }
    poner("GRUPO", valor([&] { return QVariant(grupo); }));
    poner("GRUPOCOLOR", valor([&] { return QVariant(color); }));
}

// Applies to a batch row the rules that VT_registroBeforePost applies to a posted one, so a change
// in either must be made in both.
void LectorRegistro::reglas(RowBatch &fila, bool espera) const
{
    try {
        // Nulls read here as false, 0 or empty text. A device with no position therefore has
        // latitude and longitude 0 and gets COLOR_CELESTE unless its wait has run out.
        fila.set(m_encendido, ReglasBase::color_registro(espera, fila.value(m_gps).toBool(), fila.value(m_lat).toDouble(),
                                                         fila.value(m_lon).toDouble(), fila.value(m_estado).toString(),
                                                         fila.value(m_tipo).toInt()));
        if (ReglasBase::actualiza_filtro(espera))
            fila.set(m_filtro, QVariant(fila.value(m_dispositivo).toString() + fila.value(m_grupo).toString()));
    } catch (const std::exception &e) {
        if (TesviCore)
            TesviCore->registrar_error_debug(QStringLiteral("VT_registroBeforePost"), e);
    }
}
