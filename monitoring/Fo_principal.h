#pragma once
// The main window: sign-in page, monitoring page (device list, action bar and map, side tabs),
// the post-login set-up and the gating of menus and buttons by the user's flags and role.
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

#include "ui/Launcher.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QWidget;
class QFrame;
class QSlider;
class QImage;
class CircularGauge;
class DataSet;
class DataSetModel;
class GridView;
class MapPolygon;
class MapShape;
class MapView;
class SqlQuery;

// One entry of the check-in watch.
struct Tmarcador {
    QString id;
    QDateTime u_marcacion;
    int segundos = 0;
    bool marcado = false;
    bool aviso = false;
};

class TFor_principal : public QMainWindow, public MainWindowOps {
    Q_OBJECT
public:
    explicit TFor_principal(QWidget *parent = nullptr);
    ~TFor_principal() override;

    struct Endpoint {
        QString etiqueta;
        QString host;
        int puerto = 0;
    };
    // The nine service endpoints of the connectivity test, in test order (hosts from the settings).
    static QList<Endpoint> endpoints();
    // Texts of the connectivity test for the endpoints (the window shows them in a memo).
    static QStringList testear_endpoints(const QList<Endpoint> &lista, const std::function<void(const QString &)> &linea);

    // Sign-in page.
    void B_ingresarClick();
    void testear_puertos();

    // Check-in watch.
    void agregar_marcador(const QString &id, int segundos, const QDateTime &u_marcacion);
    void asignar_intervalo_marcador(const QString &id, int segundos) override;
    void registrar_marcacion(const QString &id, const QDateTime &fecha);

    // Components other windows and tests reach by name.
    QStackedWidget *PC_principal = nullptr;
    QWidget *Tab_login = nullptr;
    QWidget *Tab_principal = nullptr;
    QFrame *P_login = nullptr;
    QLabel *im_login_logo = nullptr;
    QLineEdit *TE_user = nullptr;
    QLineEdit *TE_pass = nullptr;
    QPushButton *B_ingresar = nullptr;
    QPushButton *B_testear = nullptr;
    QPushButton *B_bloqueo = nullptr;
    QPushButton *B_desbloqueo = nullptr;
    QPushButton *B_seguros = nullptr;
    QWidget *P_barra_izquierda = nullptr;
    QWidget *P_central = nullptr;
    QWidget *P_superior = nullptr;
    QWidget *P_mapas = nullptr;
    QWidget *P_barra_derecha = nullptr;
    QTabWidget *pc_lateral = nullptr;
    QLabel *img_logo = nullptr;
    QLabel *IMG_DISPOSITIVO = nullptr;
    QComboBox *cxCBmodo = nullptr;
    QCheckBox *CB_voz = nullptr;
    QPlainTextEdit *me_ultimo_evento = nullptr;
    QPlainTextEdit *me_info_dispositivo = nullptr;
    QMenuBar *mn_principal = nullptr;
    QMenu *pm_dispositivo = nullptr;
    QTimer *T_alertas_mantenimiento = nullptr;
    QTimer *T_sinreportar = nullptr;
    QTimer *Timer_lista = nullptr;

    // Hidden GPS tab (devices not reporting) and SOLICITUDES tab (Fo_principal_gps.cpp).
    class QSpinBox *TE_minutos = nullptr;
    QPushButton *bt_sinreportar_activar = nullptr;
    GridView *gr_sinreportar = nullptr;
    DataSetModel *modelo_sinreportar = nullptr;
    GridView *gr_solicitudes = nullptr;
    void bt_sinreportar_activarClick();
    void T_sinreportarTimer();
    // Stale icons: rows silent for more than 23 hours get their icon again (its timer stays off).
    void Timer_listaTimer();
    // Counts the fleet states of the dashboard table into the five counters.
    void verificarEstadisticas();

    // State.
    int cont_intentos = 0;
    bool Fversion_chequeada = false;
    bool dibujar_area = false;
    bool filtrando = false;
    int c_encendido = 0, c_apagado = 0, c_ralenti = 0, c_movimiento = 0, c_ssenal = 0;
    bool stview = false;
    // Key settings of the tile servers already reported as missing.
    QSet<QString> avisados_sin_clave;
    QString servercanal;
    bool vehiculos_cercanos = false;
    bool grupos = false;
    bool editando_sonido = false;
    QString id_celda;
    QString id_seguimiento;
    bool punto_interes = false;
    bool geocerca = false;
    QVector<Tmarcador> marcadores;
    int cont_marcadores = 0;

