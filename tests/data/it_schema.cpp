// The service database scripts on the sandbox MariaDB: db/schema.sql creates every table with its
// case and the indexes of the main reads, db/demo.sql loads (twice) into fresh databases, the
// documented demo log-ins work, and the report reads run under ONLY_FULL_GROUP_BY.
// Each test works on databases of its own (zrz_test_schema_*), loaded as root through the socket
// with the scripts' database names replaced, and reads them over TLS as the client's account.
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Climbs two levels from the folder of this source file, so moving the file to another depth
// breaks every script path. A relative __FILE__ is resolved against the working directory.
QString repoFile(const QString &relative)
{
    QDir root = QFileInfo(QStringLiteral(__FILE__)).absoluteDir(); // tests/data
    root.cdUp();
    root.cdUp();
    return root.filePath(relative);
}

// The database names of one test. Loading, reading and dropping must all use the same set, which
// is why the fixture keeps it as a member.
struct Names {
    QString main, marc, den; // derozezed, dazeziziza, denuncias
};

// The process id separates test programs running at the same time and the counter separates the
// tests inside one program. The first call in process 4321 gives zrz_test_schema_4321_1_main and
// its two siblings.
Names freshNames()
{
    static int serial = 0;
    const QString base = QStringLiteral("zrz_test_schema_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++serial);
    return {base + QStringLiteral("_main"), base + QStringLiteral("_marc"), base + QStringLiteral("_den")};
}

// The script with its three databases renamed in its CREATE DATABASE and USE lines.
QByteArray renamed(const QString &file, const Names &n)
{
    QFile f(file);
    // An unreadable script comes back as empty bytes, which load() turns into an error text.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // MultilineOption lets ^ match at the start of each line, and \b keeps a longer name that
    // merely begins with one of the three from matching. The match is case-sensitive, and names in
    // other places, such as a qualified table name, stay as written. The scripts must therefore
    // keep these two statement forms at the start of a line.
    const QRegularExpression line(
        QStringLiteral("^(CREATE DATABASE IF NOT EXISTS|USE) (derozezed|dazeziziza|denuncias)\\b"),
        QRegularExpression::MultilineOption);
    QString out;
    qsizetype last = 0;
    // Copies the text between matches unchanged and rebuilds only the matched part. For "USE
    // derozezed;" the keyword is captured, the new main name follows it, and last then points at
    // the semicolon, where the next copy starts.
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString db = m.captured(2);
        out += text.mid(last, m.capturedStart() - last);
        out += m.captured(1) + QLatin1Char(' ')
               + (db == QLatin1String("derozezed") ? n.main : db == QLatin1String("dazeziziza") ? n.marc : n.den);
        last = m.capturedEnd();
    }
    // The text after the last match still has to be copied; without this step every statement that
    // follows the final USE line would be lost.
    out += text.mid(last);
    return out.toUtf8();
}

// Runs SQL as root through the server's socket; the client's error text, empty when it worked.
QString runAsRoot(const QByteArray &sql)
{
    // The client may be installed under either name, so the second is tried only when the first is
    // not on the path.
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    if (client.isEmpty())
        return QStringLiteral("no mariadb client found");
    QProcess p;
    // The client accepts --no-defaults only as its first option. It keeps option files on the
    // machine from changing the account, the socket or the behaviour of the run.
    p.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                     QStringLiteral("--socket=") + TestEnv::value(QStringLiteral("DB_ROOT_SOCKET"))});
    if (!p.waitForStarted(5000))
        return QStringLiteral("cannot start ") + client;
    // The SQL goes in through standard input. Closing the channel gives the client its end of
    // file; without it the client would keep waiting for more input until the timeout below.
    p.write(sql);
    p.closeWriteChannel();
    // Two minutes cover a whole script. On a timeout the QProcess destructor kills the client that
    // is still running.
    if (!p.waitForFinished(120000))
        return QStringLiteral("client timed out");
    // The exit status is tested as well as the code because the code means nothing after a crash.
    // In batch mode the client stops at the first failing statement and exits with a non-zero
    // code, so a partly loaded script is reported too.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (exit %1)").arg(p.exitCode());
    return {};
}

// Renames the script's databases and runs the result as root. It follows the convention of
// runAsRoot(): an empty text means success, anything else is the reason for the failure.
QString load(const QString &script, const Names &n)
{
    const QByteArray sql = renamed(repoFile(script), n);
    // Covers a file that cannot be opened and one that is empty. Passing empty input on would make
    // the client succeed without having done anything.
    if (sql.isEmpty())
        return QStringLiteral("cannot read ") + repoFile(script);
    return runAsRoot(sql);
}

// IF EXISTS lets this run after a load that stopped halfway, when some of the databases were never
// created. The error text is dropped, so a failed cleanup does not fail the test.
void dropAll(const Names &n)
{
    runAsRoot(QStringLiteral("DROP DATABASE IF EXISTS %1; DROP DATABASE IF EXISTS %2; DROP DATABASE IF EXISTS %3;")
                  .arg(n.main, n.marc, n.den)
                  .toUtf8());
}

