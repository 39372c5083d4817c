/*
 * Holds the program's memory tables, its user session and the data calls built on both. The
 * constructor builds the tables, then the queries, then the event links. Sign-in asks the
 * application server which database host serves the user, opens that host and leaves the user's
 * row in Q_usuario; the catalogues, commands, sound file and connection record then read from that
 * row, so they need a completed sign-in. cerrar_sesion closes the queries and clears the session
 * values. Much of the work logs its failures and returns a neutral result, while the SMS methods,
 * db() and abrir_catalogos let exceptions through.
 */
#include "Da_base.h"

#include "ClientClassesUnit1.h"
#include "Da_base_calculos.h"
#include "Da_conexion.h"
#include "Da_zaruruzeza.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "dataset/CloneCursor.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "dTesviCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>

// Global access pointer; the destructor resets it when it points at the object being destroyed.
TDat_base *Dat_base = nullptr;

namespace {
// Text cut to a column's length, so a long machine name never loses the whole record.
QString columna(const QString &texto, int largo) { return texto.left(largo); }
} // namespace

// The order matters: handlers attached by enlazar_eventos come after crear_tablas, so they cannot
// fire for the rows that crear_tablas puts in itself.
TDat_base::TDat_base(QObject *parent) : QObject(parent)
{
    m_cliente = std::make_unique<TServerMethods1Client>(TDSRestConnection::fromSettings());
    crear_tablas();
    crear_consultas();
    enlazar_eventos();
}

TDat_base::~TDat_base()
{
    // The comparison keeps the destruction of a second instance from clearing a pointer that
    // refers to another, still living one.
    if (Dat_base == this)
        Dat_base = nullptr;
}

// Gives the shared connection or throws; it never returns null, so callers use the result without
// a test. Where the call sits decides what the user sees: in buscar_usuario it lies inside the
// second try block and becomes SinBaseDatos, in enviar_comando_sms the exception reaches the
// caller.
Connection *TDat_base::db() const
{
    if (!Dat_conexion || !Dat_conexion->DI_zavuzuzir)
        throw Exception(QStringLiteral("Dat_base: no hay conexión a la base de datos"));
    return Dat_conexion->DI_zavuzuzir;
}

// Replaces the settings read in the constructor. The client object stays the same, and so do the
// command objects it has already created; only its connection data changes.
void TDat_base::setConexionServidor(const TDSRestConnection &c) { m_cliente->setConexion(c); }

// Does nothing while TesviCore is null, so catch blocks can call it during start-up or shutdown
// without a check of their own.
void TDat_base::error_debug(const QString &texto, const std::exception &e)
{
    if (TesviCore)
        TesviCore->registrar_error_debug(texto, e);
}

// --- memory tables ------------------------------------------------------------------------------

