#pragma once
// The main data module: the signed-in user's state, the shared datasets every window binds to,
// their handlers, the application-server client and the sign-in, command and report operations.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

class Connection;
class DataSet;
class MemTable;
class QProgressBar;
class SqlQuery;
class TServerMethods1Client;
struct TDSRestConnection;

class TDat_base : public QObject {
    Q_OBJECT
public:
    enum class ResultadoIngreso { Correcto, Incorrecto, SinServidor, SinBaseDatos };

    // Needs TesviCore, Rastreo, Dat_zaruruzeza and Dat_conexion.
    explicit TDat_base(QObject *parent = nullptr);
    ~TDat_base() override;

    // --- state of the signed-in user ------------------------------------------------------
    double consumo_gal = 0;
    QString usuario;
    int cod_usuario = 0;
    int cod_distribuidor = 0;
    QString pais;
    double v_sensor1 = 0;
    double v_sensor1_min = 0;
    double v_sensor2 = 0;
    double v_sensor2_min = 0;
    // Set by the live-frame handler right before it posts a VT_registro row; that one post reads
    // it and clears it, so it never colours a later post (see postear_registro).
    bool espera_agotada = false;
    QString version_software;

    // --- sign-in ------------------------------------------------------------------------------
    // Asks the application server for the user's database host, connects and opens Q_usuario.
    ResultadoIngreso buscar_usuario_servidor_detalle(const QString &usuario, const QString &clave);
    bool buscar_usuario_servidor(const QString &usuario, const QString &clave);
    static QString mensaje_ingreso(ResultadoIngreso r);
    // Records the sign-in: addresses gathered in a pool task, the insert on the main thread.
    void conexion(const QString &version);
    // Opens the catalogues and the user's groups, icons and map layers.
    void abrir_catalogos();
    // Back to the signed-out state.
    void cerrar_sesion();

    // --- operations ---------------------------------------------------------------------------
    QString enviar_comando_sms(const QString &celular, const QString &comando, int nro_sms, bool sms_activo);
    // False when the server could not be reached or refused the change.
    bool modificarOdometro(int odometro, const QString &id);
    void agregarSonidoAlerta(const QString &alerta, const QString &ruta);
    void descontar_sms(int nro);
    void listado_kilometraje(const QDateTime &fec_ini, const QDateTime &fec_fin, QProgressBar *barra);
    void detalle_rep_candados(const QString &id, const QDateTime &fec_ini, const QDateTime &fec_fin, double &kms,
                              int &paradas, double &max_vel);

    // Alert sounds: empties MT_alertaSonido without saving, then loads the user's file.
    void cargar_sonidos_alerta();
    // Recursos/{CODIGO}_sonidos.qerv of the signed-in user; empty while nobody is signed in.
    QString archivo_sonidos() const;

    // Posts the VT_registro row being edited with the waiting-time flag for this post only.
    void postear_registro(bool espera);
    // Fills the VT_registro row being appended or edited from the current row of Q_dispositivos,
    // all but ICONO. A value that cannot be read is logged and left empty; the names of those
    // fields are returned.
    QStringList llenar_registro_dispositivo();

    TServerMethods1Client *cliente() { return m_cliente.get(); }
    // Tests point the client at a stand-in.
    void setConexionServidor(const TDSRestConnection &c);

    // --- datasets: user and rights ------------------------------------------------------------
    SqlQuery *Q_usuario = nullptr;
    SqlQuery *Q_usuarios_kml = nullptr;
    SqlQuery *Q_logo = nullptr;
    SqlQuery *Q_superusuario = nullptr;
    SqlQuery *Q_usuariosHijo = nullptr;
    // catalogues and groups
    SqlQuery *Q_tipo = nullptr;
    SqlQuery *Q_tipo_plan = nullptr;
    SqlQuery *Q_grupos = nullptr;
    SqlQuery *Q_iconogr = nullptr;
    // devices
    SqlQuery *Q_dispositivos = nullptr;
    SqlQuery *Q_dispositivo = nullptr;
    SqlQuery *Q_cambiarIntervalo = nullptr;
    SqlQuery *Q_tareasDispositivos = nullptr;
    SqlQuery *Q_dispositivosMultimapa = nullptr;
    SqlQuery *Q_dispcercanos = nullptr;
    SqlQuery *Q_segGrupal = nullptr;
    SqlQuery *Q_sinReportar = nullptr;
    SqlQuery *Q_dispositivosAddCerca = nullptr;
    SqlQuery *Q_disp_cerca = nullptr;
    SqlQuery *Q_dispositivo_foto = nullptr;
    SqlQuery *Q_foto_dispositivo = nullptr;
    SqlQuery *Q_fotos = nullptr;
    // live device rows
    MemTable *VT_registro = nullptr;
    DataSet *VT_dispositivos = nullptr;  // clone cursor of VT_registro
    MemTable *MT_multimapa = nullptr;
    MemTable *MT_dispCercanos = nullptr;
    MemTable *VT_dispositivos_area = nullptr;
    MemTable *Mt_dashboard = nullptr;
    // places
    SqlQuery *Q_p_interes = nullptr;
    SqlQuery *Q_stPinteres = nullptr;
    SqlQuery *Q_geocercas = nullptr;
    // alerts and events
    SqlQuery *Q_alertas = nullptr;
    SqlQuery *Q_eventos = nullptr;
    SqlQuery *Q_alertas_iniciales = nullptr;
    SqlQuery *Q_eventos_iniciales = nullptr;
    SqlQuery *Q_alertas_dispositivo = nullptr;
    SqlQuery *Q_alertas_filtro = nullptr;
    SqlQuery *Q_ultimosEventos = nullptr;
    // commands and positions
    SqlQuery *Q_comandos = nullptr;
    SqlQuery *Q_historial_mensajes = nullptr;
    SqlQuery *Q_registroPosicion = nullptr;
    SqlQuery *Q_fecha_server = nullptr;
    // vehicle records
    SqlQuery *Q_datosVehiculo = nullptr;
    SqlQuery *Q_documentosVehiculo = nullptr;
    SqlQuery *Q_actividadVehiculo = nullptr;
    SqlQuery *Q_tareas = nullptr;
    // alert sounds
    MemTable *MT_alertaSonido = nullptr;