// One TLS connection as the client's account, closed and removed with the object.
class Connection {
public:
    // Qt keeps connections in a registry by name, and adding a name again replaces the earlier
    // connection. The counter gives each object a name of its own. The database must already
    // exist, so tests load the scripts before they build a Connection.
    explicit Connection(const QString &database)
        : name_(QStringLiteral("it_schema_%1").arg(++serial_))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
        db.setHostName(TestEnv::value(QStringLiteral("DB_HOST")));
        db.setPort(TestEnv::port(QStringLiteral("DB_PORT")));
        db.setUserName(TestEnv::value(QStringLiteral("DB_USER")));
        db.setPassword(TestEnv::value(QStringLiteral("DB_PASSWORD")));
        db.setDatabaseName(database);
        // The CA file is what the server's certificate is checked against, and the timeout makes
        // an unreachable server fail after five seconds instead of stalling the test run.
        db.setConnectOptions(QStringLiteral("SSL_CA=%1;MYSQL_OPT_CONNECT_TIMEOUT=5")
                                 .arg(TestEnv::value(QStringLiteral("DB_CA"))));
        // A failed open is kept as text and not thrown, so each test asserts isOpen() first and
        // prints error() as the reason.
        if (!db.open())
            error_ = db.lastError().text();
    }
    ~Connection()
    {
        {
            // The inner block destroys this handle before removeDatabase() runs; Qt warns that the
            // connection is still in use when a handle is alive at that point. The false argument
            // looks the connection up without opening it again.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    // A copy would share the registered name, and the first of the two to be destroyed would
    // remove the connection from under the other.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Reflects the outcome of the constructor only; a link that drops later shows up as a failed
    // run().
    bool isOpen() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // Outcome of one statement. A statement that works but finds nothing has ok set and no rows,
    // so callers test both. at() accepts a row or field that does not exist and returns an invalid
    // QVariant, which converts to an empty text or to 0.
    struct Result {
        bool ok = false;
        QString error;
        QList<QSqlRecord> rows;
        QVariant at(int row, const QString &field) const { return rows.value(row).value(field); }
    };

    // A statement with positional parameters, all of its rows fetched.
    Result run(const QString &sql, const QVariantList &binds = {}) const
    {
        Result r;
        QSqlQuery query(QSqlDatabase::database(name_, false));
        // A syntax error or an unknown table may already surface here or only in exec(), so both
        // steps report through the same field.
        if (!query.prepare(sql)) {
            r.error = query.lastError().text();
            return r;
        }
        // The values are bound in list order, so the list must follow the order of the question
        // marks in the SQL.
        for (const QVariant &v : binds)
            query.addBindValue(v);
        if (!query.exec()) {
            r.error = query.lastError().text();
            return r;
        }
        // Each record is copied out of the query, so the rows stay usable after the query object
        // is gone and further statements can run while a caller walks through them.
        while (query.next())
            r.rows.append(query.record());
        r.ok = true;
        return r;
    }

    // First column of the first row as a number. A failed statement gives -1 and not 0, so the
    // many checks that expect zero offending rows cannot pass because of a broken query.
    qlonglong count(const QString &sql, const QVariantList &binds = {}) const
    {
        const Result r = run(sql, binds);
        return r.ok && !r.rows.isEmpty() ? r.rows.first().value(0).toLongLong() : -1;
    }

private:
    static inline int serial_ = 0;
    QString name_;
    QString error_;
};

// Points of an encoded polyline text (precision 1e5).
QList<QPair<double, double>> decodePolyline(const QByteArray &text)
{
    QList<QPair<double, double>> points;
    qsizetype i = 0;
    // The text stores differences between neighbouring points, so both totals live outside the
    // lambda and carry over from one point to the next.
    long lat = 0, lon = 0;
    // Reads one number from position i and adds it to the given total. It returns false when the
    // text ends in the middle of a number.
    auto next = [&](long &acc) {
        long result = 0;
        int shift = 0;
        int b = 0;
        do {
            if (i >= text.size())
                return false;
            // Each character carries five bits above an offset of 63, lowest group first, and the
            // 0x20 bit says that another group follows. In "_@" the first character gives 32,
            // which is no bits plus the continuation flag, and the second gives 1, shifted by 5 to
            // 32. Halving that leaves a difference of 16.
            b = static_cast<unsigned char>(text[i++]) - 63;
            result |= static_cast<long>(b & 0x1F) << shift;
            shift += 5;
        } while (b >= 0x20);
        // The lowest bit holds the sign. 'A' decodes to 2, which is even and gives +1; '@' decodes
        // to 1, which is odd and gives ~0, that is -1.
        acc += (result & 1) ? ~(result >> 1) : (result >> 1);
        return true;
    };
    // Latitude comes before longitude. A text that breaks off inside a pair gives an empty list,
    // not the points read so far, so the size checks of the fence test catch damaged text.
    while (i < text.size()) {
        if (!next(lat) || !next(lon))
            return {};
        points.append({lat / 1e5, lon / 1e5});
    }
    return points;
}

// The spelling counts, capitals included, because the schema test compares these names byte by
// byte; a table renamed only in case must be changed here too.
const char *const kMainTables[] = {
    "usuarios", "distribuidores", "usuarios_kml", "usuarios_celulares", "usuarios_mail", "dispositivos",
    "tipos_dispositivos", "tipos_plan", "grupos", "dispositivo_foto", "datosVehiculo", "datos_conductor",
    "detalle_tecnico", "p_interes", "cercas", "dispositivo_cerca", "geocercas", "comandos_gprs",
    "historial_mensajes", "candados_registro", "candados_puertos", "candados_clientes", "candados_vehiculos",
    "candados_conductores", "candados_reg_veh", "candados_reg_con", "mantenimientos", "mantenimiento_eventos",
    "documentos_dispositivo", "documentos_conductor", "documento_mantenimiento", "tipos_documento",
    "actividad_aisgnada_vehiculo", "dispositivo_sms", "reglas_notificaciones", "alertas_sms",
    "om_ordenesmovilizacion", "conexiones", "bitacora_usuarios", "historial", "alertas", "resp_dispositivos",
    "kilometraje", "jornadas", "rfid", "registro_rfid", "consumo_combustible", "fotos", "obd2", "obd2_dtcs",
    "obd2_PIDs", "obd2_recorridos", "obd2_snatshop", "obd_totemtek", "dtcs",
};

// Databases loaded from the scripts for one test, dropped afterwards.
class Scripts : public ::testing::Test {
protected:
    // Prepares names only and loads nothing, so that each test decides which scripts it runs and
    // how often.
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL"))) << "Qt's QMYSQL driver is missing";
        names_ = freshNames();
        // Set before any script runs, so that a load that fails halfway is still cleaned up. It
        // stays false when one of the checks above leaves SetUp early, as there are no names to
        // drop then.
        loaded_ = true;
    }
    // GoogleTest calls this after a failed or skipped SetUp as well, hence the flag.
    void TearDown() override
    {
        if (loaded_)
            dropAll(names_);
    }
    Names names_;
    bool loaded_ = false;
};

} // namespace