    // Ends the program after the third failed sign-in (tests replace it).
    std::function<void()> terminar;

    // Finds a menu entry or control by its name.
    QAction *accion(const QString &nombre) const;

    // What the other windows may ask of this one (Fo_principal_lanzadores.cpp).
    bool enfocar_dispositivo(const QString &id) override;
    void modo_seguir() override;
    void centrar_mapa(double lat, double lon, int zoom) override;
    void redibujar_capa(MapaCapa capa) override;
    bool modo_visualizar() const override;
    void seguir_dispositivo(const QString &id) override;
    void recargar_dispositivos() override;
    void filtrar_dispositivos(bool on) override;
    void editar_sonidos(bool on) override { editando_sonido = on; }
    // Controls that open other windows: each runs its launcher when the table has one and stays
    // disabled otherwise.
    static const QStringList &controles_lanzadores();

    // Device list and side panel.
    void cargar_dispositivos();
    void actualizar_panel_dispositivo();
    void tv_dispositivosFocusedRecordChanged();
    void tv_dispositivosDblClick();
    void cxCBmodoPropertiesChange();
    void btn_busqClick();
    // The three lines of the info memo.
    static QString texto_info(const QString &dispositivo, const QDateTime &fecha, double velocidad, double vb, double vd);

    // Main map.
    void crear_capa_dispositivos();
    void crear_capa_puntos_interes();
    void crear_capa_poligonos();
    void crear_capa_geocercas();
    void crear_capas_personalizadas();
    QString etiqueta_dispositivo() const;
    void mapChangeMapZoom();
    void mapMapClick(double lat, double lon);
    void mapShapeClick(MapShape *shape);
    void cxComboBox1PropertiesChange();
    void bt_buscar_dirClick();
    void BTN_centrarpiClick();
    void SeleccionarArea1Click();
    void QuitarSeleccion1Click();
    void DispositivosenAreaSeleccionada1Click();
    void Imprimirmapa1Click();
    // Fence rows the fence layer is drawn from (the fence editor's dataset once it exists).
    DataSet *fuente_cercas = nullptr;

    QLineEdit *te_buscar_disp = nullptr;
    QPushButton *btn_busq = nullptr;
    QPushButton *bt_filtro = nullptr;
    GridView *gr_dispositivos = nullptr;
    DataSetModel *modelo_dispositivos = nullptr;
    QWidget *tab_sensores = nullptr;
    CircularGauge *gauge_velocidad = nullptr;
    CircularGauge *gauge_rpm = nullptr;
    QLabel *lb_odometro = nullptr;
    SqlQuery *Q_odometro = nullptr;
    MapView *map = nullptr;
    QCheckBox *chk_pinteres = nullptr;
    QCheckBox *chk_etiquetas = nullptr;
    QCheckBox *chk_geocercas = nullptr;
    QCheckBox *chk_earth = nullptr;
    QComboBox *CB_cambiomapa = nullptr;
    QLineEdit *te_buscar_dir = nullptr;
    QPushButton *bt_buscar_dir = nullptr;
    QComboBox *LCB_pinteres = nullptr;
    QPushButton *BTN_centrarpi = nullptr;
    QSlider *TB_zoom = nullptr;
    MapPolygon *FSelectedShape = nullptr;

    // ---- Live feed, alert and event lists, device commands (Fo_principal_vivo.cpp,
    // Fo_principal_alertas.cpp, Fo_principal_comandos.cpp) ----------------------------------
public:
    // ("class" declares the types where they are used, so the block needs no other lines.)
    class MqttClient *mqtt = nullptr;
    class MemTable *CD_alertas = nullptr;
    class MemTable *VT_eventos = nullptr;
    class MemTable *VT_geocercas = nullptr;
    GridView *tv_alertas = nullptr;
    GridView *tv_eventos = nullptr;
    GridView *tv_geocercas = nullptr;
    // Live messages taken from the broker so far, handled or dropped.
    int tramas_atendidas = 0;

