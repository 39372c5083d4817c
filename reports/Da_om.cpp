/*
 * Sets up the editable query of mobilization orders, with its own insert, update, delete and
 * refresh statements, and the device list that supports it. The statements are generated from
 * kColumnas, so a column added there reaches all of them but the delete. Event handlers fill a new
 * order's defaults, and before each post they copy the chosen device's plate and ID and redraw the
 * QR image. Q_dispositivos must be open for that copy to happen; otherwise the order keeps the
 * plate and device it has.
 */
#include "Da_om.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "ReglasOm.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dataset/SqlQuery.h"
#include "print/QrCode.h"

TDat_om *Dat_om = nullptr;

namespace {

// The columns written back; QR is written from IMAGEN_QR.
const char *const kColumnas[] = {
    "ID_DISPOSITIVO", "MODELO_VEHICULO", "OBSERVACION", "FECHA_CREACION", "FECHA_INICIO", "FECHA_FIN",
    "NUMERO_OCUPANTES", "PLACA", "COLOR", "PROCEDENCIA", "DESTINO", "COMISION", "NOMBRE_SOLICITANTE",
    "CARGO_SOLICITANTE", "USUARIO", "ESTADO", "CONDUCTOR", "TIPO_VEHICULO", "NUMERO_ORDEN", "DESCRIPCION_VEHICULO",
    "NOMBRE_RESPONSABLE", "CARGO_RESPONSABLE",
};

// Joins the column names with a prefix on each: a prefix of ":" and a separator of ", " give
// ":ID_DISPOSITIVO, :MODELO_VEHICULO, ...". Column list and value list come from the same array,
// so their positions match in the insert.
QString lista(const QString &prefijo, const QString &separador)
{
    QStringList partes;
    for (const char *c : kColumnas)
        partes << prefijo + QLatin1String(c);
    return partes.join(separador);
}

} // namespace

TDat_om::TDat_om(QObject *parent, Connection *conexion) : QObject(parent)
{
    setObjectName(QStringLiteral("Dat_om"));
    if (!conexion && Dat_conexion)
        conexion = Dat_conexion->DI_zavuzuzir;

    Q_om = new SqlQuery(conexion, QStringLiteral("Q_om"), this);
    Q_om->setSql(QStringLiteral("select CODIGO, ") + lista({}, QStringLiteral(", ")) +
                 QStringLiteral(", QR as IMAGEN_QR from om_ordenesmovilizacion where USUARIO = :usuario"));
    // CODIGO identifies the row and is left out of kColumnas, so neither the insert nor the update
    // writes it.
    Q_om->setKeyFields(QStringLiteral("CODIGO"));
    // IMAGEN_QR is no column of the table: the statements name QR themselves.
    Q_om->setSqlInsert(QStringLiteral("insert into om_ordenesmovilizacion (") + lista({}, QStringLiteral(", ")) +
                       QStringLiteral(", QR) values (") + lista(QStringLiteral(":"), QStringLiteral(", ")) +
                       QStringLiteral(", :IMAGEN_QR)"));
    QStringList asignaciones;
    // Both %1 markers take the same name, as in "PLACA = :PLACA".
    for (const char *c : kColumnas)
        asignaciones << QStringLiteral("%1 = :%1").arg(QLatin1String(c));
    Q_om->setSqlUpdate(QStringLiteral("update om_ordenesmovilizacion set ") + asignaciones.join(QStringLiteral(", ")) +
                       QStringLiteral(", QR = :IMAGEN_QR where CODIGO = :Old_CODIGO"));
    Q_om->setSqlDelete(QStringLiteral("delete from om_ordenesmovilizacion where CODIGO = :Old_CODIGO"));
    // Selects the same columns and the same IMAGEN_QR alias as the main query, so a refreshed row
    // fits the fields already defined.
    Q_om->setSqlRefresh(QStringLiteral("select CODIGO, ") + lista({}, QStringLiteral(", ")) +
                        QStringLiteral(", QR as IMAGEN_QR from om_ordenesmovilizacion where CODIGO = :CODIGO"));
    const std::pair<const char *, FieldType> tipos[] = {
        {"CODIGO", FieldType::LargeInt},       {"ID_DISPOSITIVO", FieldType::String},
        {"FECHA_CREACION", FieldType::DateTime}, {"FECHA_INICIO", FieldType::DateTime},
        {"FECHA_FIN", FieldType::DateTime},     {"NUMERO_OCUPANTES", FieldType::Integer},
        {"IMAGEN_QR", FieldType::Blob},
    };
    for (const auto &[nombre, tipo] : tipos)
        Q_om->addField(QString::fromLatin1(nombre), tipo);
    for (const char *requerido : {"ID_DISPOSITIVO", "FECHA_CREACION", "FECHA_INICIO", "FECHA_FIN", "NUMERO_OCUPANTES",
                                  "NOMBRE_SOLICITANTE", "CARGO_SOLICITANTE", "MODELO_VEHICULO"}) {
        // The text columns without an entry in tipos, such as MODELO_VEHICULO, have no field yet
        // and are created here as String; the others keep the type given above.
        Field &f = Q_om->findField(QString::fromLatin1(requerido))
                       ? Q_om->field(QString::fromLatin1(requerido))
                       : Q_om->addField(QString::fromLatin1(requerido), FieldType::String);
        f.setRequired(true);
    }
    Q_om->addCalculated(QStringLiteral("QR"), FieldType::String, 100);
    Q_om->onNewRecord = [this](DataSet &ds) { Q_omNewRecord(ds); };
    Q_om->beforePost = [this](DataSet &ds) { Q_omBeforePost(ds); };
    Q_om->onCalcFields = [this](DataSet &ds) { Q_omCalcFields(ds); };

    Q_dispositivos = new SqlQuery(conexion, QStringLiteral("Q_dispositivos"), this);
    Q_dispositivos->setSql(QStringLiteral("select CONDUCTOR, DESCRIPCION, ID, ID_MAIL, ACTIVO, ACTIVO_RENOVACION, USUARIO "
                                          "from dispositivos where USUARIO = :usuario and ACTIVO = 1 "
                                          "and ACTIVO_RENOVACION = 1"));
}