// This is a macro because ASSERT_TRUE returns from the function it stands in; inside a helper it
// would leave only the helper and the test would go on without its tables. It needs names_ in
// scope, a function returning void and a string literal as its argument. The do-while makes it a
// single statement.
#define ASSERT_LOADS(script)                                                                       \
    do {                                                                                           \
        const QString failure = load(QStringLiteral(script), names_);                              \
        ASSERT_TRUE(failure.isEmpty()) << script << ": " << qPrintable(failure);                   \
    } while (0)

// Loads the schema twice, then looks up each table under its exact spelling in the three databases
// and checks that key columns are numbered by the server.
TEST_F(Scripts, SchemaCreatesEveryTableWithItsCaseAndRunsAgain)
{
    ASSERT_LOADS("db/schema.sql");
    // Running over existing tables must succeed, so the script may not contain a plain CREATE that
    // fails on the second pass.
    ASSERT_LOADS("db/schema.sql"); // a second time

    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    // The server reports an empty cipher for an unencrypted session, so a connection that opened
    // is not enough to prove TLS.
    const auto tls = c.run(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    ASSERT_TRUE(tls.ok) << qPrintable(tls.error);
    EXPECT_FALSE(tls.at(0, QStringLiteral("Value")).toString().isEmpty()) << "the connection is not encrypted";

    // BINARY compares the table name byte by byte; under a case-insensitive collation
    // datosvehiculo would count as datosVehiculo. The result is 1 when found, 0 when missing and
    // -1 when the lookup itself failed.
    const auto have = [&](const QString &db, const QString &table) {
        return c.count(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                      "WHERE table_schema = ? AND BINARY table_name = ?"),
                       {db, table});
    };
    for (const char *t : kMainTables)
        EXPECT_EQ(have(names_.main, QString::fromLatin1(t)), 1) << t;
    EXPECT_EQ(have(names_.marc, QStringLiteral("vyq_tracker")), 1);
    EXPECT_EQ(have(names_.marc, QStringLiteral("vyq_tracker_rutas")), 1);
    EXPECT_EQ(have(names_.den, QStringLiteral("denuncias_Ciudadania")), 1);

    // Names are case-sensitive on the server, as on the service's Linux servers.
    EXPECT_TRUE(c.run(QStringLiteral("SELECT COUNT(*) FROM datosVehiculo")).ok);
    // These two must fail: they differ from existing tables in case alone, so a server that folds
    // table names would accept them.
    EXPECT_FALSE(c.run(QStringLiteral("SELECT COUNT(*) FROM datosvehiculo")).ok);
    EXPECT_FALSE(c.run(QStringLiteral("SELECT COUNT(*) FROM obd2_pids")).ok);

    // Keys assigned by the database.
    for (const char *t : {"historial", "alertas", "dispositivos", "usuarios", "mantenimientos", "cercas", "grupos"}) {
        // LOWER() accepts the column as codigo or CODIGO, since the tables may spell it either
        // way; only the auto_increment attribute matters here.
        EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? "
                                         "AND table_name = ? AND LOWER(column_name) = 'codigo' "
                                         "AND extra LIKE '%auto_increment%'"),
                          {names_.main, QString::fromLatin1(t)}),
                  1)
            << t;
    }
}

// Rebuilds the column list of every index from the catalogue and looks for one that begins with
// the columns a read filters or sorts by.
TEST_F(Scripts, SchemaHasTheIndexesOfTheMainReads)
{
    ASSERT_LOADS("db/schema.sql");
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());

    struct Case { const char *table; const char *columns; };
    const Case cases[] = {
        {"historial", "ID_DISPOSITIVO,FECHA"},
        {"alertas", "ID_DISPOSITIVO,FECHA"},
        {"kilometraje", "ID,FECHA"},
        {"dispositivos", "USUARIO,ACTIVO,ACTIVO_RENOVACION"},
        {"dispositivos", "ID,COPIA"},
        {"conexiones", "C_USUARIO,FECHA"},
        {"mantenimientos", "usuario,distribuidor,realizado"},
    };
    for (const auto &k : cases) {
        // seq_in_index puts the columns in index order, so the joined text can be compared as a
        // whole.
        const auto r = c.run(QStringLiteral("SELECT index_name, GROUP_CONCAT(column_name ORDER BY seq_in_index) AS cols "
                                            "FROM information_schema.statistics WHERE table_schema = ? AND table_name = ? "
                                            "GROUP BY index_name"),
                             {names_.main, QString::fromLatin1(k.table)});
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        // A prefix is enough because an index also serves reads on its leading columns:
        // ID_DISPOSITIVO,FECHA,TIPO would satisfy the first case, while FECHA,ID_DISPOSITIVO would
        // not. The comparison is case-sensitive, so the cases must spell the columns as the schema
        // does.
        bool found = false;
        for (const QSqlRecord &row : r.rows)
            found = found || row.value(QStringLiteral("cols")).toString().startsWith(QLatin1String(k.columns));
        EXPECT_TRUE(found) << k.table << " has no index on " << k.columns;
    }
}

