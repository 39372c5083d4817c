#pragma once
// The maintenance register without its widgets: the datasets of the maintenance window (orders,
// history, kinds, vouchers, vehicle and driver documents, document kinds and the two alert lists
// of the main window), their handlers and the operations the window's buttons forward to.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

class DataSet;
class SqlQuery;

class RegistroMantenimientos : public QObject {
    Q_OBJECT
public:
    // The tabs of the maintenance window, in their order.
    enum class Pestana { Registro, Historial, Eventos, Documentos, DocsVehiculo, DocsConductor, TiposDocumento };

    // What the status bar shows for a tab: the counters line and the legend swatches.
    struct Estado {
        QString linea;
        bool verde = false;
        bool amarillo = false;
        bool rojo = false;
        bool gris = false;
    };

    // Every dataset runs on the main connection (Dat_conexion->DI_zavuzuzir).
    explicit RegistroMantenimientos(QObject *parent = nullptr);
    ~RegistroMantenimientos() override;

    // --- state ----------------------------------------------------------------------------------
    QString id_dispositivo;
    bool FotInsert = false;
    bool calculo_km = false;

    // --- operations -------------------------------------------------------------------------------
    // Prepares the register for the device `id` (`kms` has no effect): pending orders closed,
    // kinds, devices and document kinds opened, the document lists closed.
    void inicializar(const QString &id, int kms);
    // True when the signed-in user is a super-user (the approval state can be changed).
    static bool es_superusuario();
    // Opens the user's pending orders (the history closes); false, logged, when it failed.
    bool consultar_pendientes();
    // Finished orders done between the two days.
    void consultar_historial(const QDate &desde, const QDate &hasta);
    // The user's cost vouchers dated between the two moments.
    void consultar_documentos(const QDateTime &inicio, const QDateTime &fin);
    // The user's vehicle or driver documents; false, logged, when it failed.
    bool consultar_docs_vehiculo();
    bool consultar_docs_conductor();
    // The kilometre estimate follows the check box from the next calculation on.
    void mostrar_aproximados(bool mostrar);

    // "CARGAR DOCUMENTO": refuses (UserError) while the vehicle documents have not been queried or
    // there is no document to attach to.
    void verificar_carga_documento() const;
    // Reads a picture file: refused (UserError) when empty, unreadable or above the size limit.
    static QByteArray leer_imagen(const QString &ruta);
    // Stores the picture in the current vehicle document: saved at once unless the row is being
    // edited or inserted (then the user saves it).
    void cargar_documento(const QByteArray &imagen);
    // "QUITAR": asks first, then clears the current document's picture the same way.
    void quitar_documento();

    // Whether the signed-in user has a row of the device `id`, active or not; `tipo` gets its type.
    bool dispositivo_del_usuario(const QString &id, int *tipo = nullptr);

    // Re-opens the two alert lists of the main window and returns in `numero` their rows.
    void actualizar_alertas_mantenimiento(int &numero);

    // Counters and legend of a tab (its dataset walked when open; zeros when closed).
    Estado estado(Pestana pestana);
    // The dataset a tab shows.
    DataSet *dataset(Pestana pestana) const;

    // --- datasets -----------------------------------------------------------------------------
    SqlQuery *Q_mantenimientos = nullptr;
    SqlQuery *Q_historico_mantenimientos = nullptr;
    SqlQuery *Q_eventos = nullptr;
    SqlQuery *Q_descDispositivo = nullptr;
    SqlQuery *Q_disp = nullptr;
    SqlQuery *Q_kmsMant = nullptr;
    SqlQuery *Q_comprobarEvento = nullptr;
    SqlQuery *Q_mantDoc = nullptr;
    SqlQuery *Q_doc_mantenimiento = nullptr;
    SqlQuery *Q_tipos_documento = nullptr;
    SqlQuery *Q_doc_dispositivo = nullptr;
    SqlQuery *Q_doc_conductor = nullptr;
    SqlQuery *Q_alertas_mantenimiento = nullptr;
    SqlQuery *Q_alertas_documentos = nullptr;
    SqlQuery *Q_dispositivoUsuario = nullptr;

    // --- handlers -------------------------------------------------------------------------------
    void Q_mantenimientosNewRecord(DataSet &ds);
    void Q_mantenimientosBeforePost(DataSet &ds);
    void Q_mantenimientosAfterPost(DataSet &ds);
    void Q_mantenimientosCalcFields(DataSet &ds);
    void Q_eventosNewRecord(DataSet &ds);
    void Q_eventosBeforeDelete(DataSet &ds);
    void Q_mantDocNewRecord(DataSet &ds);
    void Q_doc_dispositivoNewRecord(DataSet &ds);
    void Q_doc_conductorNewRecord(DataSet &ds);
    void Q_docCalcFields(DataSet &ds);
    void Q_tipos_documentoNewRecord(DataSet &ds);
    void Q_alertas_mantenimientoCalcFields(DataSet &ds);
    void Q_alertas_documentosCalcFields(DataSet &ds);

private:
    void crear_consultas();
    void enlazar_eventos();
    SqlQuery *consulta(const QString &nombre, const QString &sql);
    void registrar_bitacora_ot(const QString &descripcion, const QString &id);
    // km_inicio and horas_inicio of an order saved without them, from the device's master row.
    void completar_inicio(DataSet &ds);
    // The last week's daily kilometres of a device.
    QList<double> kms_semana(const QString &id);
    // Refuses the change of a row of the service (distribuidor -1 before the change).
    static void proteger_global(DataSet &ds, const QString &mensaje);
    void guardar_imagen(const QByteArray &imagen);
    static int codigo_usuario();
    static int o_menos_uno(int valor) { return valor == 0 ? -1 : valor; }
};