void TDat_base::crear_tablas()
{
    using T = FieldType;

    // Master table of the devices. Its fields are declared before the cursor below is built on it,
    // and the table is opened only after the cursor has its calculated fields.
    VT_registro = new MemTable(QStringLiteral("VT_registro"), this);
    {
        MemTable *t = VT_registro;
        t->addField(QStringLiteral("ID"), T::String, 40);
        t->addField(QStringLiteral("DISPOSITIVO"), T::String, 60);
        t->addField(QStringLiteral("ICONO"), T::Blob);
        t->addField(QStringLiteral("U_LAT"), T::Float);
        t->addField(QStringLiteral("U_LON"), T::Float);
        t->addField(QStringLiteral("U_VELOCIDAD"), T::Float);
        t->addField(QStringLiteral("U_FECHA"), T::DateTime);
        t->addField(QStringLiteral("U_ESTADO"), T::String, 12);
        t->addField(QStringLiteral("U_SENSOR1"), T::Float);
        t->addField(QStringLiteral("U_SENSOR2"), T::Float);
        t->addField(QStringLiteral("U_VB"), T::Float);
        t->addField(QStringLiteral("U_VD"), T::Float);
        t->addField(QStringLiteral("PLAN"), T::String, 60);
        t->addField(QStringLiteral("TIPO"), T::Integer);
        t->addField(QStringLiteral("GEOCERCA"), T::String, 60);
        t->addField(QStringLiteral("RENDIMIENTO"), T::Float);
        t->addField(QStringLiteral("PRENDER"), T::String, 60);
        t->addField(QStringLiteral("APAGAR"), T::String, 60);
        t->addField(QStringLiteral("SEGUROS1"), T::String, 60);
        t->addField(QStringLiteral("SEGUROS2"), T::String, 60);
        t->addField(QStringLiteral("CELULAR"), T::String, 20);
        t->addField(QStringLiteral("SMSCONTROL"), T::Boolean);
        t->addField(QStringLiteral("GRUPO"), T::String, 40);
        t->addField(QStringLiteral("VISUALIZAR"), T::Boolean);
        t->addField(QStringLiteral("V_SENSOR1"), T::Float);
        t->addField(QStringLiteral("V_SENSOR2"), T::Float);
        t->addField(QStringLiteral("V_SENSOR1_MIN"), T::Float);
        t->addField(QStringLiteral("V_SENSOR2_MIN"), T::Float);
        t->addField(QStringLiteral("HORA_ENTRADA"), T::Time);
        t->addField(QStringLiteral("ALARMA_GEOCERCA"), T::Boolean);
        t->addField(QStringLiteral("ENCENDIDO"), T::Integer);
        t->addField(QStringLiteral("DORMIDO"), T::Boolean);
        t->addField(QStringLiteral("GPS"), T::Boolean);
        t->addField(QStringLiteral("FILTRO"), T::String, 150);
        t->addField(QStringLiteral("ACC"), T::Boolean);
        t->addField(QStringLiteral("BLOQUEO"), T::Boolean);
        t->addField(QStringLiteral("SEGURO"), T::Boolean);
        t->addField(QStringLiteral("ODOMETRO"), T::Integer);
        t->addField(QStringLiteral("INTERVALO"), T::Integer);
        t->addField(QStringLiteral("CONDUCTOR"), T::String, 60);
        t->addField(QStringLiteral("PLACA"), T::String, 20);
        t->addField(QStringLiteral("GRUPOCOLOR"), T::Integer);
        t->addField(QStringLiteral("CODIGO"), T::Integer);
        t->addField(QStringLiteral("TESPERA"), T::Integer);
        t->addField(QStringLiteral("U_DIR"), T::Integer);
    }
    // The grid's cursor over the same rows: moving or posting through VT_registro never moves it.
    auto *clon = new CloneCursor(*VT_registro, QStringLiteral("VT_dispositivos"), this);
    // The two calculated fields are added to the cursor and not to VT_registro, so code working on
    // the master table must not expect ESTADOACC or ESTADOMOV there.
    clon->addCalculated(QStringLiteral("ESTADOACC"), T::Boolean);
    clon->addCalculated(QStringLiteral("ESTADOMOV"), T::String, 100);
    VT_dispositivos = clon;
    VT_registro->open();
    // Read-only is set on the fields reached through the cursor; no such mark is put on
    // VT_registro's own fields here.
    VT_dispositivos->field(QStringLiteral("ENCENDIDO")).setReadOnly(true);
    VT_dispositivos->field(QStringLiteral("FILTRO")).setReadOnly(true);

    MT_multimapa = new MemTable(QStringLiteral("MT_multimapa"), this);
    MT_multimapa->addField(QStringLiteral("ID"), T::String, 50);
    MT_multimapa->addField(QStringLiteral("LATITUD"), T::Float);
    MT_multimapa->addField(QStringLiteral("LONGITUD"), T::Float);
    MT_multimapa->addField(QStringLiteral("N_MAPA"), T::String, 50);
    MT_multimapa->addField(QStringLiteral("FECHA_ACTUALIZACION"), T::DateTime);
    MT_multimapa->addField(QStringLiteral("PLACA"), T::String, 30);
    MT_multimapa->addField(QStringLiteral("ANGULO"), T::Float);
    MT_multimapa->addField(QStringLiteral("NOMBRE"), T::String, 50);
    MT_multimapa->addField(QStringLiteral("NICONO"), T::Integer);
    MT_multimapa->open();

    VT_dispositivos_area = new MemTable(QStringLiteral("VT_dispositivos_area"), this);
    VT_dispositivos_area->addField(QStringLiteral("ID"), T::String, 20);
    VT_dispositivos_area->addField(QStringLiteral("DISPOSITIVO"), T::String, 60);
    VT_dispositivos_area->addField(QStringLiteral("PLACA"), T::String, 20);
    VT_dispositivos_area->addField(QStringLiteral("USUARIO"), T::String, 60);
    VT_dispositivos_area->addField(QStringLiteral("SIM"), T::String, 20);
    VT_dispositivos_area->addField(QStringLiteral("UPOSICION"), T::DateTime);
    VT_dispositivos_area->addField(QStringLiteral("RENOVACION"), T::Date);
    VT_dispositivos_area->open();

    Mt_dashboard = new MemTable(QStringLiteral("Mt_dashboard"), this);
    for (const char *n : {"ID", "TAREAS", "ESTADO", "DESCRIPCION", "CONDUCTOR"})
        Mt_dashboard->addField(QString::fromLatin1(n), T::String, 20);
    Mt_dashboard->addField(QStringLiteral("HORA_INICIO"), T::DateTime);
    Mt_dashboard->addField(QStringLiteral("HORA_FIN"), T::DateTime);
    Mt_dashboard->addField(QStringLiteral("U_POSICION"), T::DateTime);
    Mt_dashboard->addField(QStringLiteral("DIRECCION"), T::String, 150);
    Mt_dashboard->addField(QStringLiteral("ICONO"), T::Blob);
    Mt_dashboard->addField(QStringLiteral("KILOMETRAJE"), T::Float);
    Mt_dashboard->addField(QStringLiteral("BATERIA"), T::Float);
    Mt_dashboard->addField(QStringLiteral("T_RALENTI"), T::Float);
    Mt_dashboard->addField(QStringLiteral("INI_ESTACIONADO"), T::Boolean);
    Mt_dashboard->addField(QStringLiteral("F_RALENTI"), T::DateTime);
    Mt_dashboard->addField(QStringLiteral("VELOCIDAD"), T::Float);
    // This name has to stay out of the loop above: its Ñ takes two bytes in UTF-8, and
    // QString::fromLatin1 would turn them into two wrong characters.
    Mt_dashboard->addField(QStringLiteral("SEÑAL"), T::Float);
    Mt_dashboard->addField(QStringLiteral("CONSUMO"), T::Float);
    Mt_dashboard->addField(QStringLiteral("EN_RUTA"), T::Boolean);
    Mt_dashboard->open();

    // The same three fields, with the same types and lengths, are repeated in
    // cargar_sonidos_alerta, both in its check and in its replacement layout. A change here must
    // be made there too.
    MT_alertaSonido = new MemTable(QStringLiteral("MT_alertaSonido"), this);
    MT_alertaSonido->addField(QStringLiteral("ALERTA"), T::String, 100);
    MT_alertaSonido->addField(QStringLiteral("RUTA_SONIDO"), T::String, 400);
    MT_alertaSonido->addField(QStringLiteral("COLOR_ALERTA"), T::Integer);
    MT_alertaSonido->open();

    MT_calificacion = new MemTable(QStringLiteral("MT_calificacion"), this);
    MT_calificacion->addField(QStringLiteral("INFRACCION"), T::String, 100);
    MT_calificacion->addField(QStringLiteral("PUNTAJE"), T::Float);
    MT_calificacion->open();
    // Fixed score per infraction, from 0.3 for EXCESO DE RPM to 1.0 for ALARMA DE CHOQUE. The rows
    // are rebuilt from this list each time the object is created, so a new infraction needs only a
    // new pair.
    const std::pair<const char *, double> puntajes[] = {
        {"EXCESO DE VELOCIDAD", 0.6}, {"EXCESO DE ACELERACION", 0.4}, {"FRENADO BRUSCO", 0.6},
        {"EXCESO DE RPM", 0.3},       {"ALARMA DE CHOQUE", 1.0},      {"GIRO BRUSCO", 0.5},
        {"CONDUCCION BRUSCA", 0.8},
    };
    for (const auto &[n, p] : puntajes)
        MT_calificacion->appendRecord({QString::fromLatin1(n), p});
    // Appending leaves the cursor on the last row added; readers that start from the current row
    // need it back on the first.
    MT_calificacion->first();

    VT_kilometrage_global = new MemTable(QStringLiteral("VT_kilometrage_global"), this);
    VT_kilometrage_global->addField(QStringLiteral("Dispositivo"), T::String, 60);
    for (const char *n : {"Recorrido", "V_max", "V_min", "V_media", "Consumo"})
        VT_kilometrage_global->addField(QString::fromLatin1(n), T::Float);
    VT_kilometrage_global->open();

    // The lengths of USUARIO, IP_INTERNET, IP_LOCAL, MAQUINA and VERSION are the same as the cuts
    // made in conexion() before its INSERT: 200, 200, 15, 40 and 10.
    MT_bitacoraSuperUsuario = new MemTable(QStringLiteral("MT_bitacoraSuperUsuario"), this);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("FECHA"), T::DateTime);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("IP_INTERNET"), T::String, 200);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("IP_LOCAL"), T::String, 15);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("MAQUINA"), T::String, 40);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("VERSION"), T::String, 10);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("DESCRIPCION"), T::String, 60);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("CELULAR"), T::String, 12);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("TELEFONO"), T::String, 12);
    MT_bitacoraSuperUsuario->addField(QStringLiteral("USUARIO"), T::String, 200);
    MT_bitacoraSuperUsuario->open();

    MT_bitacoraActividades = new MemTable(QStringLiteral("MT_bitacoraActividades"), this);
    MT_bitacoraActividades->addField(QStringLiteral("USUARIO"), T::String, 200);
    MT_bitacoraActividades->addField(QStringLiteral("FECHA"), T::DateTime);
    MT_bitacoraActividades->addField(QStringLiteral("ACTIVIDAD"), T::String, 500);
    MT_bitacoraActividades->addField(QStringLiteral("VEHICULO"), T::String, 150);
    MT_bitacoraActividades->addField(QStringLiteral("APP"), T::String, 100);
    MT_bitacoraActividades->addField(QStringLiteral("VERSION"), T::String, 10);
    MT_bitacoraActividades->open();

    MT_consolidadoCercas = new MemTable(QStringLiteral("MT_consolidadoCercas"), this);
    MT_consolidadoCercas->addField(QStringLiteral("ID"), T::String, 25);
    MT_consolidadoCercas->addField(QStringLiteral("DESCRIPCION"), T::String, 150);
    MT_consolidadoCercas->addField(QStringLiteral("FECHA_ENTRADA"), T::DateTime);
    MT_consolidadoCercas->addField(QStringLiteral("FECHA_SALIDA"), T::DateTime);
    MT_consolidadoCercas->addField(QStringLiteral("CERCA"), T::String, 150);
    MT_consolidadoCercas->addField(QStringLiteral("ENTRADA"), T::String, 20);
    MT_consolidadoCercas->addField(QStringLiteral("ESTADO"), T::String, 20);
    MT_consolidadoCercas->addField(QStringLiteral("IDCERCA"), T::String, 100);
    MT_consolidadoCercas->addField(QStringLiteral("VELOCIDAD"), T::Float);
    MT_consolidadoCercas->addField(QStringLiteral("PLACA"), T::String, 30);
    MT_consolidadoCercas->addField(QStringLiteral("FECHA"), T::DateTime);
    MT_consolidadoCercas->open();
}