// Counts the demo rows after one load and again after a second; the first pass proves that each
// table is filled, the second that reloading does not pile up rows.
TEST_F(Scripts, DemoLoadsIntoFreshDatabasesAndAgain)
{
    ASSERT_LOADS("db/schema.sql");
    ASSERT_LOADS("db/demo.sql");

    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    // One row with one count per column. The short aliases matter, because the comparison below
    // picks its tolerance by them, and %1 and %2 stand for the two side databases, in that order.
    const QString counts = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM historial) AS h, (SELECT COUNT(*) FROM alertas) AS a, "
        "(SELECT COUNT(*) FROM dispositivos) AS d, (SELECT COUNT(*) FROM kilometraje) AS k, "
        "(SELECT COUNT(*) FROM p_interes) AS p, (SELECT COUNT(*) FROM cercas) AS c, "
        "(SELECT COUNT(*) FROM mantenimientos) AS m, (SELECT COUNT(*) FROM documentos_dispositivo) AS dd, "
        "(SELECT COUNT(*) FROM %1.vyq_tracker) AS v, (SELECT COUNT(*) FROM %2.denuncias_Ciudadania) AS dc");
    const auto first = c.run(counts.arg(names_.marc, names_.den));
    ASSERT_TRUE(first.ok) << qPrintable(first.error);
    // An empty table would make the later comparison of 0 with 0 meaningless, so each count has to
    // be positive first.
    for (int i = 0; i < first.rows.first().count(); ++i)
        EXPECT_GT(first.rows.first().value(i).toLongLong(), 0) << first.rows.first().fieldName(i).toStdString();

    // Loading again replaces the demo rows instead of adding to them.
    ASSERT_LOADS("db/demo.sql");
    const auto second = c.run(counts.arg(names_.marc, names_.den));
    ASSERT_TRUE(second.ok) << qPrintable(second.error);
    for (int i = 0; i < first.rows.first().count(); ++i) {
        // With 5000 positions in the first load, the second may differ by up to 60 either way;
        // tables outside the three named below must match exactly.
        const QString f = first.rows.first().fieldName(i);
        // Positions of today stop at the moment of loading, so they may grow a little.
        if (f == QLatin1String("h") || f == QLatin1String("a") || f == QLatin1String("v"))
            EXPECT_NEAR(second.rows.first().value(i).toDouble(), first.rows.first().value(i).toDouble(), 60) << f.toStdString();
        else
            EXPECT_EQ(second.rows.first().value(i).toLongLong(), first.rows.first().value(i).toLongLong())
                << f.toStdString();
    }
}

// Fixture for tests that read the demo data. Each test gets its own freshly loaded copy, so no
// test depends on the order of the others.
class Demo : public Scripts {
protected:
    void SetUp() override
    {
        Scripts::SetUp();
        // A skip or a failed assertion in the base SetUp returns from that function only. Without
        // this check the scripts would be loaded while names_ is still empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The schema goes first, since the demo script fills the tables it creates.
        ASSERT_LOADS("db/schema.sql");
        ASSERT_LOADS("db/demo.sql");
    }
};

// Runs the sign-in query for three roles and then once with a wrong password. The join means that
// an account also needs an enabled distributor, not just its own active flags.
TEST_F(Demo, DocumentedLogInsSignIn)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    // The user query of the sign-in, with the texts as a user types them.
    const QString sql = QStringLiteral(
        "SELECT usuarios.CODIGO, usuarios.ROL_USUARIO, usuarios.SUPERUSUARIO, usuarios.CADUCIDAD, "
        "distribuidores.PAIS, distribuidores.NUMERO_CORTO "
        "FROM usuarios JOIN distribuidores ON usuarios.DISTRIBUIDOR = distribuidores.CODIGO "
        "WHERE UPPER(usuarios.USUARIO) = ? AND UPPER(usuarios.CLAVE) = ? AND usuarios.ACTIVO = 1 "
        "AND usuarios.VADAVOVARUDU = 1 AND distribuidores.ZANDRIVO = 1");
    struct Case { const char *login; int code; const char *role; bool super; };
    // The logins are typed in mixed case on purpose. The query applies UPPER() to the columns but
    // not to the bound texts, so "demo" matches only while the comparison ignores case; a binary
    // collation on these columns would break the sign-in.
    const Case cases[] = {
        {"demo", 4558, "ADMINISTRADOR", true},
        {"demo.monitoreo", 4559, "MONITOREO", false},
        {"DEMO.VISTA", 4560, "VISTA", false},
    };
    for (const auto &k : cases) {
        const auto r = c.run(sql, {QString::fromLatin1(k.login), QStringLiteral("Demo2025!")});
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        // Exactly one row is required before row 0 is read; a second match would mean that the
        // login is not unique.
        ASSERT_EQ(r.rows.size(), 1) << k.login;
        EXPECT_EQ(r.at(0, QStringLiteral("CODIGO")).toInt(), k.code);
        EXPECT_EQ(r.at(0, QStringLiteral("ROL_USUARIO")).toString(), QString::fromLatin1(k.role));
        EXPECT_EQ(r.at(0, QStringLiteral("SUPERUSUARIO")).toBool(), k.super);
        // The expiry date must lie ahead on the day the test runs, so a date fixed in the demo
        // script would fail this once it has passed.
        EXPECT_GT(r.at(0, QStringLiteral("CADUCIDAD")).toDateTime(), QDateTime::currentDateTime()) << "expired";
        EXPECT_EQ(r.at(0, QStringLiteral("PAIS")).toString(), QStringLiteral("PE"));
    }
    // An empty list alone could also come from a failed statement, but the same SQL has already
    // succeeded in the loop above.
    EXPECT_TRUE(c.run(sql, {QStringLiteral("demo"), QStringLiteral("otra")}).rows.isEmpty());
}

