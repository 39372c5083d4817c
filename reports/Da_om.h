#pragma once
// The signed-in user's mobilization orders and the QR code of each order.
#include <QImage>
#include <QObject>
#include <QString>

class Connection;
class DataSet;
class SqlQuery;

class TDat_om : public QObject {
    Q_OBJECT
public:
    // Without a connection, Dat_conexion's main one.
    explicit TDat_om(QObject *parent = nullptr, Connection *conexion = nullptr);
    ~TDat_om() override;

    // Draws the code of `datos` (5 pixels a module, a quiet zone of 2) into QRCodeBitmap and
    // returns it; the next call changes it. Throws when the text cannot be encoded.
    const QImage &generarQR(const QString &datos);

    // The orders of :usuario; the stored code is read into IMAGEN_QR, QR is the code's text.
    SqlQuery *Q_om = nullptr;
    // The user's active devices (:usuario).
    SqlQuery *Q_dispositivos = nullptr;
    QImage QRCodeBitmap;

private:
    void Q_omNewRecord(DataSet &ds);
    void Q_omBeforePost(DataSet &ds);
    void Q_omCalcFields(DataSet &ds);
};

extern TDat_om *Dat_om;
