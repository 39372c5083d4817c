// The queries of the main data module: SQL, parameters, extra fields and write statements.
#include "Da_base.h"

#include "Da_conexion.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

namespace {

// The device columns every device list selects, joined with the device type.
const QString kColumnasDispositivo = QStringLiteral(
    "tipos_dispositivos.DESCRIPCION AS TIPO, tipos_dispositivos.PRENDER, tipos_dispositivos.APAGAR, "
    "tipos_dispositivos.SEGUROS, tipos_dispositivos.SEGUROS2, dispositivos.DESCRIPCION, dispositivos.CODIGO, "
    "dispositivos.ID, dispositivos.USUARIO, dispositivos.CELULAR_SIM, dispositivos.TIPO_DISPOSITIVO, "
    "dispositivos.TIPO_PLAN, dispositivos.SMS_CONTROL, dispositivos.RENDIMIENTO_GALON, dispositivos.ULAT, "
    "dispositivos.ULON, dispositivos.UFECHA, dispositivos.UVEL, dispositivos.UDIRECCION, dispositivos.UESTADO, "
    "dispositivos.USENSOR1, dispositivos.V_SENSOR1, dispositivos.V_SENSOR1_MIN, dispositivos.V_SENSOR2, "
    "dispositivos.V_SENSOR2_MIN, dispositivos.USENSOR2, dispositivos.UVOLT_EQUIPO, dispositivos.GRUPO, "
    "dispositivos.ID_MAIL, dispositivos.DORMIDO, dispositivos.GPS, dispositivos.UVOLT_BAT, dispositivos.ACC, "
    "dispositivos.BLOQUEO, dispositivos.SEGUROS AS SEGURO, dispositivos.INTERVALO, dispositivos.CONDUCTOR, "
    "dispositivos.ODOMETRO "
    "FROM dispositivos INNER JOIN tipos_dispositivos ON dispositivos.TIPO_DISPOSITIVO = tipos_dispositivos.CODIGO ");

// The signed-in user's active devices.
const QString kActivos = QStringLiteral(
    "dispositivos.ACTIVO = 1 AND dispositivos.ACTIVO_RENOVACION = 1 AND dispositivos.USUARIO = :usuario");

// kColumnasDispositivo already holds its FROM and JOIN and ends in a space, so callers append only
// WHERE and ORDER BY. Adding another table means changing that constant, not this helper.
QString select(const QString &resto) { return QStringLiteral("SELECT ") + resto; }

// Fixes type and width of seven columns for the queries built on kColumnasDispositivo. The names
// must match that list's output names, aliases included: TIPO is the DESCRIPCION of the device
// type, while DESCRIPCION is the device's own. A column renamed in the SELECT has to be renamed
// here too.
void tipos_dispositivo(SqlQuery *q)
{
    q->addField(QStringLiteral("TIPO"), FieldType::String, 60);
    q->addField(QStringLiteral("DESCRIPCION"), FieldType::String, 60);
    q->addField(QStringLiteral("CELULAR_SIM"), FieldType::String, 12);
    // SEGURO, without the final S, is the alias of dispositivos.SEGUROS. SEGUROS in the same row
    // comes from tipos_dispositivos, so the two must not be mixed up.
    q->addField(QStringLiteral("SEGURO"), FieldType::Boolean);
    q->addField(QStringLiteral("INTERVALO"), FieldType::Integer);
    q->addField(QStringLiteral("CONDUCTOR"), FieldType::String, 60);
    q->addField(QStringLiteral("ODOMETRO"), FieldType::Integer);
}

// Insert, update by the old key and delete by the old key over `columnas` of `tabla`.
void sentencias(SqlQuery *q, const QString &tabla, const QString &clave, const QStringList &columnas)
{
    QStringList params, asignaciones;
    // For Q_grupos the columns codigo, usuario, grupo, color give the parameters :codigo,
    // :usuario, :grupo, :color and the assignments codigo = :codigo, usuario = :usuario and so on.
    // Each parameter therefore has the name of a column, and the dataset must have a field with
    // that same name.
    for (const QString &c : columnas) {
        params << QLatin1Char(':') + c;
        asignaciones << c + QStringLiteral(" = :") + c;
    }
    q->setKeyFields(clave);
    // The three texts are filled in by one arg call, which replaces all places in a single pass.
    // Table and column names become part of the SQL text and are not bound, so they have to be
    // fixed names from the code.
    q->setSqlInsert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabla, columnas.join(QStringLiteral(", ")),
                                                                          params.join(QStringLiteral(", "))));
    // The key is normally in `columnas` too, so it is written like the rest. The row is found by
    // :Old_ plus the key name, the value before the edit, so that a changed key still reaches the
    // right row. For Q_grupos the condition reads WHERE codigo = :Old_codigo.
    q->setSqlUpdate(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :Old_%3")
                        .arg(tabla, asignaciones.join(QStringLiteral(", ")), clave));
    q->setSqlDelete(QStringLiteral("DELETE FROM %1 WHERE %2 = :Old_%2").arg(tabla, clave));
}

} // namespace

// Creates a named query on the shared connection and gives it its SQL; it does not open it. The
// connection pointer is read at this moment, so Dat_conexion must exist first: without it the
// query is built with a null connection and keeps that until someone sets another. The returned
// pointer goes into a member, and this object is passed as the parent.
SqlQuery *TDat_base::consulta(const QString &nombre, const QString &sql)
{
    auto *q = new SqlQuery(Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr, nombre, this);
    q->setSql(sql);
    return q;
}