// Checks the demo fleet as a whole: how many devices each user sees, that shared rows and groups
// fit together, and that last states and daily distances agree with the stored positions.
TEST_F(Demo, DevicesCarryTheirLastPositionAndShares)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    const QString active = QStringLiteral("SELECT COUNT(*) FROM dispositivos WHERE USUARIO = ? AND ACTIVO = 1 "
                                          "AND ACTIVO_RENOVACION = 1");
    // Only active and renewed devices count here. The dashboard test finds 25 rows for user 4558
    // without those two conditions, so exactly one of them is left out by this filter.
    EXPECT_EQ(c.count(active, {4558}), 24);
    EXPECT_EQ(c.count(active, {4559}), 11);
    EXPECT_EQ(c.count(active, {4560}), 4);
    EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(DISTINCT TIPO_DISPOSITIVO) FROM dispositivos WHERE USUARIO = 4558")), 12);
    // Every shared row has a master row; groups belong to the row's own user.
    EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM dispositivos s WHERE s.COPIA = 1 AND NOT EXISTS "
                                     "(SELECT 1 FROM dispositivos m WHERE m.ID = s.ID AND m.COPIA = 0)")), 0);
    // The join asks for the group code and the same user, so a row is counted when its group is
    // missing and also when the group belongs to somebody else.
    EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM dispositivos d LEFT JOIN grupos g ON g.codigo = d.GRUPO "
                                     "AND g.usuario = d.USUARIO WHERE g.codigo IS NULL")), 0);
    // Nothing happened after the moment of loading; the last state is the newest position.
    EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM historial WHERE FECHA > NOW()")), 0);
    EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM alertas WHERE FECHA > NOW()")), 0);
    // Compares each device with its newest position. Devices without any history drop out of the
    // inner join and are not judged here.
    EXPECT_EQ(c.count(QStringLiteral(
                  "SELECT COUNT(*) FROM dispositivos d JOIN (SELECT ID_DISPOSITIVO, MAX(FECHA) AS f FROM historial "
                  "GROUP BY ID_DISPOSITIVO) h ON h.ID_DISPOSITIVO = d.ID WHERE d.UFECHA <> h.f")),
              0);
    // The status is read by character position elsewhere, the fifth one standing for the ignition,
    // so a text of another length would shift the meaning.
    EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM dispositivos WHERE LENGTH(UESTADO) <> 12")), 0);
    // Positions lie in Lima and the daily distances follow them.
    EXPECT_EQ(c.count(QStringLiteral("SELECT COUNT(*) FROM historial WHERE LAT NOT BETWEEN -12.4 AND -11.8 "
                                     "OR LON NOT BETWEEN -77.2 AND -76.8")), 0);
    const auto km = c.run(QStringLiteral(
        "SELECT k.KMS, (SELECT MAX(RECORRIDO) - MIN(RECORRIDO) FROM historial h WHERE h.ID_DISPOSITIVO = k.ID "
        "AND DATE(h.FECHA) = k.FECHA) AS walked FROM kilometraje k WHERE k.ID = '864507031245871' "
        "AND k.FECHA = CURDATE() - INTERVAL 1 DAY"));
    ASSERT_TRUE(km.ok) << qPrintable(km.error);
    // Yesterday is used because the day is complete. A missing distance row would read as 0, so
    // the single row is asserted first.
    ASSERT_EQ(km.rows.size(), 1);
    EXPECT_GT(km.at(0, QStringLiteral("KMS")).toDouble(), 10);
    // The stored distance must equal the last odometer value of the day minus the first, within
    // 0.01. An odometer going from 1200.00 to 1245.50 needs a distance of 45.50.
    EXPECT_NEAR(km.at(0, QStringLiteral("KMS")).toDouble(), km.at(0, QStringLiteral("walked")).toDouble(), 0.01);
}

// Decodes the stored text of each fence and checks the number and place of its points, so a text
// that is damaged or has its coordinates swapped fails.
TEST_F(Demo, FencesAreEncodedPolylinesInLima)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    const auto r = c.run(QStringLiteral("SELECT descripcion, cerca, tipo FROM cercas WHERE usuario = ?"), {4558});
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    ASSERT_GE(r.rows.size(), 5);
    int routes = 0;
    for (const QSqlRecord &row : r.rows) {
        const QString name = row.value(QStringLiteral("descripcion")).toString();
        const auto points = decodePolyline(row.value(QStringLiteral("cerca")).toByteArray());
        const bool route = row.value(QStringLiteral("tipo")).toBool();
        routes += route ? 1 : 0;
        // An open route needs two points and an enclosed area three. Text that cannot be decoded
        // gives no points and fails here as well, before the loop below, which would then have
        // nothing to test.
        EXPECT_GE(points.size(), route ? 2 : 3) << name.toStdString();
        for (const auto &p : points) {
            EXPECT_TRUE(p.first > -12.4 && p.first < -11.8 && p.second > -77.2 && p.second < -76.8)
                << name.toStdString() << " " << p.first << "," << p.second;
        }
    }
    // Makes sure that the two-point branch above was used at least once.
    EXPECT_GE(routes, 1);
    // The route to the port starts at the warehouse and ends at the port.
    const auto ruta = c.run(QStringLiteral("SELECT cerca FROM cercas WHERE descripcion = 'RUTA ATE-CALLAO'"));
    ASSERT_TRUE(ruta.ok && ruta.rows.size() == 1) << qPrintable(ruta.error);
    const auto pts = decodePolyline(ruta.at(0, QStringLiteral("cerca")).toByteArray());
    ASSERT_FALSE(pts.isEmpty());
    // The tolerance of 1e-4 degrees is ten steps of the encoding, which stores 1e-5. The end point
    // is checked by its longitude alone.
    EXPECT_NEAR(pts.first().first, -12.048, 1e-4);
    EXPECT_NEAR(pts.first().second, -76.952, 1e-4);
    EXPECT_NEAR(pts.last().second, -77.1415, 1e-4);
}