TDat_om::~TDat_om() = default;

const QImage &TDat_om::generarQR(const QString &datos)
{
    const QrCode::Matrix m = QrCode::encode(datos, 2);
    // An empty matrix stops here, before QRCodeBitmap is touched, so the previous image remains.
    // From Q_omBeforePost the exception leaves before IMAGEN_QR is set.
    if (m.isEmpty())
        throw Exception(QStringLiteral("NO SE PUDO GENERAR EL CODIGO QR"));
    QRCodeBitmap = QrCode::image(m, 5);
    return QRCodeBitmap;
}

void TDat_om::Q_omNewRecord(DataSet &ds)
{
    ds.field(QStringLiteral("ESTADO")).setValue(QStringLiteral("SOLICITADA"));
    ds.field(QStringLiteral("FECHA_CREACION")).setValue(Clock::now());
    // Without an open user query holding a row, USUARIO is left unset rather than filled from an
    // empty record.
    if (Dat_base && Dat_base->Q_usuario->active() && !Dat_base->Q_usuario->isEmpty())
        ds.field(QStringLiteral("USUARIO")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).value());
}

void TDat_om::Q_omBeforePost(DataSet &ds)
{
    // The device whose description the editor chose gives the plate and the device; with none
    // (a description no active device has any more) the stored ones stay.
    const QString descripcion = ds.field(QStringLiteral("DESCRIPCION_VEHICULO")).asString();
    if (Q_dispositivos->active() && !descripcion.isEmpty()) {
        // Asking for two fields gives a list in the order requested: the plate at 0 and the device
        // ID at 1.
        const QVariant v = Q_dispositivos->lookup(QStringLiteral("DESCRIPCION"), descripcion,
                                                  QStringLiteral("ID_MAIL;ID"));
        if (!v.isNull()) {
            const QVariantList par = v.toList();
            ds.field(QStringLiteral("PLACA")).setValue(par.value(0));
            ds.field(QStringLiteral("ID_DISPOSITIVO")).setValue(par.value(1));
        }
    }
    // This must follow the device copy, because the text includes PLACA; built earlier, the image
    // would carry the plate of the previously chosen device.
    const QString texto = ReglasOm::texto_qr(ds.field(QStringLiteral("ESTADO")).asString(),
                                             ds.field(QStringLiteral("FECHA_INICIO")).asDateTime(),
                                             ds.field(QStringLiteral("PLACA")).asString());
    ds.field(QStringLiteral("IMAGEN_QR")).setValue(ReglasOm::bmp(generarQR(texto)));
}

// Builds the text from the same three fields as Q_omBeforePost, so the QR shown for a posted order
// matches its stored image.
void TDat_om::Q_omCalcFields(DataSet &ds)
{
    ds.field(QStringLiteral("QR")).setValue(ReglasOm::texto_qr(ds.field(QStringLiteral("ESTADO")).asString(),
                                                               ds.field(QStringLiteral("FECHA_INICIO")).asDateTime(),
                                                               ds.field(QStringLiteral("PLACA")).asString()));
}
