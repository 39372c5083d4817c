/*
 * Loads and derives the OBD data of one tracker for the report windows. inicializar looks up the
 * tracker's codigo; the consultar_ methods then go through consultar, which binds that codigo and
 * a period to one query and opens it. Calculated fields turn stored values into fuel use, cost,
 * adjusted odometer and trouble-code texts. Opening Q_snatpshot or moving through it decodes the
 * current snapshot into the in-memory table VT_snatshop. The trip unit and price and the map of
 * code texts are shared state, and must be set before the query that uses them opens.
 */
#include "Da_rep_obd2.h"

#include "base/Errors.h"
#include "base/Numbers.h"
#include "dTesviCore.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "usinocastel.h"

// The report windows dereference this pointer in their constructors, so the module has to exist
// before they are built.
TDat_rep_obd2 *Dat_rep_obd2 = nullptr;

namespace {

constexpr double kLitrosPorGalon = 3.7854118;

// Items of a comma text: commas and blanks separate them, double quotes group ("" is a quote).
QStringList itemsComa(const QString &texto)
{
    // Empty places count as items: "a,,b" gives a, an empty item and b, because the unquoted scan
    // stops at once on the second comma.
    QStringList items;
    const qsizetype n = texto.size();
    qsizetype p = 0;
    auto blanco = [&](qsizetype i) { return i < n && texto.at(i).unicode() >= 1 && texto.at(i).unicode() <= ' '; };
    while (blanco(p))
        ++p;
    while (p < n) {
        QString item;
        if (texto.at(p) == QLatin1Char('"')) {
            ++p;
            // Commas and blanks inside the quotes belong to the item. If the closing quote is
            // missing, the item runs to the end of the text.
            while (p < n) {
                if (texto.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && texto.at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += texto.at(p++);
            }
        } else {
            const qsizetype inicio = p;
            while (p < n && texto.at(p).unicode() > ' ' && texto.at(p) != QLatin1Char(','))
                ++p;
            item = texto.mid(inicio, p - inicio);
        }
        items << item;
        while (blanco(p))
            ++p;
        if (p < n && texto.at(p) == QLatin1Char(',')) {
            // A comma as the very last character adds one more empty item, so "a," gives two
            // items. "a, " gives one, because the blank after the comma keeps p + 1 from being n.
            if (p + 1 == n)
                items << QString();
            do
                ++p;
            while (blanco(p));
        }
    }
    return items;
}

Tsinocastel &decodificador()
{
    // The fallback decoder is built on the first call and kept; it is used as long as the global
    // sinocastel is null.
    static Tsinocastel propio;
    return sinocastel ? *sinocastel : propio;
}

} // namespace

TDat_rep_obd2::TDat_rep_obd2(Connection *conexion, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Dat_rep_obd2"));

    Q_cod_obd2 = new SqlQuery(conexion, QStringLiteral("Q_cod_obd2"), this);
    Q_cod_obd2->setSql(QStringLiteral("select codigo from obd2 where id = :id"));

    Q_obd2 = new SqlQuery(conexion, QStringLiteral("Q_obd2"), this);
    Q_obd2->setSql(QStringLiteral("select codigo, id, fecha, km_ajuste, rpm, odometro, consumo, temperatura, odometro2, "
                                  "porc_ajuste from obd2 where id = :id"));
    Q_obd2->addCalculated(QStringLiteral("ODO"), FieldType::Float);
    Q_obd2->onCalcFields = [this](DataSet &ds) { Q_obd2CalcFields(ds); };
    // Only the two adjustment columns are ever written.
    Q_obd2->setSqlUpdate(QStringLiteral("update obd2 set km_ajuste = :km_ajuste, porc_ajuste = :porc_ajuste "
                                        "where codigo = :Old_codigo"));

    Q_recorrido_obd2 = new SqlQuery(conexion, QStringLiteral("Q_recorrido_obd2"), this);
    // The period is tested on fecha, not fecha_acc, so a trip that started before fec_ini but has
    // its fecha inside the range is included. Rows whose odo2 is zero or null are left out.
    Q_recorrido_obd2->setSql(QStringLiteral("select codigo, obd2, fecha_acc, fecha, odo1, odo2, fuel1, fuel2 "
                                            "from obd2_recorridos where obd2 = :obd2 "
                                            "and fecha between :fec_ini and :fec_fin and odo2 <> 0"));
    Q_recorrido_obd2->addCalculated(QStringLiteral("rendimiento"), FieldType::Float);
    Q_recorrido_obd2->addCalculated(QStringLiteral("consumo"), FieldType::Float);
    Q_recorrido_obd2->addCalculated(QStringLiteral("costo"), FieldType::Float);
    Q_recorrido_obd2->onCalcFields = [this](DataSet &ds) { Q_recorrido_obd2CalcFields(ds); };

    Q_snatpshot = new SqlQuery(conexion, QStringLiteral("Q_snatpshot"), this);
    Q_snatpshot->setSql(QStringLiteral("select codigo, obd2, fecha, snatshop from obd2_snatshop where obd2 = :obd2 "
                                       "and fecha between :fec_ini and :fec_fin"));
    // Both events decode: afterOpen shows the first snapshot before the user has moved, and
    // afterScroll replaces the values on later moves.
    Q_snatpshot->afterOpen = [this](DataSet &) { decodificar_snatshop(); };
    Q_snatpshot->afterScroll = [this](DataSet &) { decodificar_snatshop(); };

    Q_pids_obd2 = new SqlQuery(conexion, QStringLiteral("Q_pids_obd2"), this);
    Q_pids_obd2->setSql(QStringLiteral("select codigo, obd2, fecha, rpm, odometro, consumo, temperatura from obd2_PIDs "
                                       "where obd2 = :obd2 and fecha between :fec_ini and :fec_fin"));

    Q_obd2_dtcs = new SqlQuery(conexion, QStringLiteral("Q_obd2_dtcs"), this);
    Q_obd2_dtcs->setSql(QStringLiteral("select codigo, obd2, fecha, dtcs from obd2_dtcs where obd2 = :obd2 "
                                       "and fecha between :fec_ini and :fec_fin"));
    Q_obd2_dtcs->addCalculated(QStringLiteral("ndtcs"), FieldType::String, 2000);
    Q_obd2_dtcs->onCalcFields = [this](DataSet &ds) { Q_obd2_dtcsCalcFields(ds); };

    Q_dtcs = new SqlQuery(conexion, QStringLiteral("Q_dtcs"), this);
    Q_dtcs->setSql(QStringLiteral("select CODIGO, DESCRIPCION from dtcs"));
    Q_dtcs->afterOpen = [this](DataSet &ds) { Q_dtcsAfterOpen(ds); };

    Q_obdtotemtek = new SqlQuery(conexion, QStringLiteral("Q_obdtotemtek"), this);
    // Unlike the other period queries, this one filters by the tracker's own ID and not by
    // obd2.codigo. It is therefore not run through consultar; its window binds and opens it.
    Q_obdtotemtek->setSql(QStringLiteral("select CODIGO, ID, FECHA, LAT, LON, ODOMETRO, FUEL_TOTAL, FUEL_HORA, VBAT, RPM, "
                                         "VEL, AIF, IAP, C_TEMP, I_TEMP, ENGINELOAD, TP, FUEL_TANK from obd_totemtek "
                                         "where ID = :id and FECHA between :fec_ini and :fec_fin"));

    VT_snatshop = new MemTable(QStringLiteral("VT_snatshop"), this);
    VT_snatshop->addField(QStringLiteral("PID"), FieldType::String, 20);
    VT_snatshop->addField(QStringLiteral("DESCRIPCION"), FieldType::String, 100);
    VT_snatshop->addField(QStringLiteral("VALOR"), FieldType::String, 100);
    // The table is opened once here and afterwards just emptied, so a grid can stay attached to
    // it.
    VT_snatshop->open();
}

TDat_rep_obd2::~TDat_rep_obd2() = default;

bool TDat_rep_obd2::inicializar(const QString &id)
{
    // Results of the previous tracker are dropped first, since their period queries were bound to
    // its codigo.
    VT_snatshop->emptyTable();
    Q_pids_obd2->close();
    Q_snatpshot->close();
    Q_recorrido_obd2->close();
    Q_obd2_dtcs->close();
    Q_cod_obd2->close();
    Q_cod_obd2->param(QStringLiteral("id")).setValue(id);
    Q_cod_obd2->open();
    if (Q_cod_obd2->isEmpty())
        return false;
    Q_obd2->close();
    Q_obd2->param(QStringLiteral("id")).setValue(id);
    Q_obd2->open();
    return true;
}

void TDat_rep_obd2::consultar(SqlQuery *q, const QDateTime &fec_ini, const QDateTime &fec_fin)
{
    q->close();
    // The key is obd2.codigo, not the id given to inicializar. Without a tracker row a null is
    // bound; in SQL a comparison with null is not true, so the query opens empty instead of
    // showing another tracker's rows.
    q->param(QStringLiteral("obd2")).setValue(Q_cod_obd2->active() && !Q_cod_obd2->isEmpty()
                                                  ? Q_cod_obd2->field(QStringLiteral("codigo")).value()
                                                  : QVariant());
    q->param(QStringLiteral("fec_ini")).setValue(fec_ini);
    q->param(QStringLiteral("fec_fin")).setValue(fec_fin);
    q->open();
}

void TDat_rep_obd2::consultar_recorrido(const QDateTime &fec_ini, const QDateTime &fec_fin, int u, double pv)
{
    // Both values are stored before the query opens, because Q_recorrido_obd2CalcFields reads them
    // for its rows. Setting them on an open query would leave rows already calculated as they
    // were.
    unidad = u;
    pvp = pv;
    consultar(Q_recorrido_obd2, fec_ini, fec_fin);
}

void TDat_rep_obd2::consultar_snatshops(const QDateTime &fec_ini, const QDateTime &fec_fin)
{
    consultar(Q_snatpshot, fec_ini, fec_fin);
}

void TDat_rep_obd2::consultar_PIDs(const QDateTime &fec_ini, const QDateTime &fec_fin)
{
    consultar(Q_pids_obd2, fec_ini, fec_fin);
}

void TDat_rep_obd2::consultar_DTCs(const QDateTime &fec_ini, const QDateTime &fec_fin)
{
    // The code texts must be in m_textos_dtcs before the rows of Q_obd2_dtcs are calculated.
    // Q_dtcs stays open afterwards, so later calls reuse the map.
    if (!Q_dtcs->active())
        Q_dtcs->open();
    consultar(Q_obd2_dtcs, fec_ini, fec_fin);
}

void TDat_rep_obd2::finalizar()
{
    // Q_cod_obd2 stays open, so the module remains bound to its tracker and the period queries can
    // be run again.
    Q_pids_obd2->close();
    Q_recorrido_obd2->close();
    Q_snatpshot->close();
    Q_obd2_dtcs->close();
    VT_snatshop->emptyTable();
}

void TDat_rep_obd2::Q_obd2CalcFields(DataSet &ds)
{
    const double km_ajuste = ds.field(QStringLiteral("km_ajuste")).asFloat();
    const double odometro2 = ds.field(QStringLiteral("odometro2")).asFloat();
    const double porc_ajuste = ds.field(QStringLiteral("porc_ajuste")).asFloat();
    // The percentage is taken off odometro2 alone, and km_ajuste is added whole. With km_ajuste
    // 150, odometro2 2000 and porc_ajuste 5 this gives 150 + 2000 - 100 = 2050.
    ds.field(QStringLiteral("ODO")).setValue(Numbers::roundTo(km_ajuste + odometro2 - porc_ajuste * odometro2 / 100, 3));
}

void TDat_rep_obd2::Q_recorrido_obd2CalcFields(DataSet &ds)
{
    const double fuel2 = ds.field(QStringLiteral("fuel2")).asFloat();
    const double odo2 = ds.field(QStringLiteral("odo2")).asFloat();
    // The rounded gallons feed both yield and cost, so those agree with the consumption shown. For
    // 3 litres this is 0.79 gallons.
    const double consumo = unidad == 0 ? fuel2 : Numbers::roundTo(fuel2 / kLitrosPorGalon, 2);
    ds.field(QStringLiteral("consumo")).setValue(consumo);
    // odo2 is in metres, hence the division by 1000. 45000 m on 3 litres gives 15 km per litre; on
    // 0.79 gallons it gives 56.96 km per gallon. No consumption gives 0 and avoids a division by
    // zero.
    ds.field(QStringLiteral("rendimiento")).setValue(consumo > 0 ? Numbers::roundTo(odo2 / 1000 / consumo, 2) : 0.0);
    ds.field(QStringLiteral("costo")).setValue(Numbers::roundTo(consumo * pvp, 2));
}

void TDat_rep_obd2::Q_dtcsAfterOpen(DataSet &ds)
{
    m_textos_dtcs.clear();
    Field &codigo = ds.field(QStringLiteral("CODIGO"));
    Field &descripcion = ds.field(QStringLiteral("DESCRIPCION"));
    // Should a CODIGO occur twice, the later row replaces the earlier one, as QHash::insert does.
    for (ds.first(); !ds.eof(); ds.next())
        m_textos_dtcs.insert(codigo.asString(), descripcion.asString());
    ds.first();
}

void TDat_rep_obd2::Q_obd2_dtcsCalcFields(DataSet &ds)
{
    QString texto;
    for (const QString &c : itemsComa(ds.field(QStringLiteral("dtcs")).asString())) {
        const QString t = QLatin1Char('P') + c;
        // Stored codes lack their leading P. "0301,1456" becomes P0301, which is looked up, and
        // P1456, which gets the fixed manufacturer text without a lookup. The size test covers an
        // empty item, which leaves just "P".
        if (t.size() > 1 && t.at(1) == QLatin1Char('1')) {
            texto += t + QStringLiteral(" CODIGO RESERVADO POR FABRICANTE\r\n");
            continue;
        }
        const auto it = m_textos_dtcs.constFind(t);
        // A code without an entry in the map adds no line to the text.
        if (it != m_textos_dtcs.constEnd())
            texto += t + QLatin1Char(' ') + *it + QStringLiteral("\r\n");
    }
    // 2000 is the size ndtcs was declared with in the constructor; longer text is cut.
    ds.field(QStringLiteral("ndtcs")).setValue(texto.left(2000));
}

void TDat_rep_obd2::decodificar_snatshop()
{
    try {
        VT_snatshop->emptyTable();
        if (!Q_snatpshot->active() || Q_snatpshot->isEmpty())
            return;
        // The stored bytes as they are, no character-set conversion.
        const QByteArray bytes = Q_snatpshot->field(QStringLiteral("snatshop")).asBytes();
        QStringList lineas;
        // The decoder takes the bytes as uppercase hex text, two digits per byte, so 0A FF is
        // passed as "0AFF".
        decodificador().datos_PIDS(QString::fromLatin1(bytes.toHex().toUpper()), lineas, true);
        VT_snatshop->disableControls();
        try {
            for (const QString &linea : lineas) {
                const qsizetype blanco = linea.indexOf(QLatin1Char(' '));
                const qsizetype dos_puntos = linea.indexOf(QLatin1Char(':'));
                // For a line "0C RPM: 850" the blank is at 2 and the colon at 6: pid is "0C",
                // descripcion "RPM" and valor " 850" with its leading blank. Without a colon the
                // whole line becomes the value, and the first word still fills pid.
                const QString pid = blanco < 0 ? linea : linea.left(blanco);
                QString descripcion, valor;
                if (dos_puntos < 0) {
                    valor = linea;
                } else {
                    if (blanco >= 0 && dos_puntos > blanco)
                        descripcion = linea.mid(blanco + 1, dos_puntos - blanco - 1);
                    valor = linea.mid(dos_puntos + 1);
                }
                // The cuts match the field sizes 20, 100 and 100 given in the constructor.
                VT_snatshop->appendRecord({pid.left(20), descripcion.left(100), valor.left(100)});
            }
        } catch (...) {
            // Controls are switched back on before the exception goes on to the outer handler, so
            // each disableControls keeps its matching enableControls.
            VT_snatshop->enableControls();
            throw;
        }
        VT_snatshop->enableControls();
    } catch (const std::exception &e) {
        // This runs inside dataset events, so a decoding error is logged and goes no further;
        // opening or scrolling the snapshots carries on.
        if (TesviCore)
            TesviCore->registrar_error_debug(QStringLiteral("Q_snatpshotAfterScroll"), e);
    }
}