// Shows that the server really enforces the mode. Without this, the report test that follows could
// pass on a lenient server and prove nothing about its grouping.
TEST_F(Demo, ServerRefusesGroupingsOutsideOnlyFullGroupBy)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    const auto mode = c.run(QStringLiteral("SELECT @@SESSION.sql_mode AS m"));
    ASSERT_TRUE(mode.ok) << qPrintable(mode.error);
    // The mode is a comma-separated list, so the name is searched inside it and not compared with
    // the whole text.
    EXPECT_TRUE(mode.at(0, QStringLiteral("m")).toString().contains(QLatin1String("ONLY_FULL_GROUP_BY")));
    // The infraction count grouped by description alone cannot select the driver as it is.
    EXPECT_FALSE(c.run(QStringLiteral("SELECT COUNT(alertas.ID_DISPOSITIVO), dispositivos.DESCRIPCION, "
                                      "dispositivos.CONDUCTOR FROM alertas JOIN dispositivos ON "
                                      "alertas.ID_DISPOSITIVO = dispositivos.ID GROUP BY dispositivos.DESCRIPCION"))
                     .ok);
}

// Runs both infraction reports over the same rows and compares the sum of their groups with a
// plain count, so a grouping that loses or repeats alerts is noticed.
TEST_F(Demo, InfractionReportsGroupUnderOnlyFullGroupBy)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    // From midnight four days ago until now, which touches five calendar days including today. The
    // order is user, start, end, as the filter expects.
    const QVariantList period = {4558, QDateTime(QDate::currentDate().addDays(-4), QTime(0, 0)),
                                 QDateTime::currentDateTime()};
    // Shared by all three statements, so their totals are comparable. The trailing space is needed
    // because GROUP BY is appended directly.
    const QString filter = QStringLiteral(
        "FROM alertas JOIN dispositivos ON alertas.ID_DISPOSITIVO = dispositivos.ID "
        "WHERE dispositivos.USUARIO = ? AND dispositivos.ACTIVO = 1 AND dispositivos.ACTIVO_RENOVACION = 1 "
        "AND alertas.TIPO = 3 AND alertas.FECHA BETWEEN ? AND ? ");
    const qlonglong total = c.count(QStringLiteral("SELECT COUNT(*) ") + filter, period);
    // With no infractions at all the sums below would match as 0 = 0 without testing anything.
    ASSERT_GT(total, 0);

    // Q_infracciones: per device description, driver and identifier taken from the group.
    const auto inf = c.run(QStringLiteral("SELECT COUNT(alertas.ID_DISPOSITIVO) AS INFRACCIONES, "
                                          "dispositivos.DESCRIPCION, MAX(dispositivos.CONDUCTOR) AS CONDUCTOR, "
                                          "MAX(dispositivos.ID) AS ID ")
                               + filter + QStringLiteral("GROUP BY dispositivos.DESCRIPCION"),
                           period);
    ASSERT_TRUE(inf.ok) << qPrintable(inf.error);
    qlonglong sum = 0;
    for (const QSqlRecord &row : inf.rows) {
        sum += row.value(QStringLiteral("INFRACCIONES")).toLongLong();
        EXPECT_FALSE(row.value(QStringLiteral("ID")).toString().isEmpty());
    }
    // Groups of 4, 2 and 1 must add up to a plain count of 7. MAX() around driver and identifier
    // is what lets the query run under the mode without splitting a description into more groups.
    EXPECT_EQ(sum, total);
    EXPECT_GT(inf.rows.size(), 5);

    // Q_continf: per description, driver and alert kind.
    const auto cont = c.run(QStringLiteral("SELECT dispositivos.DESCRIPCION, dispositivos.CONDUCTOR, alertas.ALERTA, "
                                           "COUNT(alertas.ALERTA) AS INFRACCION ")
                                + filter
                                + QStringLiteral("GROUP BY dispositivos.DESCRIPCION, dispositivos.CONDUCTOR, "
                                                 "alertas.ALERTA"),
                            period);
    ASSERT_TRUE(cont.ok) << qPrintable(cont.error);
    // The variable is reused, so the total of the first report has to be cleared.
    sum = 0;
    for (const QSqlRecord &row : cont.rows)
        sum += row.value(QStringLiteral("INFRACCION")).toLongLong();
    // COUNT(ALERTA) skips NULL while the plain count does not, so this equality also requires each
    // infraction to carry an alert text.
    EXPECT_EQ(sum, total);
}

