-- Tables of the service databases as the client reads and writes them.
--   derozezed   main database (users, devices, positions, alerts, places, maintenance, logs)
--   dazeziziza  remote clock-ins of the phone app
--   denuncias   citizen complaints
-- Runs on MySQL 8 and MariaDB 10.11 (utf8mb4); safe to run again: existing tables are kept.
-- Keys named CODIGO/codigo are assigned by the database. Flags are TINYINT(1) (0/1).
-- Times are local times as the devices and the service store them.

CREATE DATABASE IF NOT EXISTS derozezed CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE IF NOT EXISTS dazeziziza CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE IF NOT EXISTS denuncias CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;

USE derozezed;

-- ---------------------------------------------------------------------------------------------
-- Users and rights
-- ---------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS distribuidores (
  CODIGO         BIGINT NOT NULL AUTO_INCREMENT,
  DESCRIPCION    VARCHAR(60) NOT NULL DEFAULT '',
  ZANDRIVO       TINYINT(1) NOT NULL DEFAULT 1,          -- distributor enabled
  NUMERO_CORTO   VARCHAR(12) NULL,                       -- short SMS number (decimal text)
  LOGOTIPO       MEDIUMBLOB NULL,
  PRODUCTO       VARCHAR(60) NULL,                       -- product name shown by the client
  OBD2           TINYINT(1) NOT NULL DEFAULT 0,
  PAIS           VARCHAR(40) NULL,                       -- country code, e.g. PE, EC, CO
  PRIMARY KEY (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS usuarios (
  CODIGO             BIGINT NOT NULL AUTO_INCREMENT,
  CI_RUC             VARCHAR(13) NULL,
  DESCRIPCION        VARCHAR(60) NULL,
  TELEFONO           VARCHAR(12) NULL,
  CELULAR            VARCHAR(12) NULL,
  EMAIL              VARCHAR(150) NULL,
  CONTACTO           VARCHAR(60) NULL,
  CONT_TELEFONO      VARCHAR(12) NULL,
  USUARIO            VARCHAR(60) NOT NULL,               -- login name
  CLAVE              VARCHAR(20) NULL,                   -- plain password, as the service keeps it
  NRO_SMS            INT NOT NULL DEFAULT 0,
  NRO_SMS_RESP       INT NOT NULL DEFAULT 0,
  NRO_SMS_CERCA      SMALLINT NOT NULL DEFAULT 0,
  IPFIJA             VARCHAR(15) NULL,
  ACTIVAR_SMS        TINYINT(1) NULL DEFAULT 0,
  ACTIVAR_MAIL       TINYINT(1) NULL DEFAULT 0,
  ACTIVO             TINYINT(1) NULL DEFAULT 1,
  DISTRIBUIDOR       BIGINT NOT NULL,
  ACTIVAR_CONTROLES  TINYINT(1) NULL DEFAULT 0,
  VADAVOVARUDU       TINYINT(1) NULL DEFAULT 1,          -- account validated by the service
  CANDADOS           TINYINT(1) NULL DEFAULT 0,          -- padlock trips
  CARTERA            TINYINT(1) NULL DEFAULT 0,
  KML                INT NULL DEFAULT 0,                 -- chosen usuarios_kml.CODIGO, 0 = none
  SUPERUSUARIO       TINYINT(1) NULL DEFAULT 0,
  COD_SUPERUSUARIO   BIGINT NULL,                        -- creator (a super-user), NULL = none
  COLOR_POI          INT NULL,                           -- default point colour 0x00BBGGRR
  FLOTA              TINYINT(1) NULL DEFAULT 0,
  CLAVE_KELVO        VARCHAR(50) NULL,
  MENSAJE_REINICIO   TINYINT(1) NULL DEFAULT 0,          -- may send reboot SMS
  LOGO               MEDIUMBLOB NULL,                    -- the user's own logo
  ROL_USUARIO        VARCHAR(50) NULL,                   -- MONITOREO, ADMINISTRADOR, USUARIO_ASIGNACION, VISTA
  CADUCIDAD          DATETIME NULL,                      -- account expiry
  NOMBRE_ENTIDAD     VARCHAR(50) NULL,
  TELEFONO_ENTIDAD   VARCHAR(13) NULL,
  DIRECCION_ENTIDAD  VARCHAR(100) NULL,
  CORREO_ENTIDAD     VARCHAR(50) NULL,
  ACTIVAR_WHATSAPP   TINYINT(1) NULL DEFAULT 0,
  PRIMARY KEY (CODIGO),
  KEY usuarios_usuario (USUARIO),
  KEY usuarios_superusuario (COD_SUPERUSUARIO),
  KEY usuarios_distribuidor (DISTRIBUIDOR)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS usuarios_kml (
  CODIGO   BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO  INT NOT NULL,
  URL      VARCHAR(150) NULL,
  PRIMARY KEY (CODIGO),
  KEY usuarios_kml_usuario (USUARIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS usuarios_celulares (
  CODIGO    BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO   BIGINT NOT NULL,
  CELULAR   VARCHAR(12) NULL,
  CONTACTO  VARCHAR(80) NULL,
  ACT       TINYINT(1) NULL DEFAULT 1,
  PRIMARY KEY (CODIGO),
  KEY usuarios_celulares_usuario (USUARIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS usuarios_mail (
  CODIGO    BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO   BIGINT NOT NULL,
  EMAIL     VARCHAR(60) NULL,
  CONTACTO  VARCHAR(80) NULL,
  ACT       TINYINT(1) NULL DEFAULT 1,
  PRIMARY KEY (CODIGO),
  KEY usuarios_mail_usuario (USUARIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Devices
-- ---------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS tipos_dispositivos (
  CODIGO       INT NOT NULL AUTO_INCREMENT,
  DESCRIPCION  VARCHAR(60) NULL,
  PRENDER      VARCHAR(60) NULL,                         -- command texts of the type
  APAGAR       VARCHAR(60) NULL,
  SEGUROS      VARCHAR(60) NULL,
  SEGUROS2     VARCHAR(60) NULL,
  PRIMARY KEY (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS tipos_plan (
  CODIGO       INT NOT NULL AUTO_INCREMENT,
  DESCRIPCION  VARCHAR(60) NULL,
  PRIMARY KEY (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS grupos (
  codigo   BIGINT NOT NULL AUTO_INCREMENT,
  usuario  BIGINT NOT NULL,
  grupo    VARCHAR(50) NULL,
  color    INT NULL DEFAULT 0,                           -- 0x00BBGGRR, 0 = default colour
  icono    MEDIUMBLOB NULL,                              -- 32 x 32 PNG
  PRIMARY KEY (codigo),
  KEY grupos_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One master row per tracker (COPIA = 0) and one row per user the tracker is shared with
-- (COPIA = 1), all with the same ID. The service updates the U* columns of every row.
CREATE TABLE IF NOT EXISTS dispositivos (
  CODIGO               BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO              BIGINT NOT NULL,
  ID                   VARCHAR(20) NOT NULL,             -- device identifier (IMEI, phone id)
  DESCRIPCION          VARCHAR(60) NULL,
  CONDUCTOR            VARCHAR(60) NULL,
  FECHA_INGRESO        DATE NULL,
  FECHA_RENOVACION     DATE NULL,
  FECHA_RECARGA        DATE NULL,
  CELULAR_SIM          VARCHAR(12) NULL,
  CELULAR1             VARCHAR(12) NULL,
  CELULAR2             VARCHAR(12) NULL,
  CELULAR3             VARCHAR(12) NULL,
  NRO_SERIE            VARCHAR(30) NULL,
  TIPO_DISPOSITIVO     INT NULL,
  TIPO_PLAN            INT NULL,
  SMS_CONTROL          TINYINT(1) NULL DEFAULT 0,        -- commands allowed
  SMS_SOS              TINYINT(1) NULL DEFAULT 0,
  SMS_CORTE_ENERGIA    TINYINT(1) NULL DEFAULT 0,
  SMS_POSICION         TINYINT(1) NULL DEFAULT 0,
  SMS_RFID             TINYINT(1) NULL DEFAULT 0,
  SMS_OTROS            TINYINT(1) NULL DEFAULT 0,
  RENDIMIENTO_GALON    DOUBLE NULL DEFAULT 0,            -- km per gallon
  ULAT                 DOUBLE NULL DEFAULT 0,
  ULON                 DOUBLE NULL DEFAULT 0,
  UVEL                 DOUBLE NULL DEFAULT 0,
  UFECHA               DATETIME NULL,
  UDIRECCION           VARCHAR(20) NULL,                 -- last course in degrees, as text
  UESTADO              VARCHAR(12) NULL,                 -- 12-character status text
  USENSOR1             DOUBLE NULL DEFAULT 0,
  V_SENSOR1_MIN        DOUBLE NULL DEFAULT 0,
  V_SENSOR1            DOUBLE NULL DEFAULT 0,
  USENSOR2             DOUBLE NULL DEFAULT 0,
  V_SENSOR2_MIN        DOUBLE NULL DEFAULT 0,
  V_SENSOR2            DOUBLE NULL DEFAULT 0,
  H_MANTENIMIENTO      DOUBLE NULL DEFAULT 0,
  HORAS_MANTENIMIENTO  DOUBLE NULL DEFAULT 0,
  HORAS_TOTALES        DOUBLE NULL,                      -- engine hours
  UVOLT_EQUIPO         DOUBLE NULL DEFAULT 0,
  UVOLT_BAT            DOUBLE NULL DEFAULT 0,
  GRUPO                BIGINT NULL DEFAULT 0,            -- grupos.codigo of this row's user
  COPIA                TINYINT(1) NOT NULL DEFAULT 0,
  ID_MAIL              VARCHAR(20) NULL,                 -- the plate
  RECORRIDO            DOUBLE NULL DEFAULT 0,            -- accumulated distance, km
  DORMIDO              TINYINT(1) NULL DEFAULT 0,
  ACTIVO               TINYINT(1) NOT NULL DEFAULT 1,
  ACTIVO_RENOVACION    TINYINT(1) NOT NULL DEFAULT 1,
  PRUEBA               TINYINT(1) NULL DEFAULT 0,
  PAGADO               TINYINT(1) NULL DEFAULT 0,
  PREACTIVADO          TINYINT(1) NULL DEFAULT 0,
  OBSERVACION          VARCHAR(200) NULL,
  GPS                  TINYINT(1) NULL DEFAULT 0,        -- 1: last frame without a fix
  SIM_CUENTA           VARCHAR(30) NULL,
  ODOMETRO             INT NULL DEFAULT 0,               -- metres
  ACC                  TINYINT(1) NULL DEFAULT 0,
  BLOQUEO              TINYINT(1) NULL DEFAULT 0,        -- supports engine blocking
  SEGUROS              TINYINT(1) NULL DEFAULT 0,        -- supports opening the locks
  NRO_FACTURA          VARCHAR(30) NULL,
  INTERVALO            SMALLINT NULL DEFAULT 0,          -- minutes (trackers), seconds (clock-in phones)
  TIEMPO_TRABAJO       BIGINT NULL DEFAULT 0,            -- engine seconds
  HORAGALON            DOUBLE NULL DEFAULT 0,            -- gallons per engine hour
  HB                   INT NULL DEFAULT 0,               -- heartbeat
  PROTOCOLO            VARCHAR(3) NULL,
  PRIMARY KEY (CODIGO),
  KEY dispositivos_lista (USUARIO, ACTIVO, ACTIVO_RENOVACION),
  KEY dispositivos_id (ID, COPIA),
  KEY dispositivos_id_usuario (ID, USUARIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS dispositivo_foto (
  CODIGO  BIGINT NOT NULL AUTO_INCREMENT,
  ID      VARCHAR(20) NOT NULL,
  FOTO    MEDIUMBLOB NULL,
  PRIMARY KEY (CODIGO),
  KEY dispositivo_foto_id (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS datosVehiculo (
  CODIGO                INT NOT NULL AUTO_INCREMENT,
  ID_DISPOSITIVO        VARCHAR(20) NOT NULL,
  CODIGO_INSTITUCIONAL  VARCHAR(50) NULL,
  TIPO_AUTOMOTOR        VARCHAR(50) NULL,
  CHASIS                VARCHAR(50) NULL,
  MOTOR                 VARCHAR(50) NULL,
  COLOR                 VARCHAR(50) NULL,
  ANIO                  INT NULL,
  MARCA_MODELO          VARCHAR(50) NULL,
  UNIDAD                VARCHAR(50) NULL,
  PRIMARY KEY (CODIGO),
  KEY datosVehiculo_id (ID_DISPOSITIVO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS datos_conductor (
  CODIGO                BIGINT NOT NULL AUTO_INCREMENT,
  ID                    VARCHAR(20) NOT NULL,
  USUARIO               BIGINT NOT NULL,
  TIPO_SANGRE           VARCHAR(10) NULL,
  TIPO_LICENCIA         VARCHAR(20) NULL,
  TELEFONO              VARCHAR(20) NULL,
  DIRECCION             VARCHAR(100) NULL,
  EMAIL                 VARCHAR(40) NULL,
  EMPRESA_SEGUROS       VARCHAR(100) NULL,
  EXPIRACION_LICENCIA   DATE NULL,
  RESTRICCION_LICENCIA  VARCHAR(100) NULL,
  ZONA                  VARCHAR(50) NULL,
  CIUDAD                VARCHAR(50) NULL,
  DATOS_EXTRA           VARCHAR(100) NULL,
  FOTO                  MEDIUMBLOB NULL,                 -- JPEG
  PRIMARY KEY (CODIGO),
  KEY datos_conductor_id (ID, USUARIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS detalle_tecnico (
  codigo             BIGINT NOT NULL AUTO_INCREMENT,
  id                 VARCHAR(20) NOT NULL,
  fecha              DATETIME NULL,
  accion             VARCHAR(60) NULL,
  respuesta          VARCHAR(500) NULL,
  orden_instalacion  VARCHAR(50) NULL,
  pagado             TINYINT(1) NULL DEFAULT 0,
  apertura_seguros   TINYINT(1) NULL DEFAULT 0,
  panico             TINYINT(1) NULL DEFAULT 0,
  bloqueo            TINYINT(1) NULL DEFAULT 0,
  obd                TINYINT(1) NULL DEFAULT 0,
  microfono          TINYINT(1) NULL DEFAULT 0,
  observacion        VARCHAR(200) NULL,
  PRIMARY KEY (codigo),
  KEY detalle_tecnico_id (id, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Places
-- ---------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS p_interes (
  codigo        BIGINT NOT NULL AUTO_INCREMENT,
  usuario       BIGINT NOT NULL,
  descripcion   VARCHAR(60) NULL,
  lat           DOUBLE NULL DEFAULT 0,
  lon           DOUBLE NULL DEFAULT 0,
  categoria     VARCHAR(100) NULL,
  direccion     VARCHAR(200) NULL,
  notas         VARCHAR(300) NULL,
  codigo_punto  INT NULL,
  visible       TINYINT(1) NULL DEFAULT 1,
  COLOR_PUNTO   INT NULL,                                -- 0x00BBGGRR, NULL = owner's COLOR_POI
  PRIMARY KEY (codigo),
  KEY p_interes_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Polygon fences and route corridors; cerca holds the encoded polyline (precision 1e5) as bytes.
CREATE TABLE IF NOT EXISTS cercas (
  codigo         SMALLINT UNSIGNED NOT NULL AUTO_INCREMENT,
  usuario        INT NOT NULL,
  descripcion    VARCHAR(20) NULL,
  puntos         VARCHAR(60) NULL,
  color          INT UNSIGNED NULL DEFAULT 0,
  opacidad       DOUBLE NULL DEFAULT 0.5,
  visible        TINYINT(1) NULL DEFAULT 1,
  max_velocidad  SMALLINT UNSIGNED NULL DEFAULT 0,       -- km/h, 0 = no limit
  cerca          BLOB NULL,
  tipo           TINYINT(1) NULL DEFAULT 0,              -- 1 = route, 0 = polygon
  tolerancia     INT NULL DEFAULT 20,                    -- route half-width, metres
  PRIMARY KEY (codigo),
  KEY cercas_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS dispositivo_cerca (
  codigo     INT UNSIGNED NOT NULL AUTO_INCREMENT,
  id         VARCHAR(16) NOT NULL,
  cerca      SMALLINT NOT NULL,                          -- cercas.codigo
  sms_entra  TINYINT(1) NULL DEFAULT 0,
  sms_sale   TINYINT(1) NULL DEFAULT 0,
  estado     TINYINT(1) NULL DEFAULT 0,                  -- kept by the service
  PRIMARY KEY (codigo),
  KEY dispositivo_cerca_id (id),
  KEY dispositivo_cerca_cerca (cerca)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Circular geofences.
CREATE TABLE IF NOT EXISTS geocercas (
  codigo       BIGINT NOT NULL AUTO_INCREMENT,
  usuario      BIGINT NOT NULL,
  descripcion  VARCHAR(60) NULL,
  c_lat        DOUBLE NULL DEFAULT 0,
  c_lon        DOUBLE NULL DEFAULT 0,
  radio        DOUBLE NULL DEFAULT 1,                    -- km
  tiempo_max   TIME NULL,
  PRIMARY KEY (codigo),
  KEY geocercas_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Positions, alerts and what the service's other processes write
-- ---------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS historial (
  CODIGO          BIGINT NOT NULL AUTO_INCREMENT,
  ID_DISPOSITIVO  VARCHAR(20) NOT NULL,
  FECHA           DATETIME NOT NULL,
  LAT             DOUBLE NOT NULL DEFAULT 0,
  LON             DOUBLE NOT NULL DEFAULT 0,
  VELOCIDAD       DOUBLE NOT NULL DEFAULT 0,
  VOLT_EQUIPO     DOUBLE NULL DEFAULT 0,
  SENSOR1         DOUBLE NULL DEFAULT 0,
  SENSOR2         DOUBLE NULL DEFAULT 0,
  ESTADO          VARCHAR(12) NULL,
  VOLT_BAT        DOUBLE NULL DEFAULT 0,
  DIRECCION       DOUBLE NOT NULL DEFAULT 0,             -- course in degrees
  RECORRIDO       DOUBLE NULL DEFAULT 0,                 -- device distance counter, km
  PRIMARY KEY (CODIGO),
  KEY historial_dispositivo_fecha (ID_DISPOSITIVO, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- TIPO: 1 alert, 2 event, 3 infraction. The client writes only ESTADO and OBSERVACION.
CREATE TABLE IF NOT EXISTS alertas (
  CODIGO                BIGINT NOT NULL AUTO_INCREMENT,
  ID_DISPOSITIVO        VARCHAR(20) NOT NULL,
  ALERTA                VARCHAR(40) NULL,
  FECHA                 DATETIME NOT NULL,
  LAT                   DOUBLE NULL DEFAULT 0,
  LON                   DOUBLE NULL DEFAULT 0,
  VEL                   DOUBLE NULL DEFAULT 0,
  ESTADO                TINYINT(1) NULL DEFAULT 0,       -- attended
  OBSERVACION           TEXT NULL,
  TIPO                  SMALLINT NOT NULL DEFAULT 1,
  DISTRIBUIDOR          TINYINT NULL,
  OBSERVACION_ATENDIDA  VARCHAR(500) NULL,
  PRIMARY KEY (CODIGO),
  KEY alertas_dispositivo_fecha (ID_DISPOSITIVO, FECHA),
  KEY alertas_fecha (FECHA, TIPO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Daily distance per device.
CREATE TABLE IF NOT EXISTS kilometraje (
  CODIGO  BIGINT NOT NULL AUTO_INCREMENT,
  ID      VARCHAR(20) NOT NULL,
  FECHA   DATE NOT NULL,
  KMS     DOUBLE NULL DEFAULT 0,
  KMS2    INT NULL DEFAULT 0,
  PRIMARY KEY (CODIGO),
  KEY kilometraje_id_fecha (ID, FECHA),
  KEY kilometraje_fecha (FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS jornadas (
  codigo          BIGINT NOT NULL AUTO_INCREMENT,
  id              VARCHAR(20) NOT NULL,
  inicio_jornada  DATETIME NULL,
  fin_jornada     DATETIME NULL,                         -- NULL while the shift runs
  kms             DOUBLE NULL DEFAULT 0,
  activa          SMALLINT NULL DEFAULT 0,
  PRIMARY KEY (codigo),
  KEY jornadas_id_inicio (id, inicio_jornada)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Tag readings and the tag register.
CREATE TABLE IF NOT EXISTS rfid (
  CODIGO    BIGINT NOT NULL AUTO_INCREMENT,
  ID        VARCHAR(20) NOT NULL,
  FECHA     DATETIME NOT NULL,
  COD_RFID  VARCHAR(12) NULL,
  LAT       DOUBLE NULL DEFAULT 0,
  LON       DOUBLE NULL DEFAULT 0,
  PRIMARY KEY (CODIGO),
  KEY rfid_id_fecha (ID, FECHA),
  KEY rfid_fecha (FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS registro_rfid (
  CODIGO    BIGINT NOT NULL AUTO_INCREMENT,
  COD_RFID  VARCHAR(12) NOT NULL,
  DESC1     VARCHAR(60) NULL,                            -- usually the driver
  DESC2     VARCHAR(60) NULL,
  PRIMARY KEY (CODIGO),
  KEY registro_rfid_cod (COD_RFID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS consumo_combustible (
  CODIGO             INT NOT NULL AUTO_INCREMENT,
  ID_DISPOSITIVO     VARCHAR(50) NOT NULL,
  FECHA              DATETIME NOT NULL,
  C_COMBUSTIBLE      DOUBLE NULL DEFAULT 0,              -- accumulated litres
  P_COMBUSTIBLE      DOUBLE NULL DEFAULT 0,              -- litres per 100 km
  NIVEL_COMBUSTIBLE  DOUBLE NULL DEFAULT 0,              -- tank level, percent
  RPM                INT NULL DEFAULT 0,
  NIVEL_LITROS       DOUBLE NULL DEFAULT 0,
  PRIMARY KEY (CODIGO),
  KEY consumo_combustible_id_fecha (ID_DISPOSITIVO, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Camera photos.
CREATE TABLE IF NOT EXISTS fotos (
  codigo  BIGINT NOT NULL AUTO_INCREMENT,
  id      VARCHAR(20) NOT NULL,
  fecha   DATETIME NOT NULL,
  foto    MEDIUMBLOB NULL,
  PRIMARY KEY (codigo),
  KEY fotos_id_fecha (id, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Commands
-- ---------------------------------------------------------------------------------------------

-- Command queue: the client appends rows with ENVIADO = 0, the service sends and marks them.
CREATE TABLE IF NOT EXISTS comandos_gprs (
  CODIGO          BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO         VARCHAR(60) NULL,
  ID_DISPOSITIVO  VARCHAR(20) NOT NULL,
  COMANDO         VARCHAR(100) NULL,
  ENVIADO         TINYINT(1) NOT NULL DEFAULT 0,
  FECHA           DATETIME NULL,
  PRIMARY KEY (CODIGO),
  KEY comandos_gprs_dispositivo_fecha (ID_DISPOSITIVO, FECHA),
  KEY comandos_gprs_enviado (ENVIADO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Answers of the devices.
CREATE TABLE IF NOT EXISTS resp_dispositivos (
  CODIGO          BIGINT NOT NULL AUTO_INCREMENT,
  ID              VARCHAR(20) NOT NULL,
  TRAMA           VARCHAR(250) NULL,
  FECHA_REGISTRO  DATETIME NULL,
  FECHA_RESP      DATETIME NULL,
  PRIMARY KEY (CODIGO),
  KEY resp_dispositivos_id_fecha (ID, FECHA_REGISTRO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- SMS commands sent per SIM number and day.
CREATE TABLE IF NOT EXISTS historial_mensajes (
  CODIGO             INT NOT NULL AUTO_INCREMENT,
  FECHA              DATETIME NULL,
  TIPO_DISPOSITIVO   VARCHAR(100) NULL,
  MENSAJE            VARCHAR(200) NULL,
  TIPO_MENSAJE       VARCHAR(100) NULL,
  CANTIDAD_MENSAJES  INT NULL DEFAULT 0,
  NUMERO             VARCHAR(20) NULL,
  ID_DISPOSITIVO     VARCHAR(50) NULL,
  PRIMARY KEY (CODIGO),
  KEY historial_mensajes_numero_fecha (NUMERO, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Padlock trips (containers sealed with electronic padlocks)
-- ---------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS candados_puertos (
  codigo   BIGINT NOT NULL AUTO_INCREMENT,
  usuario  BIGINT NOT NULL,
  puerto   VARCHAR(100) NULL,
  PRIMARY KEY (codigo),
  KEY candados_puertos_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS candados_clientes (
  codigo   INT NOT NULL AUTO_INCREMENT,
  usuario  BIGINT NOT NULL,
  cliente  VARCHAR(100) NULL,
  PRIMARY KEY (codigo),
  KEY candados_clientes_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS candados_vehiculos (
  codigo    BIGINT NOT NULL AUTO_INCREMENT,
  usuario   BIGINT NOT NULL,
  vehiculo  VARCHAR(100) NULL,
  PRIMARY KEY (codigo),
  KEY candados_vehiculos_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS candados_conductores (
  codigo     BIGINT NOT NULL AUTO_INCREMENT,
  usuario    BIGINT NOT NULL,
  conductor  VARCHAR(100) NULL,
  PRIMARY KEY (codigo),
  KEY candados_conductores_usuario (usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS candados_registro (
  codigo          BIGINT NOT NULL AUTO_INCREMENT,
  usuario         BIGINT NOT NULL,
  nro_orden       INT NULL,
  grupo           VARCHAR(60) NULL,
  dispositivo     VARCHAR(60) NULL,                      -- the padlock's name
  id_dispositivo  VARCHAR(20) NULL,
  contenedor      VARCHAR(30) NULL,
  p_salida        BIGINT NULL,                           -- candados_puertos.codigo
  sello_salida    VARCHAR(30) NULL,
  p_carga         BIGINT NULL,
  sello_carga     VARCHAR(30) NULL,
  p_entrega       BIGINT NULL,
  sello_entrega   VARCHAR(30) NULL,
  fecha_inicio    DATETIME NULL,
  fecha_fin       DATETIME NULL,
  estado          VARCHAR(20) NULL,                      -- ACTIVO, TERMINADO
  cliente         INT NULL,                              -- candados_clientes.codigo
  PRIMARY KEY (codigo),
  KEY candados_registro_usuario (usuario, id_dispositivo, estado),
  KEY candados_registro_cliente (cliente, fecha_inicio)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS candados_reg_veh (
  codigo       BIGINT NOT NULL AUTO_INCREMENT,
  registro     BIGINT NOT NULL,                          -- candados_registro.codigo
  vehiculo     BIGINT NULL,                              -- candados_vehiculos.codigo
  observacion  VARCHAR(100) NULL,
  PRIMARY KEY (codigo),
  KEY candados_reg_veh_registro (registro)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS candados_reg_con (
  codigo       BIGINT NOT NULL AUTO_INCREMENT,
  registro     BIGINT NOT NULL,
  conductor    BIGINT NULL,                              -- candados_conductores.codigo
  observacion  VARCHAR(100) NULL,
  PRIMARY KEY (codigo),
  KEY candados_reg_con_registro (registro)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Maintenance and documents
-- ---------------------------------------------------------------------------------------------

-- Maintenance kinds; distribuidor = -1 marks the service's global kinds.
CREATE TABLE IF NOT EXISTS mantenimiento_eventos (
  codigo        BIGINT NOT NULL AUTO_INCREMENT,
  distribuidor  INT NOT NULL DEFAULT -1,
  usuario       INT NOT NULL DEFAULT -1,
  evento        VARCHAR(40) NULL,
  PRIMARY KEY (codigo),
  KEY mantenimiento_eventos_usuario (usuario),
  KEY mantenimiento_eventos_distribuidor (distribuidor)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Maintenance orders; the service accumulates acumulador_km and acumulador_horas.
CREATE TABLE IF NOT EXISTS mantenimientos (
  codigo               BIGINT NOT NULL AUTO_INCREMENT,
  distribuidor         INT NOT NULL,
  usuario              INT NOT NULL,
  id                   VARCHAR(20) NOT NULL,
  evento               INT NULL,                         -- mantenimiento_eventos.codigo
  tipo                 VARCHAR(12) NULL,                 -- PREVENTIVO, CORRECTIVO
  estado_aprobacion    VARCHAR(16) NULL,                 -- BORRADOR, APROBADO, EN_PROCESO, COMPLETADO, CANCELADO
  km_inicio            INT NULL DEFAULT 0,
  fecha_actual         DATE NULL,
  km_evento            INT NULL DEFAULT 0,               -- 0 = no kilometre rule
  acumulador_km        DOUBLE NULL DEFAULT 0,
  horas_inicio         DOUBLE NULL,
  horas_evento         DOUBLE NULL,                      -- NULL or 0 = no hour rule
  acumulador_horas     DOUBLE NULL DEFAULT 0,
  alerta_sms           TINYINT(1) NULL DEFAULT 1,
  notificacion_email   TINYINT(1) NULL DEFAULT 0,
  realizado            TINYINT(1) NOT NULL DEFAULT 0,
  fecha_fin            DATETIME NULL,                    -- deadline
  observacion          VARCHAR(100) NULL,
  costo_estimado       DOUBLE NULL,
  taller               VARCHAR(100) NULL,
  fecha_mantenimiento  DATE NULL,                        -- day it was marked done
  notificacion         VARCHAR(10) NULL,                 -- NINGUNA, UNA VEZ, SIEMPRE
  PRIMARY KEY (codigo),
  KEY mantenimientos_usuario (usuario, distribuidor, realizado),
  KEY mantenimientos_evento (evento),
  KEY mantenimientos_id (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Cost vouchers of finished orders.
CREATE TABLE IF NOT EXISTS documento_mantenimiento (
  CODIGO         INT NOT NULL AUTO_INCREMENT,
  ID             VARCHAR(50) NULL,
  MANTENIMIENTO  INT NULL,                               -- mantenimientos.codigo
  COSTO          DOUBLE NULL DEFAULT 0,
  FOTO           MEDIUMBLOB NULL,                        -- PNG
  FECHA          DATETIME NULL,
  USUARIO        INT NOT NULL,
  PRIMARY KEY (CODIGO),
  KEY documento_mantenimiento_usuario (USUARIO, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Document kinds; distribuidor = -1 marks the service's global kinds.
CREATE TABLE IF NOT EXISTS tipos_documento (
  codigo            INT NOT NULL AUTO_INCREMENT,
  distribuidor      INT NOT NULL DEFAULT -1,
  usuario           INT NOT NULL DEFAULT -1,
  nombre            VARCHAR(100) NULL,
  dias_alerta       INT NULL DEFAULT 30,
  aplica_vehiculo   TINYINT(1) NULL DEFAULT 1,
  aplica_conductor  TINYINT(1) NULL DEFAULT 0,
  activo            TINYINT(1) NULL DEFAULT 1,
  PRIMARY KEY (codigo),
  KEY tipos_documento_usuario (usuario),
  KEY tipos_documento_distribuidor (distribuidor)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Vehicle documents (images up to 5 000 000 bytes).
CREATE TABLE IF NOT EXISTS documentos_dispositivo (
  CODIGO             INT NOT NULL AUTO_INCREMENT,
  ID_DISPOSITIVO     VARCHAR(100) NULL,
  TITULO_DOCUMENTO   VARCHAR(250) NULL,
  tipo_documento     INT NULL,                           -- tipos_documento.codigo
  FECHA_EXPEDICION   DATETIME NULL,
  FECHA_EXPIRACION   DATETIME NULL,
  DESCRIPCION        VARCHAR(500) NULL,
  responsable        VARCHAR(100) NULL,
  email_responsable  VARCHAR(100) NULL,
  usuario            INT NULL,
  distribuidor       INT NULL,
  DOCUMENTO          MEDIUMBLOB NULL,                    -- JPEG or PNG
  COSTO              DOUBLE NULL,
  PRIMARY KEY (CODIGO),
  KEY documentos_dispositivo_usuario (usuario, FECHA_EXPIRACION),
  KEY documentos_dispositivo_id (ID_DISPOSITIVO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS documentos_conductor (
  CODIGO             INT NOT NULL AUTO_INCREMENT,
  ID_CONDUCTOR       VARCHAR(20) NULL,                   -- identity card or driver code
  tipo_documento     INT NULL,
  TITULO_DOCUMENTO   VARCHAR(250) NULL,
  FECHA_EXPEDICION   DATETIME NULL,
  FECHA_EXPIRACION   DATETIME NULL,
  DESCRIPCION        VARCHAR(500) NULL,
  responsable        VARCHAR(100) NULL,
  email_responsable  VARCHAR(100) NULL,
  usuario            INT NULL,
  distribuidor       INT NULL,
  PRIMARY KEY (CODIGO),
  KEY documentos_conductor_usuario (usuario, FECHA_EXPIRACION)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Tasks assigned to a vehicle.
CREATE TABLE IF NOT EXISTS actividad_aisgnada_vehiculo (
  CODIGO              INT NOT NULL AUTO_INCREMENT,
  ID_DISPOSITIVO      VARCHAR(50) NULL,
  USUARIO             INT NULL,
  ACTIVIDAD           VARCHAR(200) NULL,
  CUMPLIDO            TINYINT(1) NULL DEFAULT 0,
  FECHA_MAXIMA        DATETIME NULL,
  FECHA_CUMPLIMIENTO  DATETIME NULL,
  OBSERVACIONES       VARCHAR(400) NULL,
  PRIMARY KEY (CODIGO),
  KEY actividad_aisgnada_vehiculo_id (ID_DISPOSITIVO, FECHA_MAXIMA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Notification subscriptions
-- ---------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS alertas_sms (
  CODIGO    BIGINT NOT NULL AUTO_INCREMENT,
  ALERTA    VARCHAR(30) NULL,
  WHATSAPP  TINYINT(1) NULL DEFAULT 0,
  PRIMARY KEY (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS dispositivo_sms (
  CODIGO        BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO       BIGINT NOT NULL,
  ID            VARCHAR(20) NOT NULL,
  ALERTA        BIGINT NULL,                             -- alertas_sms.CODIGO
  ACT           TINYINT(1) NULL DEFAULT 0,               -- by SMS
  ACT_MAIL      TINYINT(1) NULL DEFAULT 1,
  ACT_WHATSAPP  TINYINT(1) NULL DEFAULT 0,
  PRIMARY KEY (CODIGO),
  KEY dispositivo_sms_usuario_id (USUARIO, ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS reglas_notificaciones (
  CODIGO       BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO      BIGINT NOT NULL,
  ID           VARCHAR(20) NOT NULL,
  ALERTA       VARCHAR(50) NULL,                         -- the kind's name
  DIA          VARCHAR(10) NULL,                         -- LUNES .. DOMINGO
  HORA_INICIO  TIME NULL,
  HORA_FIN     TIME NULL,
  ACT          TINYINT(1) NULL DEFAULT 1,
  PRIMARY KEY (CODIGO),
  KEY reglas_notificaciones_usuario_id (USUARIO, ID, ALERTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Mobilization orders
-- ---------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS om_ordenesmovilizacion (
  CODIGO                BIGINT NOT NULL AUTO_INCREMENT,
  ID_DISPOSITIVO        VARCHAR(30) NULL,
  MODELO_VEHICULO       VARCHAR(150) NULL,
  OBSERVACION           VARCHAR(255) NULL,
  FECHA_CREACION        DATETIME NULL,
  FECHA_INICIO          DATETIME NULL,
  FECHA_FIN             DATETIME NULL,
  NUMERO_OCUPANTES      INT NULL,
  PLACA                 VARCHAR(20) NULL,
  COLOR                 VARCHAR(25) NULL,
  PROCEDENCIA           VARCHAR(255) NULL,
  DESTINO               VARCHAR(255) NULL,
  COMISION              VARCHAR(255) NULL,
  NOMBRE_SOLICITANTE    VARCHAR(100) NULL,
  CARGO_SOLICITANTE     VARCHAR(100) NULL,
  USUARIO               INT NOT NULL,
  ESTADO                VARCHAR(50) NULL,                -- SOLICITADA, ACEPTADA, DENEGADA, EN EJECUCION, FINALIZADA
  CONDUCTOR             VARCHAR(150) NULL,
  TIPO_VEHICULO         VARCHAR(50) NULL,
  NUMERO_ORDEN          VARCHAR(50) NULL,
  QR                    MEDIUMBLOB NULL,                 -- BMP of the QR code
  DESCRIPCION_VEHICULO  VARCHAR(150) NULL,
  NOMBRE_RESPONSABLE    VARCHAR(100) NULL,
  CARGO_RESPONSABLE     VARCHAR(100) NULL,
  PRIMARY KEY (CODIGO),
  KEY om_ordenesmovilizacion_usuario (USUARIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Logs
-- ---------------------------------------------------------------------------------------------

-- One row per sign-in.
CREATE TABLE IF NOT EXISTS conexiones (
  CODIGO          BIGINT NOT NULL AUTO_INCREMENT,
  FECHA           DATETIME NOT NULL,
  USUARIO         VARCHAR(200) NULL,                     -- login name, ":" and description
  IP_INTERNET     VARCHAR(200) NULL,
  IP_LOCAL        VARCHAR(15) NULL,
  MAQUINA         VARCHAR(40) NULL,
  VERSION         VARCHAR(10) NULL,
  C_USUARIO       BIGINT NULL,
  C_DISTRIBUIDOR  BIGINT NULL,
  PRIMARY KEY (CODIGO),
  KEY conexiones_usuario_fecha (C_USUARIO, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- User activity on vehicles.
CREATE TABLE IF NOT EXISTS bitacora_usuarios (
  CODIGO       BIGINT NOT NULL AUTO_INCREMENT,
  USUARIO      BIGINT NOT NULL,
  FECHA        DATETIME NOT NULL,
  ID           VARCHAR(20) NULL,
  DESCRIPCION  VARCHAR(150) NULL,
  APP          VARCHAR(15) NULL,
  VERSION      VARCHAR(10) NULL,
  PRIMARY KEY (CODIGO),
  KEY bitacora_usuarios_usuario_fecha (USUARIO, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- OBD data (written by the service)
-- ---------------------------------------------------------------------------------------------

-- One row per OBD tracker; the client writes only km_ajuste and porc_ajuste.
CREATE TABLE IF NOT EXISTS obd2 (
  codigo       BIGINT NOT NULL AUTO_INCREMENT,
  id           VARCHAR(16) NOT NULL,
  fecha        DATETIME NULL,
  km_ajuste    DOUBLE NULL DEFAULT 0,
  rpm          SMALLINT NULL DEFAULT 0,
  odometro     DOUBLE NULL DEFAULT 0,
  consumo      DOUBLE NULL DEFAULT 0,
  temperatura  DOUBLE NULL DEFAULT 0,
  odometro2    DOUBLE NULL DEFAULT 0,
  porc_ajuste  DOUBLE NULL DEFAULT 0,
  PRIMARY KEY (codigo),
  KEY obd2_id (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS obd2_recorridos (
  codigo     BIGINT NOT NULL AUTO_INCREMENT,
  obd2       BIGINT NOT NULL,                            -- obd2.codigo
  fecha_acc  DATETIME NULL,                              -- ignition on
  fecha      DATETIME NULL,                              -- ignition off
  odo1       INT NULL DEFAULT 0,
  odo2       INT NULL DEFAULT 0,                         -- trip distance, metres
  fuel1      DOUBLE NULL DEFAULT 0,
  fuel2      DOUBLE NULL DEFAULT 0,                      -- trip fuel, litres
  PRIMARY KEY (codigo),
  KEY obd2_recorridos_obd2_fecha (obd2, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Raw snapshot bytes: a count N, N little-endian parameter codes, then their values.
CREATE TABLE IF NOT EXISTS obd2_snatshop (
  codigo    BIGINT NOT NULL AUTO_INCREMENT,
  obd2      BIGINT NOT NULL,
  fecha     DATETIME NULL,
  snatshop  BLOB NULL,
  PRIMARY KEY (codigo),
  KEY obd2_snatshop_obd2_fecha (obd2, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS obd2_PIDs (
  codigo       BIGINT NOT NULL AUTO_INCREMENT,
  obd2         BIGINT NOT NULL,
  fecha        DATETIME NULL,
  rpm          SMALLINT NULL DEFAULT 0,
  odometro     DOUBLE NULL DEFAULT 0,
  consumo      DOUBLE NULL DEFAULT 0,
  temperatura  DOUBLE NULL DEFAULT 0,
  PRIMARY KEY (codigo),
  KEY obd2_PIDs_obd2_fecha (obd2, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Trouble codes read at a time, comma-separated 4-character codes.
CREATE TABLE IF NOT EXISTS obd2_dtcs (
  codigo  BIGINT NOT NULL AUTO_INCREMENT,
  obd2    BIGINT NOT NULL,
  fecha   DATETIME NULL,
  dtcs    VARCHAR(100) NULL,
  PRIMARY KEY (codigo),
  KEY obd2_dtcs_obd2_fecha (obd2, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Catalogue of trouble-code texts.
CREATE TABLE IF NOT EXISTS dtcs (
  CODIGO       VARCHAR(5) NOT NULL,
  DESCRIPCION  VARCHAR(150) NULL,
  PRIMARY KEY (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Log rows of the second OBD device type.
CREATE TABLE IF NOT EXISTS obd_totemtek (
  CODIGO       BIGINT NOT NULL AUTO_INCREMENT,
  ID           VARCHAR(20) NOT NULL,
  FECHA        DATETIME NOT NULL,
  LAT          DOUBLE NULL DEFAULT 0,
  LON          DOUBLE NULL DEFAULT 0,
  ODOMETRO     INT NULL DEFAULT 0,
  FUEL_TOTAL   INT NULL DEFAULT 0,
  FUEL_HORA    INT NULL DEFAULT 0,
  VBAT         SMALLINT UNSIGNED NULL DEFAULT 0,
  RPM          SMALLINT UNSIGNED NULL DEFAULT 0,
  VEL          TINYINT UNSIGNED NULL DEFAULT 0,
  AIF          TINYINT UNSIGNED NULL DEFAULT 0,
  IAP          TINYINT UNSIGNED NULL DEFAULT 0,
  C_TEMP       TINYINT UNSIGNED NULL DEFAULT 0,
  I_TEMP       TINYINT UNSIGNED NULL DEFAULT 0,
  ENGINELOAD   TINYINT UNSIGNED NULL DEFAULT 0,
  TP           TINYINT UNSIGNED NULL DEFAULT 0,
  FUEL_TANK    TINYINT UNSIGNED NULL DEFAULT 0,
  PRIMARY KEY (CODIGO),
  KEY obd_totemtek_id_fecha (ID, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- =============================================================================================
-- Remote clock-ins of the phone app
-- =============================================================================================

USE dazeziziza;

CREATE TABLE IF NOT EXISTS vyq_tracker (
  CODIGO        BIGINT NOT NULL AUTO_INCREMENT,
  ID            VARCHAR(15) NOT NULL,                    -- the phone
  FECHA         DATETIME NOT NULL,
  LATITUD       DOUBLE NULL DEFAULT 0,
  LONGITUD      DOUBLE NULL DEFAULT 0,
  FOTO          MEDIUMBLOB NULL,
  FECHA_TEL     DATETIME NULL,
  FECHA_SERVER  DATETIME NULL,
  DESCRIPCION   VARCHAR(100) NULL,
  PRIMARY KEY (CODIGO),
  KEY vyq_tracker_id_fecha (ID, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Planned visits to points of interest (PUNTO = derozezed.p_interes.codigo).
CREATE TABLE IF NOT EXISTS vyq_tracker_rutas (
  CODIGO       INT NOT NULL AUTO_INCREMENT,
  ID           VARCHAR(15) NOT NULL,
  FECHA        DATE NOT NULL,
  HORA1        TIME NULL,
  HORA2        TIME NULL,
  HORA_VISITA  TIME NULL,
  PUNTO        BIGINT NULL DEFAULT 0,
  VISITADO     TINYINT(1) NULL DEFAULT 0,
  FOTO         MEDIUMBLOB NULL,
  PRIMARY KEY (CODIGO),
  KEY vyq_tracker_rutas_id_fecha (ID, FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- =============================================================================================
-- Citizen complaints
-- =============================================================================================

USE denuncias;

CREATE TABLE IF NOT EXISTS denuncias_Ciudadania (
  CODIGO               BIGINT NOT NULL AUTO_INCREMENT,
  COD_USUARIO          BIGINT NULL,
  FECHA                DATETIME NOT NULL,
  APELLIDOS            VARCHAR(100) NULL,
  NOMBRES              VARCHAR(100) NULL,
  TIPO_IDENTIFICACION  VARCHAR(10) NULL,
  IDENTIFICACON        VARCHAR(13) NULL,
  CELULAR              VARCHAR(15) NULL,
  DENUNCIA             TEXT NULL,                        -- up to 5 000 characters
  LATITUD              DOUBLE NULL DEFAULT 0,
  LONGITUD             DOUBLE NULL DEFAULT 0,
  FOTO                 MEDIUMBLOB NULL,
  PRIMARY KEY (CODIGO),
  KEY denuncias_Ciudadania_fecha (FECHA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

USE derozezed;
