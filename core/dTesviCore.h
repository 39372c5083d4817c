#pragma once
// The toolbox module every part of the program calls: pool tasks and main-thread calls, waits,
// the file log and error reports, dialogs, spoken notices, fixed formats and small services.
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class FileLog;
class QUdpSocket;
class DataSet;
class MemTable;

using TProc = std::function<void()>;

// Manual-reset event.
class TEvent {
public:
    void set();
    void reset();
    bool isSet() const;
    // True when signalled within `ms` milliseconds.
    bool wait(int ms);
    void wait();

private:
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_set = false;
};

class TTesviCore : public QObject {
    Q_OBJECT
public:
    // `carpetaBase` replaces the executable's folder for the log (tests); empty means RutaExe().
    explicit TTesviCore(QObject *parent = nullptr, const QString &carpetaBase = {});
    ~TTesviCore() override;

    // Tasks, waits and main-thread calls.
    QThread *hiloT(TProc tarea);
    void hilo(TProc tarea);
    // Runs `tarea` on the UI thread and waits for it; gives up with an error once the program
    // is closing.
    void sincronizar(TProc tarea);
    // Program end: pending main-thread calls give up and pool tasks are waited for.
    void detener_tareas(int timeoutMs = 5000);
    void sincronizarCS(TProc tarea);
    void sincronizarMT(QObject *obj, TProc tarea, unsigned Timeout, bool reiniciar);
    void espera(unsigned tiempo_ms);
    void EsperarTareasFinalizadas(const QList<QFuture<void>> &Tareas, int TimeoutMS);
    bool ejecutar_con_reintentos(TProc AProc, int AMaxIntentos);
    void espera_terminacion();
    void espera_terminacion_checksyncronize();
    void temporizador(unsigned intervalo, TProc procedimiento);
    void EjecutarUnaVezAlDia(unsigned short HoraObjetivo, unsigned short MinutoObjetivo, TProc procedimiento);

    // File log and error reports.
    enum class NivelLog { Info, Error };
    void registrar_log(const QString &mensaje, const QString &filename, NivelLog nivel = NivelLog::Info);
    void registrar_error(const QString &mensaje, const std::exception &error);
    void registrar_error_debug(const QString &mensaje, const std::exception &error);
    void log_nueva_conexion();
    void udp_log(const QString &evento, const QString &tipo);
    void enviar_udp(const QString &ip, int puerto, const QString &datos);
    // Waits until every queued log line is written (tests, shutdown).
    void vaciar_log();
    bool log_activo() const { return FLog != nullptr; }
    QString carpeta_logs() const;

    // Dialogs and speech.
    bool mensaje_sn(const QString &titulo, const QString &mensaje);
    bool mensaje_advertencia(const QString &mensaje);
    bool mensaje_sn_eliminar_integridad();
    void decir(const QString &texto);

    // Formats and small services.
    void Formatos();
    static QString Ahoras(long long Segundos);
    static QString dia_semana(const QDateTime &fecha);
    static QString dia_semana(const QDate &fecha);
    static QString version_proyecto();
    static QString RutaExe();
    static qint64 EspacioLibreDisco(const QString &ruta);
    static qint64 EspacioTotalDisco(const QString &ruta);
    static QString reemplazar_caracteres_http(const QString &texto);
    static bool emailValido(const QString &Value);
    static bool ValidarClave(const QString &password);
    static void resize_png(QImage &png, int H, int W);
    static bool PuertoAlcanzable(const QString &Host, int Puerto, int timeoutMs = 3000);
    QString IPInternet();
    QString IPLocal();
    static QString MaquinaLocal();

    // Dataset, CSV and file helpers (dTesviCore_datos.cpp). Failures raise Exception with the
    // texts of each operation.
    void ExportarMTaCSV(MemTable *MT, const QString &Nombre);
    QString DataSetToCSV(DataSet *dataSet, const QString &separador);
    bool Dataset2MT(DataSet *dataSet, MemTable *MT, const QString &NombreArchivo, bool CopiarEstructura);
    void ActivarPersistenciaMemTable(MemTable *MT, const QString &RutaPersistencia);
    void GuardarPersistenciaMemTable(MemTable *MT);
    void RefrescarConBookmark(DataSet *dataSet);
    void GuardarArchivoTXT(const QString &Datos, const QString &Ruta);

    // Fields.
    QString app;
    QString version;
    QString usuario;
    QString server;
    bool log_debug = false;
    TEvent EventoTerminar;

private:
    static QString EntrecomillarCSV(const QString &valor);
    void InicializarLog();
    void RotarLogs(const QString &carpetaLogs);

    std::recursive_mutex FCS;
    std::unique_ptr<FileLog> FLog;
    QString FCachedIPInternet;
    QString m_carpetaBase;
    std::mutex m_udpLock;
    std::unique_ptr<QUdpSocket> m_udp;
    QString m_udpHost;
    int m_udpPort = 0;
};

extern TTesviCore *TesviCore;