// Runs the long report query for yesterday, compares its simple columns with a plain query for
// each device, and then checks the derived ones on a truck whose day is known.
TEST_F(Demo, DailyAggregateRunsWithWindowFunctions)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    const QDate day = QDate::currentDate().addDays(-1);
    // The query numbers stops by counting each change from moving to a speed below 2. Speeds 30,
    // 0, 0, 40, 1 give stop_run 0, 1, 1, 1, 2, so the slow rows form runs 1 and 2. Minutes are
    // added only between two slow rows, and a run that lasts until the device's final position is
    // not counted as a stop; here that is run 2.
    const QDateTime from(day, QTime(0, 0)), to(day, QTime(23, 59, 59));
    // The day aggregate of the daily report: LAG and ROW_NUMBER over each device's positions.
    const QString sql = QStringLiteral(R"(
WITH base AS (
  SELECT d.ID, h.FECHA, h.VELOCIDAD, h.ESTADO, h.RECORRIDO, h.LAT, h.LON,
         LAG(h.FECHA) OVER (PARTITION BY d.ID ORDER BY h.FECHA) AS prev_fecha,
         LAG(h.ESTADO) OVER (PARTITION BY d.ID ORDER BY h.FECHA) AS prev_estado,
         LAG(h.VELOCIDAD) OVER (PARTITION BY d.ID ORDER BY h.FECHA) AS prev_vel,
         ROW_NUMBER() OVER (PARTITION BY d.ID, (h.LAT <> 0 OR h.LON <> 0) ORDER BY h.FECHA DESC) AS rn_desc
    FROM historial h JOIN dispositivos d ON h.ID_DISPOSITIVO = d.ID
   WHERE h.FECHA BETWEEN ? AND ? AND d.USUARIO = ? AND d.ACTIVO = 1 AND d.ACTIVO_RENOVACION = 1),
runs AS (
  SELECT base.*, SUM(CASE WHEN VELOCIDAD < 2 AND (prev_vel IS NULL OR prev_vel >= 2) THEN 1 ELSE 0 END)
           OVER (PARTITION BY ID ORDER BY FECHA ROWS UNBOUNDED PRECEDING) AS stop_run
    FROM base),
paradas_run AS (
  SELECT ID, stop_run, MAX(FECHA) AS fin_run,
         SUM(CASE WHEN prev_vel < 2 THEN TIMESTAMPDIFF(MINUTE, prev_fecha, FECHA) ELSE 0 END) AS mins
    FROM runs WHERE VELOCIDAD < 2 GROUP BY ID, stop_run),
ultimo AS (SELECT ID, MAX(FECHA) AS ultima FROM runs GROUP BY ID),
paradas_cnt AS (
  SELECT p.ID, COUNT(*) AS paradas FROM paradas_run p JOIN ultimo u ON u.ID = p.ID
   WHERE p.mins >= ? AND p.fin_run < u.ultima GROUP BY p.ID)
SELECT r.ID, COUNT(*) AS num_tramas, MAX(r.VELOCIDAD) AS vel_max,
       SUM(CASE WHEN r.VELOCIDAD > ? THEN 1 ELSE 0 END) AS excesos,
       MIN(r.RECORRIDO) AS odo_ini, MAX(r.RECORRIDO) AS odo_fin,
       MIN(CASE WHEN LENGTH(r.ESTADO) = 12 AND SUBSTRING(r.ESTADO, 5, 1) = '1' THEN TIME(r.FECHA) END) AS hora_e,
       MAX(CASE WHEN LENGTH(r.ESTADO) = 12 AND SUBSTRING(r.ESTADO, 5, 1) = '1' THEN TIME(r.FECHA) END) AS hora_a,
       SUM(CASE WHEN LENGTH(r.prev_estado) = 12 AND SUBSTRING(r.prev_estado, 5, 1) = '1'
                THEN TIMESTAMPDIFF(SECOND, r.prev_fecha, r.FECHA) ELSE 0 END) AS total_e_seg,
       MAX(CASE WHEN r.rn_desc = 1 AND (r.LAT <> 0 OR r.LON <> 0) THEN r.LAT END) AS last_lat,
       MAX(CASE WHEN r.rn_desc = 1 AND (r.LAT <> 0 OR r.LON <> 0) THEN r.LON END) AS last_lon,
       COALESCE(MAX(pc.paradas), 0) AS paradas
  FROM runs r LEFT JOIN paradas_cnt pc ON pc.ID = r.ID
 GROUP BY r.ID)");
    // Bound in order of appearance: start, end, user, the fewest minutes that make a stop, and the
    // speed above which a row counts as an excess.
    const auto r = c.run(sql, {from, to, 4558, 15, 80.0});
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    // User 4558 has 24 active devices, but one without positions yesterday yields no row, hence a
    // lower bound and not an exact number.
    EXPECT_GE(r.rows.size(), 20);
    for (const QSqlRecord &row : r.rows) {
        const QString id = row.value(QStringLiteral("ID")).toString();
        // Reads the history without any join. If a join in the long query repeated rows, its row
        // count would come out higher than this one.
        const auto plain = c.run(QStringLiteral("SELECT COUNT(*) AS n, MAX(VELOCIDAD) AS v FROM historial "
                                                "WHERE ID_DISPOSITIVO = ? AND FECHA BETWEEN ? AND ?"),
                                 {id, from, to});
        ASSERT_TRUE(plain.ok) << qPrintable(plain.error);
        EXPECT_EQ(row.value(QStringLiteral("num_tramas")).toLongLong(), plain.at(0, QStringLiteral("n")).toLongLong()) << id.toStdString();
        // Both sides take the maximum of the same stored values, so no wider tolerance is needed.
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("vel_max")).toDouble(), plain.at(0, QStringLiteral("v")).toDouble());
        EXPECT_GE(row.value(QStringLiteral("odo_fin")).toDouble(), row.value(QStringLiteral("odo_ini")).toDouble());
    }
    // A delivery truck worked yesterday: ignition hours, stops on the way, its last position kept.
    const auto truck = std::find_if(r.rows.cbegin(), r.rows.cend(), [](const QSqlRecord &row) {
        return row.value(QStringLiteral("ID")).toString() == QLatin1String("864507031245871");
    });
    // Must be an assertion that stops the test, because the lines below dereference the iterator.
    ASSERT_NE(truck, r.rows.cend());
    // More than an hour with the ignition on. The query adds the time since the previous position
    // whenever that earlier position had the fifth status character set.
    EXPECT_GT(truck->value(QStringLiteral("total_e_seg")).toLongLong(), 3600);
    EXPECT_GE(truck->value(QStringLiteral("paradas")).toLongLong(), 2);
    // The first and last times with the ignition on; equal values would mean that only one such
    // moment was found.
    EXPECT_LT(truck->value(QStringLiteral("hora_e")).toTime(), truck->value(QStringLiteral("hora_a")).toTime());
    // This is the latitude where the port route starts, so the truck ended its day at the
    // warehouse. The query ranks positions with coordinates apart from those at 0,0, so a final
    // position without a fix does not hide the last real one.
    EXPECT_NEAR(truck->value(QStringLiteral("last_lat")).toDouble(), -12.048, 1e-3);
}