// --- sign-in ------------------------------------------------------------------------------------

TDat_base::ResultadoIngreso TDat_base::buscar_usuario_servidor_detalle(const QString &usuario_, const QString &clave)
{
    // The sign-in itself happens in buscar_usuario; this wrapper adds only the log entry for a
    // failure and hands the result on unchanged.
    const ResultadoIngreso r = buscar_usuario(usuario_, clave);
    if (r != ResultadoIngreso::Correcto && TesviCore) {
        // The login as typed, on one line and short; never the password.
        QString login = usuario_.left(60);
        // Line breaks and tabs are control characters, but the Unicode line and paragraph
        // separators have categories of their own and need the two extra tests. A login typed as
        // "ana", line break, "x" is logged as "ana x" and cannot start a false log line.
        for (QChar &c : login)
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        // Wrong credentials are an everyday event and go in at Info level; an unreachable server
        // or database goes in at Error level.
        TesviCore->registrar_log(QStringLiteral("Ingreso fallido del usuario \"") + login + QStringLiteral("\": ")
                                     + mensaje_ingreso(r),
                                 QStringLiteral("error"),
                                 r == ResultadoIngreso::Incorrecto ? TTesviCore::NivelLog::Info : TTesviCore::NivelLog::Error);
    }
    return r;
}