// Builds the queries in an order that matters. A lookup receives the pointer of its source dataset
// at the moment it is added, and the members start as null, so Q_usuarios_kml, Q_tipo, Q_tipo_plan
// and Q_grupos must be created before the queries that look into them. Run it once: a second run
// would replace the pointers that windows and lookups already hold. The queries are only described
// here; their parameters have to be set before they are opened.
void TDat_base::crear_consultas()
{
    using T = FieldType;

    // --- user and rights ---------------------------------------------------------------------
    Q_usuarios_kml = consulta(QStringLiteral("Q_usuarios_kml"),
                              QStringLiteral("SELECT CODIGO, USUARIO, URL FROM usuarios_kml WHERE usuario = :usuario"));
    // The width of 150 is the same as that of URL_KML in Q_usuario, which copies this value;
    // change both together or the copy may no longer fit.
    Q_usuarios_kml->addField(QStringLiteral("URL"), T::String, 150);
    Q_usuarios_kml->setKeyFields(QStringLiteral("CODIGO"));

    // The user joined with the distributor; found at sign-in by login and password, read again
    // later by its CODIGO (the password may have changed meanwhile).
    const QString usuarioColumnas = QStringLiteral(
        "SELECT usuarios.CODIGO, usuarios.DISTRIBUIDOR, usuarios.DESCRIPCION, usuarios.USUARIO, usuarios.CLAVE, "
        "usuarios.NRO_SMS, usuarios.NRO_SMS_RESP, usuarios.NRO_SMS_CERCA, usuarios.ACTIVAR_SMS, usuarios.ACTIVO, "
        "usuarios.ACTIVAR_CONTROLES, usuarios.VADAVOVARUDU, usuarios.CANDADOS, usuarios.CARTERA, usuarios.KML, "
        "usuarios.TELEFONO, usuarios.SUPERUSUARIO, distribuidores.DESCRIPCION AS NDISTRIBUIDOR, "
        "distribuidores.NUMERO_CORTO, distribuidores.LOGOTIPO, distribuidores.PRODUCTO, distribuidores.OBD2, "
        "distribuidores.PAIS, usuarios.MENSAJE_REINICIO, usuarios.LOGO, usuarios.ROL_USUARIO, "
        "usuarios.CADUCIDAD AS caducidad, usuarios.ACTIVAR_WHATSAPP "
        "FROM usuarios INNER JOIN distribuidores ON usuarios.DISTRIBUIDOR = distribuidores.CODIGO ");
    // Only the columns are put in upper case, not the parameters, so the caller should bind both
    // values in upper case. The user must have ACTIVO and VADAVOVARUDU at 1 and the distributor
    // ZANDRIVO at 1. If one of them is not, the result is empty, just as with a wrong password,
    // and this query alone cannot tell the cases apart. The inner join also needs an existing
    // distributor row.
    Q_usuario = consulta(
        QStringLiteral("Q_usuario"),
        usuarioColumnas + QStringLiteral(
            "WHERE UPPER(usuarios.USUARIO) = :usuario AND UPPER(usuarios.CLAVE) = :clave AND usuarios.ACTIVO = 1 "
            "AND usuarios.VADAVOVARUDU = 1 AND distribuidores.ZANDRIVO = 1"));
    // The refresh text shares the column list with the sign-in text, so both give the same fields.
    // It drops the three flag conditions as well as the login, so the row is still found if ACTIVO
    // changes during the session.
    Q_usuario->setSqlRefresh(usuarioColumnas + QStringLiteral("WHERE usuarios.CODIGO = :CODIGO"));
    Q_usuario->setRefreshByKey(true);
    Q_usuario->addField(QStringLiteral("DESCRIPCION"), T::String, 60);
    Q_usuario->addField(QStringLiteral("USUARIO"), T::String, 60);
    Q_usuario->addField(QStringLiteral("NRO_SMS"), T::Integer);
    Q_usuario->addField(QStringLiteral("NRO_SMS_RESP"), T::Integer);
    Q_usuario->addField(QStringLiteral("NRO_SMS_CERCA"), T::Integer);
    Q_usuario->addField(QStringLiteral("KML"), T::Integer);
    Q_usuario->addField(QStringLiteral("TELEFONO"), T::String, 12);
    Q_usuario->addField(QStringLiteral("NDISTRIBUIDOR"), T::String, 60);
    Q_usuario->addField(QStringLiteral("NUMERO_CORTO"), T::String, 12);
    Q_usuario->addField(QStringLiteral("PAIS"), T::String, 40);
    Q_usuario->addField(QStringLiteral("ROL_USUARIO"), T::String, 50);
    // KML holds the CODIGO of a row of Q_usuarios_kml. With KML at 7 the lookup searches that
    // dataset for CODIGO 7 and shows its URL; when no row matches there is no URL to show.
    // Q_usuarios_kml therefore has to be loaded for the same user.
    Q_usuario->addLookup(QStringLiteral("URL_KML"), T::String, 150, QStringLiteral("KML"), Q_usuarios_kml,
                         QStringLiteral("CODIGO"), QStringLiteral("URL"));
    // Updates by CODIGO write only the columns changed among these, so a post never writes back
    // a password or SMS counter read at sign-in.
    Q_usuario->setKeyFields(QStringLiteral("CODIGO"));
    // The SELECT joins two tables, so the one to write has to be named. Columns that come from
    // distribuidores, such as PAIS or LOGOTIPO, belong to another table and are not in the
    // updatable list below.
    Q_usuario->setUpdatingTable(QStringLiteral("usuarios"));
    Q_usuario->setUpdatableFields(
        QStringLiteral("CODIGO;DESCRIPCION;CLAVE;NRO_SMS;NRO_SMS_RESP;NRO_SMS_CERCA;KML"));
    // Only updates are generated for this dataset. A row added or removed here must not create or
    // delete an account in usuarios.
    Q_usuario->setGenerated(DataSet::WriteKind::Insert, false);
    Q_usuario->setGenerated(DataSet::WriteKind::Delete, false);

    Q_logo = consulta(QStringLiteral("Q_logo"),
                      QStringLiteral("SELECT codigo, logo FROM usuarios WHERE codigo = :usuario"));
    Q_logo->setKeyFields(QStringLiteral("codigo"));
    Q_superusuario = consulta(QStringLiteral("Q_superusuario"),
                              QStringLiteral("SELECT CODIGO, COLOR_POI FROM usuarios WHERE cod_superusuario = :super"));
    // Same table and condition as Q_superusuario, but with the codes only. Being a separate
    // dataset, it can be opened with another :super without moving the rows of the first.
    Q_usuariosHijo = consulta(QStringLiteral("Q_usuariosHijo"),
                              QStringLiteral("SELECT CODIGO FROM usuarios WHERE cod_superusuario = :super"));

    // --- catalogues and groups ---------------------------------------------------------------
    Q_tipo = consulta(QStringLiteral("Q_tipo"),
                      QStringLiteral("SELECT SEGUROS2, SEGUROS, APAGAR, PRENDER, DESCRIPCION, CODIGO FROM tipos_dispositivos"));
    Q_tipo_plan = consulta(QStringLiteral("Q_tipo_plan"), QStringLiteral("SELECT CODIGO, DESCRIPCION FROM tipos_plan"));
    // This is the source of every NGRUPO lookup below: devices, nearby devices, alerts, events,
    // shifts and daily distances. Those lookups name its fields codigo and grupo, so renaming
    // either breaks them all. It has to be loaded for the same user, or the group names stay
    // unresolved.
    Q_grupos = consulta(QStringLiteral("Q_grupos"),
                        QStringLiteral("SELECT codigo, usuario, grupo, color FROM derozezed.grupos WHERE usuario = :usuario"));
    sentencias(Q_grupos, QStringLiteral("derozezed.grupos"), QStringLiteral("codigo"),
               {QStringLiteral("codigo"), QStringLiteral("usuario"), QStringLiteral("grupo"), QStringLiteral("color")});
    // The table is named without a schema here, while Q_grupos names derozezed.grupos. This one is
    // resolved in the connection's current database, so a change of that database affects this
    // query and not Q_grupos.
    Q_iconogr = consulta(QStringLiteral("Q_iconogr"),
                         QStringLiteral("SELECT codigo, icono, grupo FROM grupos WHERE usuario = :usuario"));
    Q_iconogr->setKeyFields(QStringLiteral("codigo"));

    // --- devices ------------------------------------------------------------------------------
    Q_dispositivos = consulta(QStringLiteral("Q_dispositivos"),
                              select(kColumnasDispositivo) + QStringLiteral("WHERE ") + kActivos
                                  + QStringLiteral(" ORDER BY dispositivos.DESCRIPCION"));
    // The select list already carries TIPO, the type's name, through the join. The NTIPO lookup
    // added next gets a name from Q_tipo by the code in TIPO_DISPOSITIVO instead, so it depends on
    // that catalogue being loaded.
    tipos_dispositivo(Q_dispositivos);
    Q_dispositivos->addLookup(QStringLiteral("NTIPO"), T::String, 60, QStringLiteral("TIPO_DISPOSITIVO"), Q_tipo,
                              QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    Q_dispositivos->addLookup(QStringLiteral("NPLAN"), T::String, 60, QStringLiteral("TIPO_PLAN"), Q_tipo_plan,
                              QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    // The device row stores only the group's code. With GRUPO at 3 the lookup finds the Q_grupos
    // row whose codigo is 3 and shows its grupo. A device without a group, or with a code that is
    // not in Q_grupos, has no name to show.
    Q_dispositivos->addLookup(QStringLiteral("NGRUPO"), T::String, 50, QStringLiteral("GRUPO"), Q_grupos,
                              QStringLiteral("codigo"), QStringLiteral("grupo"));
    // NDISPOSITIVO and ASIG_ESTADO have no column in the SELECT, so their values have to come from
    // the calc-fields handler. They are not part of the update statement either.
    Q_dispositivos->addCalculated(QStringLiteral("NDISPOSITIVO"), T::String, 80);
    Q_dispositivos->addCalculated(QStringLiteral("ASIG_ESTADO"), T::String, 100);
    // Only the group and ID_MAIL are written, whatever else changed in the row. The dataset also
    // holds the last position, sensors and state, and writing those back could replace newer
    // values in the table with the older ones in memory.
    Q_dispositivos->setSqlUpdate(
        QStringLiteral("UPDATE dispositivos SET GRUPO = :GRUPO, ID_MAIL = :ID_MAIL WHERE CODIGO = :Old_CODIGO"));

    // Finds one device of the user by its ID without asking for the active flags, so an inactive
    // device is found too. The condition on USUARIO keeps another user's device out even when its
    // ID is given.
    Q_dispositivo = consulta(QStringLiteral("Q_dispositivo"),
                             select(kColumnasDispositivo)
                                 + QStringLiteral("WHERE dispositivos.USUARIO = :usuario AND dispositivos.ID = :id "
                                                  "ORDER BY dispositivos.DESCRIPCION"));
    tipos_dispositivo(Q_dispositivo);
    Q_dispositivo->addLookup(QStringLiteral("NGRUPO"), T::String, 150, QStringLiteral("GRUPO"), Q_grupos,
                             QStringLiteral("codigo"), QStringLiteral("grupo"));

    // Unlike Q_dispositivo, this one also demands both active flags, so it comes back empty for a
    // device that is switched off or not renewed. Code that edits through it has to handle the
    // empty result.
    Q_cambiarIntervalo = consulta(QStringLiteral("Q_cambiarIntervalo"),
                                  select(kColumnasDispositivo) + QStringLiteral("WHERE ") + kActivos
                                      + QStringLiteral(" AND dispositivos.ID = :id ORDER BY dispositivos.DESCRIPCION"));
    tipos_dispositivo(Q_cambiarIntervalo);
    Q_cambiarIntervalo->setKeyFields(QStringLiteral("CODIGO"));
    // The rows come from a join, so the table to write is named. The key CODIGO is
    // dispositivos.CODIGO, the only column selected under that name; the type's code appears as
    // TIPO_DISPOSITIVO.
    Q_cambiarIntervalo->setUpdatingTable(QStringLiteral("dispositivos"));

    // The same rows and order as Q_dispositivos, in a dataset of its own. Moving or reopening this
    // one leaves the current row of Q_dispositivos alone, on which other code depends, such as
    // llenar_registro_dispositivo. It has no lookups, calculated fields or write statement.
    Q_tareasDispositivos = consulta(QStringLiteral("Q_tareasDispositivos"),
                                    select(kColumnasDispositivo) + QStringLiteral("WHERE ") + kActivos
                                        + QStringLiteral(" ORDER BY dispositivos.DESCRIPCION"));
    tipos_dispositivo(Q_tareasDispositivos);
    // The device lists differ in their flags. A device with ACTIVO at 1 and ACTIVO_RENOVACION at 0
    // appears here and in Q_dispcercanos, but not in Q_dispositivos. With ACTIVO at 0 as well, it
    // appears only here among the three.
    Q_dispositivosMultimapa = consulta(QStringLiteral("Q_dispositivosMultimapa"),
                                       select(kColumnasDispositivo)
                                           + QStringLiteral("WHERE dispositivos.USUARIO = :usuario "
                                                            "ORDER BY dispositivos.DESCRIPCION"));
    tipos_dispositivo(Q_dispositivosMultimapa);
    Q_dispcercanos = consulta(QStringLiteral("Q_dispcercanos"),
                              select(kColumnasDispositivo)
                                  + QStringLiteral("WHERE dispositivos.USUARIO = :usuario AND dispositivos.activo = 1 "
                                                   "ORDER BY dispositivos.DESCRIPCION"));
    tipos_dispositivo(Q_dispcercanos);
    // The devices the nearby search found, with their group's name.
    MT_dispCercanos = new MemTable(QStringLiteral("MT_dispCercanos"), this);
    MT_dispCercanos->addField(QStringLiteral("PLACA"), T::String, 50);
    MT_dispCercanos->addField(QStringLiteral("ID"), T::String, 50);
    MT_dispCercanos->addField(QStringLiteral("DESCRIPCION"), T::String, 250);
    MT_dispCercanos->addField(QStringLiteral("GRUPO"), T::Integer);
    MT_dispCercanos->addField(QStringLiteral("lat"), T::Float);
    MT_dispCercanos->addField(QStringLiteral("lng"), T::Float);
    // The memory table stores the group's code, and the name is looked up in Q_grupos as for the
    // devices. Code that fills a row sets GRUPO and leaves NGRUPO alone.
    MT_dispCercanos->addLookup(QStringLiteral("NGRUPO"), T::String, 50, QStringLiteral("GRUPO"), Q_grupos,
                               QStringLiteral("codigo"), QStringLiteral("grupo"));
    // Opened here, after its fields are declared, because a memory table has no query to get its
    // columns from. It starts empty and needs no connection, so rows can be added as soon as the
    // module exists.
    MT_dispCercanos->open();
    // kActivos writes the table name before each column, so it works in this query without a join
    // as well as in the joined ones. It needs dispositivos in the FROM under its own name; an
    // alias there would break it.
    Q_segGrupal = consulta(QStringLiteral("Q_segGrupal"),
                           QStringLiteral("SELECT DESCRIPCION, ID, USUARIO, CELULAR_SIM, ID_MAIL, CONDUCTOR "
                                          "FROM dispositivos WHERE ")
                               + kActivos + QStringLiteral(" ORDER BY DESCRIPCION"));
    // Lists the active devices whose UFECHA is before :fecha; one with exactly that time is left
    // out. In SQL a comparison with NULL is not true, so a device with no UFECHA is not returned.
    Q_sinReportar = consulta(QStringLiteral("Q_sinReportar"),
                             QStringLiteral("SELECT CODIGO, ID, DESCRIPCION, USUARIO, UFECHA, UVEL, UDIRECCION, ID_MAIL, "
                                            "GPS, ACC FROM dispositivos WHERE ")
                                 + kActivos + QStringLiteral(" AND UFECHA < :fecha ORDER BY DESCRIPCION"));
    Q_dispositivosAddCerca = consulta(QStringLiteral("Q_dispositivosAddCerca"),
                                      QStringLiteral("SELECT DESCRIPCION, ULAT, ULON, UFECHA, UVEL, ID_MAIL, ID "
                                                     "FROM dispositivos WHERE ")
                                          + kActivos + QStringLiteral(" ORDER BY DESCRIPCION"));
    // Opened to append links to one fence: it reads only that fence's links of the user's devices.
    Q_disp_cerca = consulta(QStringLiteral("Q_disp_cerca"),
                            QStringLiteral("SELECT codigo, id, cerca, sms_entra, sms_sale, estado FROM dispositivo_cerca "
                                           "WHERE cerca = :cerca AND id IN "
                                           "(SELECT ID FROM dispositivos WHERE USUARIO = :usuario)"));
    Q_disp_cerca->addField(QStringLiteral("id"), T::String, 16);
    // Links are identified by their own codigo, because the same id can stand in several fences
    // and the same cerca holds several devices.
    Q_disp_cerca->setKeyFields(QStringLiteral("codigo"));
    Q_dispositivo_foto = consulta(QStringLiteral("Q_dispositivo_foto"),
                                  QStringLiteral("SELECT dispositivo_foto.ID, dispositivo_foto.FOTO FROM dispositivo_foto "
                                                 "INNER JOIN dispositivos ON dispositivo_foto.ID = dispositivos.ID "
                                                 "WHERE dispositivos.USUARIO = :usuario"));
    Q_dispositivo_foto->setKeyFields(QStringLiteral("ID"));
    // This reads the same table as Q_dispositivo_foto, but for one device and with CODIGO as the
    // key. The other loads the photos of all the user's devices and goes by the device ID, and it
    // has no CODIGO column. This one has no condition on the user, so the caller chooses the :id.
    Q_foto_dispositivo = consulta(QStringLiteral("Q_foto_dispositivo"),
                                  QStringLiteral("SELECT CODIGO, ID, FOTO FROM dispositivo_foto WHERE ID = :id"));
    Q_foto_dispositivo->setKeyFields(QStringLiteral("CODIGO"));
    // BETWEEN includes both ends. The upper limit has to carry a time of day: with midnight as
    // :fec_fin, what was recorded later on that day is not returned. The same holds for the other
    // period queries below that compare times.
    Q_fotos = consulta(QStringLiteral("Q_fotos"),
                       QStringLiteral("SELECT codigo, id, fecha, foto FROM fotos WHERE id = :id "
                                      "AND fecha BETWEEN :fec_ini AND :fec_fin"));

    // --- places -------------------------------------------------------------------------------
    const QString columnasPuntos = QStringLiteral(
        "SELECT p_interes.codigo, p_interes.usuario, p_interes.descripcion, p_interes.lat, p_interes.lon, "
        "p_interes.categoria, p_interes.direccion, p_interes.notas, p_interes.codigo_punto, p_interes.visible, "
        "p_interes.COLOR_PUNTO AS PUNTO_COLOR, usuarios.COLOR_POI "
        "FROM derozezed.p_interes INNER JOIN usuarios ON p_interes.usuario = usuarios.CODIGO ");
    Q_p_interes = consulta(QStringLiteral("Q_p_interes"),
                           columnasPuntos + QStringLiteral("WHERE p_interes.usuario IN (:usuario)"));
    Q_p_interes->setKeyFields(QStringLiteral("codigo"));
    // The statement is written out because the field and column names differ: the SELECT returns
    // COLOR_PUNTO as PUNTO_COLOR, so the value comes from :PUNTO_COLOR and goes into COLOR_PUNTO.
    // COLOR_POI belongs to usuarios and is not written.
    Q_p_interes->setSqlInsert(QStringLiteral(
        "INSERT INTO derozezed.p_interes (codigo, usuario, descripcion, lat, lon, categoria, direccion, notas, "
        "codigo_punto, COLOR_PUNTO, VISIBLE) VALUES (:codigo, :usuario, :descripcion, :lat, :lon, :categoria, "
        ":direccion, :notas, :codigo_punto, :PUNTO_COLOR, :visible)"));
    // It uses the same pairing of PUNTO_COLOR and COLOR_PUNTO as the insert; a column added to one
    // must be added to the other and to the shared SELECT. The old code finds the row.
    Q_p_interes->setSqlUpdate(QStringLiteral(
        "UPDATE derozezed.p_interes SET codigo = :codigo, usuario = :usuario, descripcion = :descripcion, lat = :lat, "
        "lon = :lon, categoria = :categoria, direccion = :direccion, notas = :notas, codigo_punto = :codigo_punto, "
        "COLOR_PUNTO = :PUNTO_COLOR, VISIBLE = :visible WHERE codigo = :Old_codigo"));
    Q_p_interes->setSqlDelete(QStringLiteral("DELETE FROM derozezed.p_interes WHERE codigo = :Old_codigo"));
    // Rereads one point through the same join, so that a new row also gets COLOR_POI, which the
    // insert does not supply. It depends on codigo being set in the row.
    Q_p_interes->setSqlRefresh(columnasPuntos + QStringLiteral("WHERE p_interes.codigo = :codigo"));

    Q_stPinteres = consulta(QStringLiteral("Q_stPinteres"),
                            columnasPuntos + QStringLiteral("WHERE p_interes.usuario = :usuario"));
    // ESTADO is calculated and has no column in p_interes. This dataset has no key or write
    // statements set here, so points are edited through Q_p_interes.
    Q_stPinteres->addCalculated(QStringLiteral("ESTADO"), T::String, 50);

    Q_geocercas = consulta(QStringLiteral("Q_geocercas"),
                           QStringLiteral("SELECT codigo, usuario, descripcion, c_lat, c_lon, radio, tiempo_max "
                                          "FROM geocercas WHERE usuario = :usuario"));
    // tiempo_max and the circle's values are written along with the name and owner: the list
    // repeats the columns of the SELECT above, and the two have to stay equal.
    sentencias(Q_geocercas, QStringLiteral("geocercas"), QStringLiteral("codigo"),
               {QStringLiteral("codigo"), QStringLiteral("usuario"), QStringLiteral("descripcion"),
                QStringLiteral("c_lat"), QStringLiteral("c_lon"), QStringLiteral("radio"), QStringLiteral("tiempo_max")});

    // --- alerts and events --------------------------------------------------------------------
    const QString alertas = QStringLiteral(
        "SELECT alertas.ALERTA, alertas.FECHA, alertas.LAT, alertas.LON, alertas.ID_DISPOSITIVO, alertas.VEL, "
        "dispositivos.GRUPO, dispositivos.DESCRIPCION, dispositivos.ID_MAIL "
        "FROM alertas INNER JOIN dispositivos ON alertas.ID_DISPOSITIVO = dispositivos.ID "
        "WHERE alertas.FECHA BETWEEN :fec_ini AND :fec_fin AND ") + kActivos;
    // The shared text ends with the condition on :usuario, so each addition starts with a space
    // and AND. Type 1 goes to Q_alertas and types from 2 up go to Q_eventos, so no row is in both.
    // Type 3, which the infraction reports count, is found in Q_eventos.
    Q_alertas = consulta(QStringLiteral("Q_alertas"), alertas + QStringLiteral(" AND alertas.TIPO = 1"));
    Q_eventos = consulta(QStringLiteral("Q_eventos"), alertas + QStringLiteral(" AND alertas.TIPO >= 2"));
    // Both datasets share one column list, so the group lookup is the same for the two. It works
    // from dispositivos.GRUPO, which the join adds to each alert.
    for (SqlQuery *q : {Q_alertas, Q_eventos})
        q->addLookup(QStringLiteral("NGRUPO"), T::String, 50, QStringLiteral("GRUPO"), Q_grupos,
                     QStringLiteral("codigo"), QStringLiteral("grupo"));

    // The mark %1 takes extra columns after DESCRIPCION: nothing for the alerts and the device's
    // ID_MAIL for the events. The period has only a start, so rows from :fecha on are read up to
    // the newest. The text ends in AND, so each use must add a condition on the type.
    const QString iniciales = QStringLiteral(
        "SELECT alertas.ALERTA, alertas.FECHA, alertas.LAT, alertas.LON, alertas.ID_DISPOSITIVO, alertas.VEL, "
        "alertas.TIPO, alertas.ESTADO, alertas.OBSERVACION, dispositivos.DESCRIPCION%1 "
        "FROM alertas INNER JOIN dispositivos ON alertas.ID_DISPOSITIVO = dispositivos.ID "
        "WHERE alertas.FECHA >= :fecha AND dispositivos.USUARIO = :usuario AND ");
    // Oldest first, with CODIGO deciding between alerts of the same second, so the order is the
    // same at each load. There is no limit here, unlike the events, whose newest ten rows come in
    // reverse order.
    Q_alertas_iniciales = consulta(QStringLiteral("Q_alertas_iniciales"),
                                   iniciales.arg(QString())
                                       + QStringLiteral("alertas.TIPO = 1 ORDER BY alertas.FECHA, alertas.CODIGO"));
    // The latest ten events of the day, as the list's caption says.
    Q_eventos_iniciales =
        consulta(QStringLiteral("Q_eventos_iniciales"),
                 iniciales.arg(QStringLiteral(", dispositivos.ID_MAIL"))
                     + QStringLiteral("alertas.TIPO <> 1 ORDER BY alertas.FECHA DESC, alertas.CODIGO DESC LIMIT 10"));

    Q_alertas_dispositivo = consulta(
        QStringLiteral("Q_alertas_dispositivo"),
        QStringLiteral("SELECT CODIGO, ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL, ESTADO, OBSERVACION, TIPO, "
                       "DISTRIBUIDOR, OBSERVACION_ATENDIDA FROM alertas WHERE ID_DISPOSITIVO = :id "
                       "AND FECHA BETWEEN :fec_ini AND :fec_fin"));
    Q_alertas_dispositivo->addCalculated(QStringLiteral("NTIPO"), T::String, 20);
    // The field exists for code that reads or fills it but starts hidden, so that grids that
    // follow the field's visibility do not show it.
    Q_alertas_dispositivo->addCalculated(QStringLiteral("GEOCODE"), T::String, 100).setVisible(false);
    // Only the two columns that record how the alert was handled are written. Time, position,
    // speed and text stay as they were stored, even if the row in memory was changed. No insert or
    // delete statement is given.
    Q_alertas_dispositivo->setSqlUpdate(
        QStringLiteral("UPDATE alertas SET ESTADO = :ESTADO, OBSERVACION = :OBSERVACION WHERE CODIGO = :Old_CODIGO"));

    // The period's parameters are called :inicio and :fin here, as in the message, activity, log
    // and fuel queries, while the other reports use :fec_ini and :fec_fin. Check the names in the
    // SQL before binding. The flags are the same as in kActivos, written out in lower case.
    Q_alertas_filtro = consulta(
        QStringLiteral("Q_alertas_filtro"),
        QStringLiteral("SELECT dispositivos.DESCRIPCION, dispositivos.CONDUCTOR, dispositivos.ID_MAIL, "
                       "dispositivos.USUARIO, dispositivos.ACC, dispositivos.UVEL, alertas.ALERTA, alertas.FECHA, "
                       "alertas.LAT, alertas.LON, alertas.ESTADO, alertas.OBSERVACION, alertas.ID_DISPOSITIVO "
                       "FROM alertas INNER JOIN dispositivos ON alertas.ID_DISPOSITIVO = dispositivos.ID "
                       "WHERE alertas.FECHA BETWEEN :inicio AND :fin AND dispositivos.usuario = :usuario "
                       "AND dispositivos.activo = 1 AND dispositivos.activo_renovacion = 1"));
    Q_ultimosEventos = consulta(QStringLiteral("Q_ultimosEventos"),
                                QStringLiteral("SELECT * FROM alertas WHERE ID_dispositivo = :id ORDER BY fecha LIMIT 5"));

    // --- commands and positions ---------------------------------------------------------------
    Q_comandos = consulta(QStringLiteral("Q_comandos"),
                          QStringLiteral("SELECT CODIGO, USUARIO, ID_DISPOSITIVO, COMANDO, ENVIADO, FECHA "
                                         "FROM comandos_gprs WHERE codigo = -1"));
    // The SELECT asks for codigo -1, a value that ordinary codes do not take, so the dataset opens
    // empty without loading old commands. It is there for appending: each posted row goes out
    // through the insert made here.
    sentencias(Q_comandos, QStringLiteral("comandos_gprs"), QStringLiteral("CODIGO"),
               {QStringLiteral("CODIGO"), QStringLiteral("USUARIO"), QStringLiteral("ID_DISPOSITIVO"),
                QStringLiteral("COMANDO"), QStringLiteral("ENVIADO"), QStringLiteral("FECHA")});
    Q_historial_mensajes = consulta(
        QStringLiteral("Q_historial_mensajes"),
        QStringLiteral("SELECT CODIGO, FECHA, TIPO_DISPOSITIVO, MENSAJE, TIPO_MENSAJE, CANTIDAD_MENSAJES, NUMERO, "
                       "ID_DISPOSITIVO FROM historial_mensajes WHERE NUMERO = :numero "
                       "AND FECHA BETWEEN :inicio AND :fin"));
    Q_historial_mensajes->setKeyFields(QStringLiteral("CODIGO"));
    // Newest first and one row: the last position at or before :fec_fin, provided that it is not
    // older than :fec_ini. With positions at 8:00, 9:30 and 11:00 and a period from 8:00 to 10:00,
    // it returns the one of 9:30. With none in the period it is empty.
    Q_registroPosicion = consulta(
        QStringLiteral("Q_registroPosicion"),
        QStringLiteral("SELECT CODIGO, ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, VOLT_EQUIPO, SENSOR1, SENSOR2, "
                       "ESTADO, VOLT_BAT FROM historial WHERE ID_DISPOSITIVO = :id_dispositivo "
                       "AND FECHA BETWEEN :fec_ini AND :fec_fin ORDER BY FECHA DESC LIMIT 1"));
    // Takes the time from the database server, so it does not depend on the clock of the user's
    // computer. It has to be opened again for each reading, because the row keeps the time at
    // which the query ran.
    Q_fecha_server = consulta(QStringLiteral("Q_fecha_server"), QStringLiteral("SELECT NOW() AS FECHA"));

    // --- vehicle records ----------------------------------------------------------------------
    Q_datosVehiculo = consulta(
        QStringLiteral("Q_datosVehiculo"),
        QStringLiteral("SELECT CODIGO, ID_DISPOSITIVO, CODIGO_INSTITUCIONAL, TIPO_AUTOMOTOR, CHASIS, MOTOR, COLOR, "
                       "ANIO, MARCA_MODELO, UNIDAD FROM datosVehiculo WHERE id_dispositivo = :id"));
    // A device without a record gives an empty result, so a form has to append a row before it can
    // edit. The key is the record's own CODIGO, not ID_DISPOSITIVO.
    Q_datosVehiculo->setKeyFields(QStringLiteral("CODIGO"));
    Q_documentosVehiculo = consulta(
        QStringLiteral("Q_documentosVehiculo"),
        QStringLiteral("SELECT CODIGO, TITULO_DOCUMENTO, FECHA_EXPIRACION, DESCRIPCION, DOCUMENTO, FECHA_EXPEDICION, "
                       "ID_DISPOSITIVO, usuario, distribuidor FROM documentos_dispositivo WHERE id_dispositivo = :id"));
    Q_documentosVehiculo->setKeyFields(QStringLiteral("CODIGO"));
    const QString actividades = QStringLiteral(
        "SELECT CODIGO, ID_DISPOSITIVO, USUARIO, ACTIVIDAD, CUMPLIDO, FECHA_MAXIMA, FECHA_CUMPLIMIENTO, OBSERVACIONES "
        "FROM actividad_aisgnada_vehiculo WHERE id_dispositivo = :id");
    // Adds the period to the shared text, and BETWEEN leaves out activities with no FECHA_MAXIMA.
    // Those are found only through Q_tareas, which uses the shared text as it is.
    Q_actividadVehiculo = consulta(QStringLiteral("Q_actividadVehiculo"),
                                   actividades + QStringLiteral(" AND fecha_maxima BETWEEN :inicio AND :fin"));
    // The column list follows the order of the shared SELECT and includes it in full. If a column
    // is added there and should be saved, it has to be added here as well.
    sentencias(Q_actividadVehiculo, QStringLiteral("actividad_aisgnada_vehiculo"), QStringLiteral("CODIGO"),
               {QStringLiteral("CODIGO"), QStringLiteral("ID_DISPOSITIVO"), QStringLiteral("USUARIO"),
                QStringLiteral("ACTIVIDAD"), QStringLiteral("CUMPLIDO"), QStringLiteral("FECHA_MAXIMA"),
                QStringLiteral("FECHA_CUMPLIMIENTO"), QStringLiteral("OBSERVACIONES")});
    // All activities of the device, whatever their date, with only the key set. As a separate
    // dataset it does not lose its rows when Q_actividadVehiculo is opened for another period.
    Q_tareas = consulta(QStringLiteral("Q_tareas"), actividades);
    Q_tareas->setKeyFields(QStringLiteral("CODIGO"));

    // --- infractions and driver rating --------------------------------------------------------
    const QString infracciones = QStringLiteral(
        "FROM alertas INNER JOIN dispositivos ON alertas.ID_DISPOSITIVO = dispositivos.ID "
        "WHERE ") + kActivos + QStringLiteral(" AND alertas.TIPO = 3 AND alertas.FECHA BETWEEN :fec_ini AND :fec_fin ");
    // Grouped by the device row as well, so two devices with one description stay apart.
    Q_infracciones = consulta(
        QStringLiteral("Q_infracciones"),
        QStringLiteral("SELECT COUNT(alertas.ID_DISPOSITIVO) AS INFRACCIONES, dispositivos.DESCRIPCION, "
                       "dispositivos.CONDUCTOR, dispositivos.ID ")
            + infracciones
            + QStringLiteral("GROUP BY dispositivos.DESCRIPCION, dispositivos.CODIGO, dispositivos.CONDUCTOR, "
                             "dispositivos.ID ORDER BY dispositivos.DESCRIPCION, dispositivos.CODIGO"));
    Q_infracciones->addField(QStringLiteral("DESCRIPCION"), T::String, 60);
    Q_infracciones->addField(QStringLiteral("CONDUCTOR"), T::String, 60);
    // The rating is a text in this dataset but a number in Q_continf, although both fields are
    // called CALIFICACION. Code that handles both has to read each with its own type.
    Q_infracciones->addCalculated(QStringLiteral("CALIFICACION"), T::String, 20);
    // The detail rows behind the counts, except that a speed of 175 or more is left out here and
    // not in the counts. With five infractions, one of them at 180, Q_infracciones gives 5 and
    // this list has 4 rows. The shared text ends in a space, so the condition can start with AND.
    Q_rinfracciones = consulta(
        QStringLiteral("Q_rinfracciones"),
        QStringLiteral("SELECT dispositivos.ID, dispositivos.DESCRIPCION, dispositivos.ID_MAIL, dispositivos.CONDUCTOR, "
                       "alertas.ALERTA, alertas.FECHA, alertas.LAT, alertas.LON, alertas.VEL, alertas.TIPO ")
            + infracciones + QStringLiteral("AND alertas.VEL < 175"));
    // One row for each device and alert text. A device with three alerts of one text and two of
    // another gives two rows, with INFRACCION at 3 and at 2, where Q_infracciones gives a single
    // row with 5. Grouping by CODIGO keeps devices of the same description apart, and the order
    // puts each device's rows together.
    Q_continf = consulta(
        QStringLiteral("Q_continf"),
        QStringLiteral("SELECT dispositivos.DESCRIPCION, dispositivos.CONDUCTOR, alertas.ALERTA, "
                       "COUNT(alertas.ALERTA) AS INFRACCION ")
            + infracciones
            + QStringLiteral("GROUP BY dispositivos.DESCRIPCION, dispositivos.CODIGO, dispositivos.CONDUCTOR, "
                             "alertas.ALERTA ORDER BY dispositivos.DESCRIPCION, dispositivos.CODIGO, alertas.ALERTA"));
    Q_continf->addCalculated(QStringLiteral("CALIFICACION"), T::Float);

    // --- tag readings, shifts, distances, odometers, drivers ----------------------------------
    Q_rfid = consulta(
        QStringLiteral("Q_rfid"),
        QStringLiteral("SELECT rfid.FECHA, rfid.COD_RFID, registro_rfid.DESC1, registro_rfid.DESC2, rfid.LAT, rfid.LON, "
                       "dispositivos.ID, dispositivos.DESCRIPCION, dispositivos.ID_MAIL FROM rfid "
                       "INNER JOIN dispositivos ON rfid.ID = dispositivos.ID "
                       "INNER JOIN registro_rfid ON rfid.COD_RFID = registro_rfid.COD_RFID "
                       "WHERE rfid.FECHA BETWEEN :fec_ini AND :fec_fin AND ")
            + kActivos);
    // Tags read by one device in the period, the earliest first, so the first row is the first tag
    // read. The inner join leaves out tags that are not in registro_rfid, and the result can then
    // be empty even though the device read something.
    Q_rfid_conductor = consulta(
        QStringLiteral("Q_rfid_conductor"),
        QStringLiteral("SELECT registro_rfid.DESC1, registro_rfid.DESC2 FROM rfid "
                       "INNER JOIN registro_rfid ON rfid.COD_RFID = registro_rfid.COD_RFID "
                       "WHERE rfid.ID = :id AND rfid.FECHA BETWEEN :fec_ini AND :fec_fin ORDER BY rfid.FECHA"));
    // A shift belongs to the period in which it starts. One that begins at 23:00 on the last day
    // is listed even if it ends the next morning, while one that began before :fec_ini is not,
    // even if it ends inside the period. Kilometres are those stored with the shift and are not
    // cut at the limits.
    Q_jornadas = consulta(
        QStringLiteral("Q_jornadas"),
        QStringLiteral("SELECT jornadas.codigo, jornadas.id, jornadas.inicio_jornada, jornadas.fin_jornada, jornadas.kms, "
                       "jornadas.activa, dispositivos.DESCRIPCION, dispositivos.RENDIMIENTO_GALON, dispositivos.GRUPO, "
                       "tipos_dispositivos.DESCRIPCION AS TIPO FROM jornadas "
                       "INNER JOIN dispositivos ON jornadas.id = dispositivos.ID "
                       "INNER JOIN tipos_dispositivos ON dispositivos.TIPO_DISPOSITIVO = tipos_dispositivos.CODIGO "
                       "WHERE jornadas.inicio_jornada BETWEEN :fec_ini AND :fec_fin AND ")
            + kActivos);
    // The format changes only how the number is shown. Sums and calculations use the full value,
    // so a total can differ in the last decimal from the sum of the figures on screen.
    Q_jornadas->addField(QStringLiteral("kms"), T::Float).setDisplayFormat(QStringLiteral("0.00"));
    Q_jornadas->addField(QStringLiteral("activa"), T::Integer);
    Q_jornadas->addLookup(QStringLiteral("NGRUPO"), T::String, 60, QStringLiteral("GRUPO"), Q_grupos,
                          QStringLiteral("codigo"), QStringLiteral("grupo"));
    // CONSUMO, CONDUCTOR and TIEMPO are not in the SELECT and have to be set by the calc-fields
    // handler for each row. RENDIMIENTO_GALON and the start and end times are selected beside
    // them, so they are available there; keep them if the list is shortened.
    Q_jornadas->addCalculated(QStringLiteral("CONSUMO"), T::Float);
    Q_jornadas->addCalculated(QStringLiteral("CONDUCTOR"), T::String, 60);
    Q_jornadas->addCalculated(QStringLiteral("TIEMPO"), T::Time);

    // One row for each stored day and device. ID_MAIL is returned as PLACA here, so code that
    // shares a column name with the other device lists will not find ID_MAIL in this one.
    Q_rep_kms_total = consulta(
        QStringLiteral("Q_rep_kms_total"),
        QStringLiteral("SELECT kilometraje.KMS, kilometraje.FECHA, dispositivos.DESCRIPCION, dispositivos.ID_MAIL AS PLACA, "
                       "dispositivos.GRUPO, dispositivos.RENDIMIENTO_GALON, dispositivos.ID, dispositivos.HORAGALON "
                       "FROM kilometraje INNER JOIN dispositivos ON kilometraje.ID = dispositivos.ID WHERE ")
            + kActivos + QStringLiteral(" AND kilometraje.FECHA BETWEEN :fec_ini AND :fec_fin"));
    Q_rep_kms_total->addField(QStringLiteral("KMS"), T::Float).setDisplayFormat(QStringLiteral("0.00"));
    // Declared as a date without time. A period for this report is therefore a range of days, and
    // both limits are included.
    Q_rep_kms_total->addField(QStringLiteral("FECHA"), T::Date);
    Q_rep_kms_total->addLookup(QStringLiteral("NGRUPO"), T::String, 60, QStringLiteral("GRUPO"), Q_grupos,
                               QStringLiteral("codigo"), QStringLiteral("grupo"));
    // The fields from here to HUELLA_CARBONO are calculated. CONSUMO is a number, but ESTADO and
    // HUELLA_CARBONO are texts, so they cannot be added up by a report without converting them
    // first.
    Q_rep_kms_total->addCalculated(QStringLiteral("NDISPOSITIVO"), T::String, 80);
    Q_rep_kms_total->addCalculated(QStringLiteral("CONSUMO"), T::Float);
    Q_rep_kms_total->addCalculated(QStringLiteral("ESTADO"), T::String, 50);
    Q_rep_kms_total->addCalculated(QStringLiteral("HUELLA_CARBONO"), T::String, 50);

    // An exact comparison, not a range: if the column holds plain days, a :dia with a time of day
    // matches nothing. Bind the day alone.
    Q_kmxdia = consulta(QStringLiteral("Q_kmxdia"),
                        QStringLiteral("SELECT CODIGO, ID, FECHA, KMS, KMS2 FROM kilometraje WHERE id = :id AND fecha = :dia"));
    // The time of each reading comes along, so the distance never depends on the row order.
    Q_kilometraje = consulta(
        QStringLiteral("Q_kilometraje"),
        QStringLiteral("(SELECT FECHA, RECORRIDO FROM historial WHERE ID_DISPOSITIVO = :id AND FECHA >= :fec_ini "
                       "ORDER BY FECHA LIMIT 1) UNION (SELECT FECHA, RECORRIDO FROM historial "
                       "WHERE ID_DISPOSITIVO = :id AND FECHA <= :fec_fin ORDER BY FECHA DESC LIMIT 1)"));
    // Only active devices with a row in obd2 appear, because of the inner join. Those with the
    // oldest UFECHA come first.
    Q_odometro = consulta(
        QStringLiteral("Q_odometro"),
        QStringLiteral("SELECT obd2.odometro2, obd2.consumo, obd2.temperatura, obd2.km_ajuste, obd2.porc_ajuste, "
                       "dispositivos.DESCRIPCION, dispositivos.ID_MAIL, dispositivos.UFECHA FROM obd2 "
                       "INNER JOIN dispositivos ON obd2.id = dispositivos.ID WHERE ")
            + kActivos + QStringLiteral(" ORDER BY dispositivos.UFECHA"));
    // The adjusted reading is not computed in SQL. The raw odometro2 is selected along with
    // km_ajuste and porc_ajuste, so the handler has them in the same row.
    Q_odometro->addCalculated(QStringLiteral("odo"), T::Float);
    // A driver that is NULL, empty or made of spaces is left out: TRIM turns the spaces into an
    // empty text before comparing. The device also needs a row in datos_conductor, so a named
    // driver without that record does not appear.
    Q_rep_vehiculos = consulta(
        QStringLiteral("Q_rep_vehiculos"),
        QStringLiteral("SELECT dispositivos.CONDUCTOR, dispositivos.DESCRIPCION, datos_conductor.TIPO_SANGRE, "
                       "datos_conductor.TIPO_LICENCIA, datos_conductor.TELEFONO, datos_conductor.DIRECCION, "
                       "datos_conductor.EMAIL, datos_conductor.EMPRESA_SEGUROS, datos_conductor.EXPIRACION_LICENCIA, "
                       "datos_conductor.RESTRICCION_LICENCIA, datos_conductor.ZONA, datos_conductor.CIUDAD, "
                       "datos_conductor.DATOS_EXTRA, datos_conductor.FOTO FROM dispositivos "
                       "INNER JOIN datos_conductor ON dispositivos.ID = datos_conductor.ID "
                       "WHERE dispositivos.CONDUCTOR IS NOT NULL AND TRIM(dispositivos.CONDUCTOR) <> '' AND ")
            + kActivos);

    // --- padlock trips ------------------------------------------------------------------------
    struct Catalogo {
        // Points to the member itself and not to a query, because the members are still null when
        // the table is built. The loop writes the new query through it.
        SqlQuery **q;
        const char *nombre;
        const char *tabla;
        const char *columna;
    };
    // Four catalogues with the same shape: a code, the owner and one text column. Another can be
    // added as a row here if its table has the columns codigo and usuario and its member is
    // declared in the class.
    const Catalogo catalogos[] = {
        {&Q_puertos, "Q_puertos", "candados_puertos", "puerto"},
        {&Q_clientes, "Q_clientes", "candados_clientes", "cliente"},
        {&Q_vehiculos, "Q_vehiculos", "candados_vehiculos", "vehiculo"},
        {&Q_conductores, "Q_conductores", "candados_conductores", "conductor"},
    };
    // For the first row the loop builds SELECT codigo, usuario, puerto FROM candados_puertos WHERE
    // usuario = :usuario, stores the query in Q_puertos, and gives it statements that write those
    // same three columns.
    for (const auto &c : catalogos) {
        const QString tabla = QString::fromLatin1(c.tabla);
        const QString col = QString::fromLatin1(c.columna);
        *c.q = consulta(QString::fromLatin1(c.nombre),
                        QStringLiteral("SELECT codigo, usuario, %1 FROM %2 WHERE usuario = :usuario").arg(col, tabla));
        sentencias(*c.q, tabla, QStringLiteral("codigo"), {QStringLiteral("codigo"), QStringLiteral("usuario"), col});
    }
    // One list serves both the SELECT and the write statements of Q_candados, so what is read and
    // what is saved cannot drift apart. A new column has to exist in candados_registro under this
    // name.
    const QStringList columnasCandados = {
        QStringLiteral("codigo"),       QStringLiteral("usuario"),       QStringLiteral("nro_orden"),
        QStringLiteral("grupo"),        QStringLiteral("dispositivo"),   QStringLiteral("id_dispositivo"),
        QStringLiteral("contenedor"),   QStringLiteral("p_salida"),      QStringLiteral("sello_salida"),
        QStringLiteral("p_carga"),      QStringLiteral("sello_carga"),   QStringLiteral("p_entrega"),
        QStringLiteral("sello_entrega"), QStringLiteral("fecha_inicio"), QStringLiteral("fecha_fin"),
        QStringLiteral("estado"),       QStringLiteral("cliente")};
    // Trips of one device that are not finished, whatever other state they have. A row whose
    // estado is NULL does not pass the <> test and is not returned. A trip set to TERMINADO is
    // saved normally and is missing the next time the query is opened.
    Q_candados = consulta(QStringLiteral("Q_candados"),
                          QStringLiteral("SELECT %1 FROM candados_registro WHERE usuario = :usuario "
                                         "AND id_dispositivo = :id AND estado <> 'TERMINADO'")
                              .arg(columnasCandados.join(QStringLiteral(", "))));
    sentencias(Q_candados, QStringLiteral("candados_registro"), QStringLiteral("codigo"), columnasCandados);
    // Narrower than Q_candados in state, since only ACTIVO counts, but it covers all the devices
    // of the user. The left join keeps a trip with no loading port, and its puerto is then NULL.
    Q_candados_activos = consulta(
        QStringLiteral("Q_candados_activos"),
        QStringLiteral("SELECT candados_puertos.puerto, candados_registro.id_dispositivo, candados_registro.usuario, "
                       "candados_registro.contenedor, candados_registro.dispositivo FROM candados_registro "
                       "LEFT JOIN candados_puertos ON candados_registro.p_carga = candados_puertos.codigo "
                       "WHERE candados_registro.usuario = :usuario AND candados_registro.estado = 'ACTIVO'"));
    // The vehicles of one trip: :registro is the codigo of the row in candados_registro. That row
    // needs its code before vehicles can be linked to it, as registro is written from the field.
    Q_reg_veh = consulta(QStringLiteral("Q_reg_veh"),
                         QStringLiteral("SELECT codigo, registro, vehiculo, observacion FROM candados_reg_veh "
                                        "WHERE registro = :registro"));
    sentencias(Q_reg_veh, QStringLiteral("candados_reg_veh"), QStringLiteral("codigo"),
               {QStringLiteral("codigo"), QStringLiteral("registro"), QStringLiteral("vehiculo"),
                QStringLiteral("observacion")});
    Q_reg_con = consulta(QStringLiteral("Q_reg_con"),
                         QStringLiteral("SELECT codigo, registro, conductor, observacion FROM candados_reg_con "
                                        "WHERE registro = :registro"));
    // Only the key is set for the drivers of a trip, while Q_reg_veh has its three statements
    // written out. A change in how one is saved does not carry over to the other.
    Q_reg_con->setKeyFields(QStringLiteral("codigo"));
    // Ports are joined three times under the names ps, pe and pc, for departure, delivery and
    // loading, because each trip points to up to three rows of one table. These are left joins, so
    // a missing port gives NULL and keeps the trip. The client is an inner join and also decides
    // the owner: the condition is on the client's usuario, not the trip's. The period goes by the
    // start date alone.
    Q_rep_candados = consulta(
        QStringLiteral("Q_rep_candados"),
        QStringLiteral("SELECT candados_registro.codigo, candados_registro.grupo, candados_registro.dispositivo, "
                       "candados_registro.id_dispositivo, candados_registro.contenedor, ps.puerto AS puerto_salida, "
                       "pe.puerto AS puerto_entrega, pc.puerto AS puerto_carga, candados_registro.sello_salida, "
                       "candados_registro.sello_carga, candados_registro.sello_entrega, candados_registro.fecha_inicio, "
                       "candados_registro.fecha_fin, candados_registro.estado, candados_clientes.cliente "
                       "FROM candados_registro "
                       "INNER JOIN candados_clientes ON candados_registro.cliente = candados_clientes.codigo "
                       "LEFT JOIN candados_puertos ps ON candados_registro.p_salida = ps.codigo "
                       "LEFT JOIN candados_puertos pe ON candados_registro.p_entrega = pe.codigo "
                       "LEFT JOIN candados_puertos pc ON candados_registro.p_carga = pc.codigo "
                       "WHERE candados_clientes.usuario = :usuario "
                       "AND candados_registro.fecha_inicio BETWEEN :fec_ini AND :fec_fin"));
    // Five calculated columns complete each trip: two lists of names and the three figures of the
    // detail scan. The figures come from reading the trip's positions, so each calculated row can
    // cost further queries; keep that in mind before opening long periods.
    Q_rep_candados->addCalculated(QStringLiteral("vehiculos"), T::String, 256);
    Q_rep_candados->addCalculated(QStringLiteral("conductores"), T::String, 256);
    Q_rep_candados->addCalculated(QStringLiteral("kms"), T::Float);
    Q_rep_candados->addCalculated(QStringLiteral("paradas"), T::Integer);
    Q_rep_candados->addCalculated(QStringLiteral("max_vel"), T::Float);
    // The vehicles of one trip with their names instead of codes, for reading only. The order by
    // codigo keeps a joined list of names the same each time.
    Q_vehiculo_registro = consulta(
        QStringLiteral("Q_vehiculo_registro"),
        QStringLiteral("SELECT candados_reg_veh.observacion, candados_vehiculos.vehiculo FROM candados_reg_veh "
                       "INNER JOIN candados_vehiculos ON candados_reg_veh.vehiculo = candados_vehiculos.codigo "
                       "WHERE candados_reg_veh.registro = :registro ORDER BY candados_reg_veh.codigo"));
    Q_conductor_registro = consulta(
        QStringLiteral("Q_conductor_registro"),
        QStringLiteral("SELECT candados_reg_con.observacion, candados_conductores.conductor FROM candados_reg_con "
                       "INNER JOIN candados_conductores ON candados_reg_con.conductor = candados_conductores.codigo "
                       "WHERE candados_reg_con.registro = :registro ORDER BY candados_reg_con.codigo"));
    // The order by FECHA is needed: detalle_candados adds the distance from each row to the next
    // and measures stops from one time to a later one, so mixed rows would give false kilometres
    // and minutes. The four columns are the four fields of PuntoRecorrido. The device's parameter
    // is :dispositivo here and not :id.
    Q_rep_candados_detalle = consulta(
        QStringLiteral("Q_rep_candados_detalle"),
        QStringLiteral("SELECT FECHA, LAT, LON, VELOCIDAD FROM historial WHERE ID_DISPOSITIVO = :dispositivo "
                       "AND FECHA BETWEEN :fec_ini AND :fec_fin ORDER BY FECHA"));

    // --- logs, fuel and history ---------------------------------------------------------------
    Q_bitacora = consulta(
        QStringLiteral("Q_bitacora"),
        QStringLiteral("SELECT conexiones.FECHA, conexiones.IP_INTERNET, conexiones.IP_LOCAL, conexiones.MAQUINA, "
                       "conexiones.VERSION, usuarios.DESCRIPCION, usuarios.CELULAR, usuarios.TELEFONO, "
                       "conexiones.USUARIO FROM conexiones INNER JOIN usuarios ON conexiones.C_USUARIO = usuarios.CODIGO "
                       "WHERE conexiones.C_USUARIO = :usuario AND conexiones.FECHA BETWEEN :inicio AND :fin"));
    // :usuario stands in two conditions and both need the value: the action must be the user's and
    // the device must be one of theirs. An entry without a device, or on a device that now belongs
    // to someone else, is left out by the inner join and the second condition.
    Q_bitacoraActividades = consulta(
        QStringLiteral("Q_bitacoraActividades"),
        QStringLiteral("SELECT usuarios.DESCRIPCION AS USUARIO, bitacora_usuarios.FECHA, "
                       "bitacora_usuarios.DESCRIPCION AS ACTIVIDAD, bitacora_usuarios.APP, bitacora_usuarios.VERSION, "
                       "dispositivos.DESCRIPCION AS VEHICULO, dispositivos.ID_MAIL FROM bitacora_usuarios "
                       "INNER JOIN usuarios ON bitacora_usuarios.USUARIO = usuarios.CODIGO "
                       "INNER JOIN dispositivos ON bitacora_usuarios.ID = dispositivos.ID "
                       "WHERE bitacora_usuarios.USUARIO = :usuario AND dispositivos.USUARIO = :usuario "
                       "AND bitacora_usuarios.FECHA BETWEEN :inicio AND :fin"));
    // In time order, so that a chart or a comparison of one level with the next can walk the rows
    // as they come. An empty period gives no rows, and readers must not take a first or last row
    // without checking.
    Q_consumo = consulta(
        QStringLiteral("Q_consumo"),
        QStringLiteral("SELECT ID_DISPOSITIVO, FECHA, C_COMBUSTIBLE, P_COMBUSTIBLE, CODIGO, NIVEL_COMBUSTIBLE, RPM, "
                       "NIVEL_LITROS FROM consumo_combustible WHERE ID_DISPOSITIVO = :id "
                       "AND FECHA BETWEEN :inicio AND :fin ORDER BY FECHA"));
    // In time order: its first and last rows give the distance of the period.
    Q_histConsumo = consulta(
        QStringLiteral("Q_histConsumo"),
        QStringLiteral("SELECT CODIGO, id_dispositivo, FECHA, LAT, LON, VELOCIDAD, VOLT_EQUIPO, SENSOR1, SENSOR2, "
                       "ESTADO, VOLT_BAT, DIRECCION, RECORRIDO FROM historial WHERE ID_DISPOSITIVO = :id "
                       "AND FECHA BETWEEN :inicio AND :fin ORDER BY FECHA, CODIGO"));
    // The positions of a route in time order, so that they can be drawn or played in sequence. A
    // long period returns all its rows, since there is no limit here.
    Q_ruta = consulta(
        QStringLiteral("Q_ruta"),
        QStringLiteral("SELECT FECHA, LAT, LON, VELOCIDAD, VOLT_EQUIPO, SENSOR1, SENSOR2, ESTADO, RECORRIDO, VOLT_BAT "
                       "FROM historial WHERE ID_DISPOSITIVO = :id_dispositivo AND FECHA BETWEEN :fec_ini AND :fec_fin "
                       "ORDER BY FECHA"));
    // The two percentages and ENCENDIDO are worked out for each row by the handler, from values
    // such as SENSOR1, SENSOR2 and ESTADO selected above. They are not stored in historial, so
    // they cannot be used in the WHERE or ORDER BY of this query.
    Q_ruta->addCalculated(QStringLiteral("PORC_SENSOR1"), T::Float);
    Q_ruta->addCalculated(QStringLiteral("PORC_SENSOR2"), T::Float);
    Q_ruta->addCalculated(QStringLiteral("ENCENDIDO"), T::Boolean);
    // The join asks for the same device and the same user. When a device passes to another user,
    // the earlier owner's maintenance rows no longer match and neither of the two sees them. The
    // event's code is replaced by its name from mantenimiento_eventos, and a row without a known
    // event is left out.
    Q_mantenimientosActualizados = consulta(
        QStringLiteral("Q_mantenimientosActualizados"),
        QStringLiteral("SELECT mantenimientos.codigo, mantenimiento_eventos.evento, dispositivos.DESCRIPCION, "
                       "mantenimientos.km_inicio, mantenimientos.fecha_actual, mantenimientos.km_evento, "
                       "mantenimientos.acumulador_km, mantenimientos.realizado, mantenimientos.observacion, "
                       "mantenimientos.fecha_mantenimiento, mantenimientos.notificacion FROM mantenimientos "
                       "INNER JOIN mantenimiento_eventos ON mantenimientos.evento = mantenimiento_eventos.codigo "
                       "INNER JOIN dispositivos ON mantenimientos.id = dispositivos.ID "
                       "AND dispositivos.USUARIO = mantenimientos.usuario WHERE dispositivos.USUARIO = :usuario"));
    // Kilometres and days are whole numbers and calculated for each row, not read from the table.
    // They have no effect on which rows the query returns, so a list of what is due has to be
    // filtered after loading.
    Q_mantenimientosActualizados->addCalculated(QStringLiteral("KM_faltantes"), T::LargeInt);
    Q_mantenimientosActualizados->addCalculated(QStringLiteral("dias_faltantes"), T::LargeInt);
}