    // Connects the live feed, the lists and the command buttons to the window (constructor).
    void construir_vivo();
    void MqttMQTTPublish(const QString &topic, const QByteArray &payload);
    void gprs(const QStringList &list);
    void cargar_alertas_iniciales();
    void agregar_alerta_evento(const QString &flag, const QString &alerta);
    static int color_alerta(const QString &alerta);
    int color_evento(const QString &evento);
    bool reproducirSonidoAlerta(const QString &alerta);
    void CB_vozPropertiesChange();
    void B_bloqueoClick();
    void B_desbloqueoClick();
    void B_segurosClick();
    void ReiniciarDispositivo1Click();

private:
    struct EstadoVivo;
    EstadoVivo *estado_vivo = nullptr;
    static QString MqttMQTTBeforeConnect();
    void Wsc_mqttException(const QString &text);
    void conectar_mqtt();
    void atender_trama(const QString &topic, const QByteArray &payload);
    bool ubicar_registro(const QString &id);
    void escribir_ultimo_evento();
    // Writes the last-event line now or, when one was written less than a moment ago, later.
    void pedir_ultimo_evento();
    // What a burst of frames left for its end: marker labels, the panel, the last-event line.
    void fin_de_rafaga();
    // Moves the device's marker on the multimap when the multimap shows it.
    void mover_multimapa(const QString &id, double lat, double lon, int rumbo);
    QByteArray icono_png(const QImage &bitmap);
    void construir_listas();
    void construir_comandos();
    void enviar_comando_boton(const QString &campo);
    // ---- end of live feed, lists and commands ----------------------------------------------

Q_SIGNALS:
    // Steps of the post-login set-up carried out by the window's parts (lists, device list,
    // hidden windows, maintenance tab, map layers, live feed), in this order.
    void cargarListas();
    void crearVentanasOcultas();
    void actualizarMantenimientos();
    void conectarMqtt();
    // Map clicks that open windows built elsewhere.
    void pedirGeocercaCircular(double lat, double lon);
    void pedirPuntoInteres(double lat, double lon);
    void pedirVehiculosCercanos(double lat, double lon);
    void mostrarDispositivosEnArea(const QString &textoArea);
    // The post-login set-up finished and the monitoring page is showing.
    void sesionIniciada();
    // The window is closing: the live feed disconnects.
    void cerrando();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void construir_login();
    void construir_principal();
    void construir_menus();
    void construir_mapa();
    void construir_lista();
    void construir_panel_lateral();
    void construir_sin_reportar();
    // Icon file and angle of the current VT_registro row's marker; the bitmap too when asked.
    QString icono_fila(double &angulo, QImage *bitmap);
    // The same from a row's values.
    QString icono_de(const QString &grupo, int rumbo, const QString &estado, const QDateTime &fecha, bool dormido,
                     double velocidad, bool acc, double &angulo, QImage *bitmap);
    // The markers of the devices as the last load left VT_registro, made in the same pass as its
    // rows; the marker layer takes them while VT_registro keeps that stamp.
    struct MarcaCarga {
        double lat = 0, lon = 0, angulo = 0;
        QString icono, nombre, titulo, etiqueta, id;
        quint32 color = 0;
        bool marcacion = false;  // tracker type 22
        int intervalo = 0;
        QDateTime fecha;
    };
    QVector<MarcaCarga> marcas_carga;
    quint64 sello_carga = 0;
    // RPM and adjusted odometer (km) of an OBD tracker; false when it has no OBD row.
    bool leer_obd(const QString &id, double &rpm, double &odo);
    void iniciar_sesion();
    void aplicar_gating();
    void aplicar_rol_monitoreo();
    void aplicar_rol_vista();
    void FormShow();
    void FormClose();
    void FormResize();
    void deshabilitar(const QStringList &nombres);
    void conectar_lanzadores();
    // Launcher controls without a handler in the table.
    static QStringList sin_ventana();

    QAction *nueva_accion(QMenu *menu, const QString &nombre, const QString &texto);
    // Actions found by name (the live feed asks for some at every frame).
    mutable QHash<QString, QPointer<QAction>> acciones_vistas;
};

extern TFor_principal *For_principal;