// Works in two stages with separate try blocks, so that the result tells which side failed: the
// application server (SinServidor) or the database (SinBaseDatos). Credentials can be refused at
// either stage, by a blank host or by an empty Q_usuario, and both give Incorrecto.
TDat_base::ResultadoIngreso TDat_base::buscar_usuario(const QString &usuario_, const QString &clave)
{
    QString host;
    try {
        host = m_cliente->get_server(usuario_, clave);
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("buscar_usuario_servidor:"), e);
        return ResultadoIngreso::SinServidor;
    }
    // A reply without a host means that the server does not know this login. A reply of spaces
    // counts as blank too, and the database is then not touched.
    if (host.trimmed().isEmpty())
        return ResultadoIngreso::Incorrecto;
    try {
        Connection *c = db();
        // The host depends on the user, so it must be set before the connection is opened; the
        // query is then tied to that same connection.
        c->setServer(host.trimmed());
        c->open();
        Q_usuario->setConnection(c);
        // Closed before the parameters change, so a second attempt runs the query again instead of
        // keeping the rows of the previous login.
        Q_usuario->close();
        Q_usuario->param(QStringLiteral("usuario")).setValue(usuario_);
        Q_usuario->param(QStringLiteral("clave")).setValue(clave);
        Q_usuario->open();
        // On success the query stays open on purpose: conexion(), abrir_catalogos() and the
        // command methods read the user's fields from it.
        return Q_usuario->isEmpty() ? ResultadoIngreso::Incorrecto : ResultadoIngreso::Correcto;
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("buscar_usuario_servidor:"), e);
        // This entry carries the host and the database's own message. The caller's entry holds
        // only the general text of mensaje_ingreso.
        if (TesviCore)
            TesviCore->registrar_log(QStringLiteral("Ingreso: base de datos ") + host.trimmed() + QStringLiteral(": ")
                                         + exceptionMessage(e),
                                     QStringLiteral("error"), TTesviCore::NivelLog::Error);
        return ResultadoIngreso::SinBaseDatos;
    }
}