    // --- report datasets ----------------------------------------------------------------------
    SqlQuery *Q_infracciones = nullptr;
    SqlQuery *Q_rinfracciones = nullptr;
    SqlQuery *Q_continf = nullptr;
    MemTable *MT_calificacion = nullptr;
    SqlQuery *Q_rfid = nullptr;
    SqlQuery *Q_rfid_conductor = nullptr;
    SqlQuery *Q_jornadas = nullptr;
    SqlQuery *Q_rep_kms_total = nullptr;
    SqlQuery *Q_kmxdia = nullptr;
    SqlQuery *Q_kilometraje = nullptr;
    MemTable *VT_kilometrage_global = nullptr;
    SqlQuery *Q_odometro = nullptr;
    SqlQuery *Q_rep_vehiculos = nullptr;
    // padlock trips
    SqlQuery *Q_puertos = nullptr;
    SqlQuery *Q_clientes = nullptr;
    SqlQuery *Q_vehiculos = nullptr;
    SqlQuery *Q_conductores = nullptr;
    SqlQuery *Q_candados = nullptr;
    SqlQuery *Q_candados_activos = nullptr;
    SqlQuery *Q_reg_veh = nullptr;
    SqlQuery *Q_reg_con = nullptr;
    SqlQuery *Q_rep_candados = nullptr;
    SqlQuery *Q_vehiculo_registro = nullptr;
    SqlQuery *Q_conductor_registro = nullptr;
    SqlQuery *Q_rep_candados_detalle = nullptr;
    // logs, fuel and history
    SqlQuery *Q_bitacora = nullptr;
    MemTable *MT_bitacoraSuperUsuario = nullptr;
    SqlQuery *Q_bitacoraActividades = nullptr;
    MemTable *MT_bitacoraActividades = nullptr;
    SqlQuery *Q_consumo = nullptr;
    SqlQuery *Q_histConsumo = nullptr;
    MemTable *MT_consolidadoCercas = nullptr;
    SqlQuery *Q_ruta = nullptr;
    SqlQuery *Q_mantenimientosActualizados = nullptr;

    // --- handlers -------------------------------------------------------------------------------
    void VT_registroBeforePost(DataSet &DataSet);
    void VT_dispositivosCalcFields(DataSet &DataSet);
    void Q_usuarioAfterOpen(DataSet &DataSet);
    void Q_dispositivosCalcFields(DataSet &DataSet);
    void Q_alertas_dispositivoCalcFields(DataSet &DataSet);
    void Q_infraccionesCalcFields(DataSet &DataSet);
    void Q_continfCalcFields(DataSet &DataSet);
    void Q_jornadasCalcFields(DataSet &DataSet);
    void Q_rep_kms_totalCalcFields(DataSet &DataSet);
    void Q_rep_candadosCalcFields(DataSet &DataSet);
    void Q_odometroCalcFields(DataSet &DataSet);
    void Q_rutaCalcFields(DataSet &DataSet);
    void Q_stPinteresCalcFields(DataSet &DataSet);
    void Q_mantenimientosActualizadosCalcFields(DataSet &DataSet);
    void Q_gruposNewRecord(DataSet &DataSet);
    void Q_gruposAfterPost(DataSet &DataSet);
    void Q_p_interesNewRecord(DataSet &DataSet);
    void Q_p_interesAfterPost(DataSet &DataSet);
    void Q_usuarioCodigoNewRecord(DataSet &DataSet, const QString &campo);
    void Q_reg_vehNewRecord(DataSet &DataSet);
    void Q_actividadVehiculoNewRecord(DataSet &DataSet);
    void Q_actividadVehiculoBeforePost(DataSet &DataSet);
    void Q_documentosVehiculoBeforePost(DataSet &DataSet);
    void MT_alertaSonidoAfterPost(DataSet &DataSet);
    void MT_alertaSonidoAfterDelete(DataSet &DataSet);

private:
    // The sign-in lookup itself; buscar_usuario_servidor_detalle logs what failed.
    ResultadoIngreso buscar_usuario(const QString &usuario, const QString &clave);
    void crear_tablas();
    void crear_consultas();
    void enlazar_eventos();
    SqlQuery *consulta(const QString &nombre, const QString &sql);
    Connection *db() const;
    double kilometraje_periodo(const QString &id, double rendimiento, const QDateTime &fec_ini, const QDateTime &fec_fin);
    void guardar_sonidos();
    void error_debug(const QString &texto, const std::exception &e);

    std::unique_ptr<TServerMethods1Client> m_cliente;
    // The alert-sound table is being filled by a load: no save.
    bool m_cargandoSonidos = false;
};

extern TDat_base *Dat_base;