// Runs the two dashboard queries and checks what must hold for any data: the states cover the
// whole fleet, and the ranking falls without gaps.
TEST_F(Demo, DashboardRankingsAndStates)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    // Q_cencendidosApagados: grouped by a state derived from the status text.
    const auto states = c.run(QStringLiteral(
                                  "SELECT CASE WHEN SUBSTRING(UESTADO, 5, 1) = '1' THEN 'ENCENDIDO' ELSE 'APAGADO' END "
                                  "AS Estado_Dispositivo, COUNT(CODIGO) AS Cantidad_Vehiculos FROM dispositivos "
                                  "WHERE USUARIO = ? GROUP BY Estado_Dispositivo"),
                              {4558});
    ASSERT_TRUE(states.ok) << qPrintable(states.error);
    qlonglong devices = 0;
    for (const QSqlRecord &row : states.rows)
        devices += row.value(QStringLiteral("Cantidad_Vehiculos")).toLongLong();
    // The CASE has an ELSE, so a missing status counts as APAGADO and each row lands in one of the
    // two states. The count covers inactive devices too, which is why it is higher than the active
    // total of 24.
    EXPECT_EQ(devices, 25);

    // Q_vehiculosConMayorKM: the four longest daily distances, ranked.
    const auto km = c.run(QStringLiteral(
                              "SELECT Dia, Nombre_Vehiculo, Kilometraje_Diario, RankingDiario FROM ("
                              "SELECT k.FECHA AS Dia, d.ID_MAIL AS Nombre_Vehiculo, k.KMS AS Kilometraje_Diario, "
                              "ROW_NUMBER() OVER (ORDER BY k.KMS DESC) AS RankingDiario FROM dispositivos d "
                              "JOIN kilometraje k ON k.ID = d.ID WHERE d.USUARIO = ? AND k.FECHA = ?) t "
                              "WHERE RankingDiario <= 4 ORDER BY RankingDiario"),
                          {4558, QDate::currentDate().addDays(-1)});
    ASSERT_TRUE(km.ok) << qPrintable(km.error);
    // ROW_NUMBER gives tied distances different ranks, so a tie at the fourth place cannot return
    // a fifth row.
    ASSERT_EQ(km.rows.size(), 4);
    // Starts at 1 because each row is compared with the one before it. Row 1 must have rank 2, row
    // 2 rank 3, and so on.
    for (int i = 1; i < km.rows.size(); ++i) {
        EXPECT_GE(km.at(i - 1, QStringLiteral("Kilometraje_Diario")).toDouble(),
                  km.at(i, QStringLiteral("Kilometraje_Diario")).toDouble());
        EXPECT_EQ(km.at(i, QStringLiteral("RankingDiario")).toInt(), i + 1);
    }
}

// Runs the queries behind the two warning lists and requires the demo data to fill both, so the
// main window has something to show.
TEST_F(Demo, MaintenanceAndDocumentAlertsOfTheMainWindow)
{
    Connection c(names_.main);
    ASSERT_TRUE(c.isOpen()) << qPrintable(c.error());
    // Q_alertas_mantenimiento: due by date, by kilometres or by hours.
    const auto due = c.run(QStringLiteral(
                               "SELECT m.codigo, e.evento FROM mantenimientos m JOIN mantenimiento_eventos e "
                               "ON e.codigo = m.evento WHERE m.usuario = ? AND m.distribuidor = ? AND m.realizado = 0 "
                               "AND (m.fecha_fin <= NOW() OR (m.km_evento > 0 AND m.acumulador_km >= m.km_evento) "
                               "OR (m.horas_evento > 0 AND m.acumulador_horas >= m.horas_evento)) ORDER BY m.fecha_actual"),
                           {4558, 7});
    ASSERT_TRUE(due.ok) << qPrintable(due.error);
    // One reached limit is enough. The tests for values above 0 matter: a job without a kilometre
    // limit and with nothing accumulated would otherwise be due at once, since 0 >= 0 holds.
    EXPECT_GE(due.rows.size(), 2);
    // Q_alertas_documentos: vehicle documents inside their alert window.
    const auto docs = c.run(QStringLiteral(
                                "SELECT dd.TITULO_DOCUMENTO, IFNULL(t.nombre, '') AS tipo_nombre, "
                                "CONCAT(IFNULL(d.DESCRIPCION, ''), ' ', IFNULL(d.ID_MAIL, '')) AS NOMBRE_DISPOSITIVO "
                                "FROM documentos_dispositivo dd LEFT JOIN tipos_documento t ON t.codigo = dd.tipo_documento "
                                "LEFT JOIN dispositivos d ON d.ID = dd.ID_DISPOSITIVO AND d.COPIA = 0 "
                                "WHERE dd.usuario = ? AND dd.FECHA_EXPIRACION IS NOT NULL "
                                "AND DATEDIFF(dd.FECHA_EXPIRACION, NOW()) <= IFNULL(t.dias_alerta, 30) "
                                "ORDER BY dd.FECHA_EXPIRACION"),
                            {4558});
    ASSERT_TRUE(docs.ok) << qPrintable(docs.error);
    // The days left are compared with the alert window of the document type, or with 30 when there
    // is none: 20 days left is listed, 40 is not. An expired document has a negative number and
    // stays in the list. Joining only rows with COPIA = 0 keeps shared copies of a device from
    // repeating its documents.
    EXPECT_GE(docs.rows.size(), 3);
    // A document whose device is not found still yields a single space from CONCAT, so the text is
    // trimmed before its length is tested.
    for (const QSqlRecord &row : docs.rows)
        EXPECT_GT(row.value(QStringLiteral("NOMBRE_DISPOSITIVO")).toString().trimmed().size(), 0);
}