bool TDat_base::buscar_usuario_servidor(const QString &usuario_, const QString &clave)
{
    // Reduces the detailed result to yes or no; a caller that must tell a wrong password from a
    // lost connection needs the detailed method.
    return buscar_usuario_servidor_detalle(usuario_, clave) == ResultadoIngreso::Correcto;
}

QString TDat_base::mensaje_ingreso(ResultadoIngreso r)
{
    // There is no default branch, so a compiler with switch warnings can point out a newly added
    // result that has no text. Correcto gives an empty string, as does a value outside the listed
    // cases.
    switch (r) {
    case ResultadoIngreso::Correcto:
        return {};
    case ResultadoIngreso::Incorrecto:
        return QStringLiteral("USUARIO O CLAVE INCORRECTOS");
    case ResultadoIngreso::SinServidor:
        return QStringLiteral("NO SE PUDO CONECTAR CON EL SERVIDOR DE APLICACIONES");
    case ResultadoIngreso::SinBaseDatos:
        return QStringLiteral("NO SE PUDO CONECTAR CON LA BASE DE DATOS");
    }
    return {};
}

// Records the sign-in in the table conexiones. The addresses and machine name are collected in the
// task given to hilo, and the INSERT runs in the callback given to sincronizar. A failure is only
// logged, so the sign-in goes on without the record.
void TDat_base::conexion(const QString &version)
{
    try {
        // The user's fields are copied into local values first, and the lambda captures those
        // copies. The task therefore never touches Q_usuario, and a sign-out in the meantime
        // cannot change what is recorded.
        const QString login = Q_usuario->field(QStringLiteral("USUARIO")).asString();
        const QString descripcion = Q_usuario->field(QStringLiteral("DESCRIPCION")).asString();
        const qint64 codigo = Q_usuario->field(QStringLiteral("CODIGO")).asLargeInt();
        const qint64 distribuidor = Q_usuario->field(QStringLiteral("DISTRIBUIDOR")).asLargeInt();
        // The task can outlive this object. QPointer becomes null when the object is destroyed,
        // and the test stands inside the synchronised callback, directly before the use.
        QPointer<TDat_base> self(this);
        TesviCore->hilo([self, login, descripcion, codigo, distribuidor, version] {
            try {
                const QString ipInternet = TesviCore->IPInternet();
                const QString ipLocal = TesviCore->IPLocal();
                const QString maquina = TTesviCore::MaquinaLocal();
                TesviCore->sincronizar([&] {
                    if (!self)
                        return;
                    try {
                        // USUARIO joins login and description, so "ana" and "Ventas" are stored as
                        // "ana:Ventas". Each text is cut separately; the 15 characters of IP_LOCAL
                        // just hold the longest IPv4 form, 255.255.255.255.
                        self->db()->execute(
                            QStringLiteral("INSERT INTO conexiones (FECHA, USUARIO, IP_INTERNET, IP_LOCAL, MAQUINA, "
                                           "VERSION, C_USUARIO, C_DISTRIBUIDOR) VALUES (NOW(), :USUARIO, "
                                           ":IP_INTERNET, :IP_LOCAL, :MAQUINA, :VERSION, :C_USUARIO, :C_DISTRIBUIDOR)"),
                            {{QStringLiteral("USUARIO"), columna(login + QLatin1Char(':') + descripcion, 200)},
                             {QStringLiteral("IP_INTERNET"), columna(ipInternet, 200)},
                             {QStringLiteral("IP_LOCAL"), columna(ipLocal, 15)},
                             {QStringLiteral("MAQUINA"), columna(maquina, 40)},
                             {QStringLiteral("VERSION"), columna(version, 10)},
                             {QStringLiteral("C_USUARIO"), codigo},
                             {QStringLiteral("C_DISTRIBUIDOR"), distribuidor}});
                    } catch (const std::exception &e) {
                        self->error_debug(QStringLiteral("conexion"), e);
                    }
                });
            } catch (const std::exception &e) {
                // Reports through TesviCore and not through self, because the object may already
                // be gone at this point.
                TesviCore->registrar_error_debug(QStringLiteral("conexion"), e);
            }
        });
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("conexion"), e);
    }
}

