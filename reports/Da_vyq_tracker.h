#pragma once
// The remote clock-ins of the phone app and their planned visits, kept in the database
// `dazeziziza` (its own compressed TLS connection, opened for each operation and closed after
// it), and the app's clock-in interval of the device row in the main database.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

class Connection;
class SqlQuery;

class TDat_vyq_tracker : public QObject {
    Q_OBJECT
public:
    // Reads the settings dazeziziza/host, port (2895), name ("dazeziziza"), user, password, ca.
    // `principal`: the main connection (Dat_conexion's by default).
    explicit TDat_vyq_tracker(QObject *parent = nullptr, Connection *principal = nullptr);
    ~TDat_vyq_tracker() override;

    Connection *DB_DazezIziza = nullptr;
    // Clock-ins of one phone in a range (C_FECHA, C_HORA: the date and time of FECHA).
    SqlQuery *Q_vyq_tracker = nullptr;
    // Planned visits of one phone on one day, in HORA1 order, with the point's DPUNTO, PLAT and
    // PLON looked up in Dat_base->Q_p_interes.
    SqlQuery *Q_rutas = nullptr;
    // The planned-visit report over a range of days (read-only).
    SqlQuery *Q_rep_rutas = nullptr;
    // The device row's INTERVALO (main database); posting it saves the interval.
    SqlQuery *Q_intervalo = nullptr;

    // The phone shown and the last interval saved (0: none).
    QString id;
    int intervalo = 0;
    // The day whose visits Q_rutas holds (new visits take it).
    QDate fecha;

    // Opens the clock-ins of `id` between the two moments; true when there are rows.
    bool consultar(const QString &id, const QDateTime &desde, const QDateTime &hasta);
    // Opens the planned visits of `id` on `dia`.
    void abrir_rutas(const QString &id, const QDate &dia);
    // Opens the device row of the interval.
    void abrir_intervalo(const QString &id, qint64 usuario);
    // Opens the visit report of `id` between two days.
    void consultar_reporte(const QString &id, const QDate &desde, const QDate &hasta);

private:
    void Q_vyq_trackerCalcFields();
    void Q_rutasNewRecord();
    void Q_rutasBeforePost();
    void Q_intervaloAfterPost();
};

extern TDat_vyq_tracker *Dat_vyq_tracker;
