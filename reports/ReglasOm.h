#pragma once
// Rules of the mobilization orders without widgets: the QR text of an order, the stored picture
// of its code and the one-page order form.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

class FormPrinter;
struct PageSetup;

namespace ReglasOm {

// The order's states and vehicle types, in the order the editor offers them.
QStringList estados();
QStringList tipos_vehiculo();

// "ESTADO;FECHA_INICIO;PLACA", the start as "dd/mm/yyyy hh:nn:ss" (the date alone at exactly
// midnight), cut to 100 characters.
QString texto_qr(const QString &estado, const QDateTime &fecha_inicio, const QString &placa);

// The picture as the BMP bytes the table keeps.
QByteArray bmp(const QImage &imagen);

// The values the order form prints.
struct Orden {
    QString modelo, placa, conductor, color, tipo_vehiculo, ocupantes;
    QString fecha_salida, fecha_llegada, procedencia, destino, comision;
    QString estado, nombre_responsable, nombre_solicitante;
    QImage qr;
};

// Letter, portrait, 10 mm margins, no bands or page numbers.
PageSetup pagina();
// The one-page form of an order.
void formulario(FormPrinter &form, const Orden &orden);

} // namespace ReglasOm