// Needs Q_usuario open on the signed-in user, whose CODIGO filters the queries below. Each query
// is closed before it is opened, so calling this again rereads the data. Nothing is caught here: a
// failing query stops the method and leaves the later ones as they were.
void TDat_base::abrir_catalogos()
{
    Q_tipo_plan->close();
    Q_tipo_plan->open();
    Q_tipo->close();
    Q_tipo->open();
    const qint64 codigo = Q_usuario->field(QStringLiteral("CODIGO")).asLargeInt();
    for (SqlQuery *q : {Q_grupos, Q_iconogr, Q_usuarios_kml}) {
        q->close();
        q->param(QStringLiteral("usuario")).setValue(codigo);
        q->open();
    }
    // The padlock suffix of the device names reads the user's active trips.
    if (Q_usuario->field(QStringLiteral("CANDADOS")).asBoolean()) {
        Q_candados_activos->close();
        Q_candados_activos->param(QStringLiteral("usuario")).setValue(codigo);
        Q_candados_activos->open();
    }
}

void TDat_base::cerrar_sesion()
{
    // Takes every SqlQuery whose direct parent is this object, so a query added later with this
    // parent is closed without being listed here. The try block is inside the loop so that one
    // failing close does not keep the others open.
    for (SqlQuery *q : findChildren<SqlQuery *>(Qt::FindDirectChildrenOnly)) {
        try {
            q->close();
        } catch (const std::exception &e) {
            error_debug(QStringLiteral("cerrar_sesion"), e);
        }
    }
    usuario.clear();
    pais.clear();
    cod_usuario = 0;
    cod_distribuidor = 0;
    espera_agotada = false;
    VT_registro->emptyTable();
    // While the flag is set, guardar_sonidos returns at once; without it, emptying the table could
    // replace the user's saved sounds with an empty file. The earlier value is kept and put back,
    // so a load already in progress does not lose its protection.
    const bool antes = std::exchange(m_cargandoSonidos, true);
    MT_alertaSonido->emptyTable();
    m_cargandoSonidos = antes;
}

// --- commands -----------------------------------------------------------------------------------

QString TDat_base::enviar_comando_sms(const QString &celular, const QString &comando, int nro_sms, bool sms_activo)
{
    Q_UNUSED(nro_sms);
    Q_UNUSED(sms_activo);
    // Both refusals come back as plain text in the same string that otherwise carries the server's
    // reply, so the caller shows either one in the same way.
    if (celular == QLatin1String("0"))
        return QStringLiteral("DISPOSITIVO SIN NUMERO DE SIM CARD");
    if (comando.isEmpty())
        return QStringLiteral("DISPOSITIVO NO DISPONE DE ESTE COMANDO");
    // Rereads the user's row so that the short number and distributor sent below are the current
    // ones, not those of the sign-in.
    Q_usuario->refresh();
    bool ok = false;
    // Surrounding spaces are accepted, so " 123 " gives 123. An empty or non-numeric value leaves
    // ok false and throws before anything is sent, with the text quoted as stored.
    const int nro_corto = Q_usuario->field(QStringLiteral("NUMERO_CORTO")).asString().trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' no es un valor entero válido")
                            .arg(Q_usuario->field(QStringLiteral("NUMERO_CORTO")).asString()),
                        QStringLiteral("EConvertError"));
    // The sender is identified as user and program version joined by a colon, for example
    // "ana:2.0". Exceptions of db() and of the client are not caught here.
    return m_cliente->enviar_comando_sms(db()->server(), Q_usuario->field(QStringLiteral("DISTRIBUIDOR")).asInteger(),
                                         nro_corto, usuario + QLatin1Char(':') + version_software, celular, comando);
}

bool TDat_base::modificarOdometro(int odometro, const QString &id)
{
    try {
        // The client takes the odometer by reference and may write to it, so it gets a local copy,
        // whose final value is not passed back. True means only that the call ended without an
        // exception.
        int valor = odometro;
        m_cliente->odometro(2, db()->server(), id, Q_usuario->field(QStringLiteral("CODIGO")).asInteger(), valor);
        return true;
    } catch (const std::exception &e) {
        if (TesviCore)
            TesviCore->registrar_log(QStringLiteral("Modificar odometro ") + exceptionMessage(e), QStringLiteral("log"));
        return false;
    }
}

// Lowers the user's NRO_SMS by nro in one edit and post: 10 with nro 3 becomes 7. Q_usuario must
// be open on the user's row, and errors go to the caller.
void TDat_base::descontar_sms(int nro)
{
    Q_usuario->edit();
    Field &f = Q_usuario->field(QStringLiteral("NRO_SMS"));
    f.setValue(f.asInteger() - nro);
    Q_usuario->post();
}

// --- alert sounds -------------------------------------------------------------------------------

QString TDat_base::archivo_sonidos() const
{
    // An empty path means that there is no signed-in user or no sound folder to use. Both
    // guardar_sonidos and cargar_sonidos_alerta take it as "no file" and not as an error.
    if (!Q_usuario || !Q_usuario->active() || Q_usuario->isEmpty() || !Dat_zaruruzeza)
        return {};
    const qint64 codigo = Q_usuario->field(QStringLiteral("CODIGO")).asLargeInt();
    // The user's code is part of the name, so users of the same machine keep separate sounds: code
    // 12 gives "12_sonidos.qerv".
    return QDir(Dat_zaruruzeza->ruta_sonidos).filePath(QString::number(codigo) + QStringLiteral("_sonidos.qerv"));
}

// Keeps one row per alert name. For an existing alert only the path changes and its COLOR_ALERTA
// stays; a new row is posted without a colour.
void TDat_base::agregarSonidoAlerta(const QString &alerta, const QString &ruta)
{
    try {
        if (MT_alertaSonido->locate(QStringLiteral("ALERTA"), alerta)) {
            MT_alertaSonido->edit();
            MT_alertaSonido->field(QStringLiteral("RUTA_SONIDO")).setValue(ruta);
            MT_alertaSonido->post();
        } else {
            MT_alertaSonido->append();
            MT_alertaSonido->field(QStringLiteral("RUTA_SONIDO")).setValue(ruta);
            MT_alertaSonido->field(QStringLiteral("ALERTA")).setValue(alerta);
            MT_alertaSonido->post();
        }
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("agregarSonidoAlerta"), e);
    }
}

void TDat_base::guardar_sonidos()
{
    // During a load or sign-out the table is incomplete, and writing it then would destroy the
    // good file.
    if (m_cargandoSonidos)
        return;
    const QString ruta = archivo_sonidos();
    if (ruta.isEmpty())
        return;
    // saveToFile needs the folder to exist, which may not be so on a user's first save; mkpath
    // also succeeds when it is already there.
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    MT_alertaSonido->saveToFile(ruta);
}

// Swaps the table's contents for the file of the current user. The table is emptied first, so a
// missing file or user leaves it empty rather than with the previous user's sounds.
void TDat_base::cargar_sonidos_alerta()
{
    // Emptying the table here must never write the (still full) file.
    m_cargandoSonidos = true;
    try {
        MT_alertaSonido->emptyTable();
        const QString ruta = archivo_sonidos();
        if (!ruta.isEmpty() && QFileInfo::exists(ruta)) {
            MT_alertaSonido->loadFromFile(ruta);
            // The three fields are looked up by name because the windows read them by name; extra
            // fields in the file do not make it invalid.
            const bool valida = MT_alertaSonido->findField(QStringLiteral("ALERTA"))
                                && MT_alertaSonido->findField(QStringLiteral("RUTA_SONIDO"))
                                && MT_alertaSonido->findField(QStringLiteral("COLOR_ALERTA"));
            if (!valida) {
                // A table file of another layout: keep the table the windows read.
                MemTable plantilla;
                plantilla.addField(QStringLiteral("ALERTA"), FieldType::String, 100);
                plantilla.addField(QStringLiteral("RUTA_SONIDO"), FieldType::String, 400);
                plantilla.addField(QStringLiteral("COLOR_ALERTA"), FieldType::Integer);
                // The table is closed to change its layout and opened again before the throw, so
                // that it is left empty but usable.
                MT_alertaSonido->close();
                MT_alertaSonido->copyStructure(plantilla);
                MT_alertaSonido->open();
                // The catch block just below takes this exception, so it only reaches the log; the
                // caller of the method sees a normal return.
                throw Exception(QStringLiteral("archivo de sonidos con otros campos: ") + ruta);
            }
            MT_alertaSonido->first();
        }
    } catch (const std::exception &e) {
        if (TesviCore)
            TesviCore->registrar_error(QStringLiteral("cargar_sonidos_alerta"), e);
    }
    // Stands after the catch block so that saving is enabled again after a failed load as well as
    // after a good one.
    m_cargandoSonidos = false;
}

// --- reports ------------------------------------------------------------------------------------

void TDat_base::listado_kilometraje(const QDateTime &fec_ini, const QDateTime &fec_fin, QProgressBar *barra)
{
    try {
        if (barra) {
            barra->setMinimum(0);
        }
        // Reopened so that the report covers the devices as they are now, not as they were when
        // the query was last run.
        Q_dispositivos->close();
        Q_dispositivos->open();
        if (barra) {
            barra->setMaximum(Q_dispositivos->recordCount());
            barra->setVisible(true);
            barra->setValue(barra->value() + 1);
            // repaint() draws at once. A normal update would wait for the event loop, to which
            // this method does not return until the report is finished.
            barra->repaint();
        }
        VT_kilometrage_global->emptyTable();
        for (Q_dispositivos->first(); !Q_dispositivos->eof(); Q_dispositivos->next()) {
            const QString id = Q_dispositivos->field(QStringLiteral("ID")).asString();
            const double rendimiento = Q_dispositivos->field(QStringLiteral("RENDIMIENTO_GALON")).asFloat();
            VT_kilometrage_global->append();
            VT_kilometrage_global->field(QStringLiteral("Dispositivo"))
                .setValue(Q_dispositivos->field(QStringLiteral("DESCRIPCION")).asString());
            // This must come before Consumo is set: kilometraje_periodo returns the distance and
            // leaves the matching consumption in consumo_gal. It also catches its own errors, so a
            // device whose query fails gets a row with 0 in both fields and the report goes on.
            VT_kilometrage_global->field(QStringLiteral("Recorrido"))
                .setValue(kilometraje_periodo(id, rendimiento, fec_ini, fec_fin));
            VT_kilometrage_global->field(QStringLiteral("Consumo")).setValue(consumo_gal);
            VT_kilometrage_global->post();
            if (barra) {
                barra->setValue(barra->value() + 1);
                barra->repaint();
            }
        }
        if (barra)
            barra->setVisible(false);
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("listado_kilometraje"), e);
    }
}

double TDat_base::kilometraje_periodo(const QString &id, double rendimiento, const QDateTime &fec_ini,
                                      const QDateTime &fec_fin)
{
    // Reset before anything can fail, so a device with no yield or with a failing query shows 0
    // and not the consumption of the device before it.
    consumo_gal = 0;
    try {
        Q_kilometraje->close();
        Q_kilometraje->param(QStringLiteral("id")).setValue(id);
        Q_kilometraje->param(QStringLiteral("fec_ini")).setValue(fec_ini);
        Q_kilometraje->param(QStringLiteral("fec_fin")).setValue(fec_fin);
        Q_kilometraje->open();
        QVector<LecturaOdometro> lecturas;
        // The field references are fetched once, after the query is open, and give the values of
        // whichever row is current, so the loop needs no lookup by name per row.
        Field &fecha = Q_kilometraje->field(QStringLiteral("FECHA"));
        Field &recorrido = Q_kilometraje->field(QStringLiteral("RECORRIDO"));
        for (Q_kilometraje->first(); !Q_kilometraje->eof(); Q_kilometraje->next())
            lecturas.append({fecha.asDateTime(), recorrido.asFloat()});
        const double distancia = distancia_periodo(lecturas);
        // Distance divided by yield, rounded to two decimals: 100 with a yield of 30 gives 3.33.
        // The test avoids a division by zero for devices without a yield.
        if (rendimiento != 0)
            consumo_gal = Numbers::roundTo(distancia / rendimiento, 2);
        return distancia;
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("kilometraje"), e);
        // An error gives the same 0 as a device that did not move; only the log tells them apart.
        return 0;
    }
}

void TDat_base::detalle_rep_candados(const QString &id, const QDateTime &fec_ini, const QDateTime &fec_fin,
                                     double &kms, int &paradas, double &max_vel)
{
    // The three results are cleared first and filled only after the whole calculation has
    // succeeded, so a failure leaves all of them at 0 and never a mixture.
    kms = 0;
    paradas = 0;
    max_vel = 0;
    try {
        Q_rep_candados_detalle->close();
        Q_rep_candados_detalle->param(QStringLiteral("dispositivo")).setValue(id);
        Q_rep_candados_detalle->param(QStringLiteral("fec_ini")).setValue(fec_ini);
        Q_rep_candados_detalle->param(QStringLiteral("fec_fin")).setValue(fec_fin);
        Q_rep_candados_detalle->open();
        QVector<PuntoRecorrido> filas;
        filas.reserve(Q_rep_candados_detalle->recordCount());
        Field &fecha = Q_rep_candados_detalle->field(QStringLiteral("FECHA"));
        Field &lat = Q_rep_candados_detalle->field(QStringLiteral("LAT"));
        Field &lon = Q_rep_candados_detalle->field(QStringLiteral("LON"));
        Field &vel = Q_rep_candados_detalle->field(QStringLiteral("VELOCIDAD"));
        // The values go in by position as latitude, longitude, speed and date. The first three are
        // all floating-point numbers, so a swapped pair would compile and give wrong distances.
        for (Q_rep_candados_detalle->first(); !Q_rep_candados_detalle->eof(); Q_rep_candados_detalle->next())
            filas.append({lat.asFloat(), lon.asFloat(), vel.asFloat(), fecha.asDateTime()});
        const DetalleCandados d = detalle_candados(filas);
        kms = d.kms;
        paradas = d.paradas;
        max_vel = d.max_vel;
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("detalle_repCandados"), e);
    }
}
