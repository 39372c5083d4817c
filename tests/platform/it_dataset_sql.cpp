// Queries, writes, lost links and TLS against the sandbox MariaDB, on small tables of their own
// in databases zrz_test_ds_<test>.
#include "TestEnv.h"
#include "base/Errors.h"
#include "dataset/CloneCursor.h"
#include "dataset/MemTable.h"
#include "dataset/Connection.h"
#include "dataset/SqlQuery.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

Connection::Settings sandbox(const QString &database)
{
    Connection::Settings s;
    s.host = TestEnv::value("DB_HOST");
    s.port = TestEnv::port("DB_PORT");
    s.user = TestEnv::value("DB_USER");
    s.password = TestEnv::value("DB_PASSWORD");
    s.caFile = TestEnv::value("DB_CA");
    s.database = database;
    return s;
}

// Each test has a database of its own (ctest runs test cases in parallel processes).
class SqlDataSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestEnv::available())
            return;
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dbName = QStringLiteral("zrz_test_ds_%1").arg(QString::fromLatin1(info->name()).toLower()).left(64);
        Connection admin;
        admin.setSettings(sandbox(QString()));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbName));
        admin.execute(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(dbName));
        db.setSettings(sandbox(dbName));
        db.execute(QStringLiteral(
            "CREATE TABLE t_grupo (codigo INT AUTO_INCREMENT PRIMARY KEY, usuario INT NOT NULL, "
            "grupo VARCHAR(10) NOT NULL, color INT NULL, activo TINYINT(1) NOT NULL DEFAULT 1, alta DATETIME NULL, "
            "monto DECIMAL(10,2) NULL) ENGINE=InnoDB"));
        db.execute(QStringLiteral("CREATE TABLE t_contador (id INT PRIMARY KEY, n INT NOT NULL) ENGINE=InnoDB"));
        db.execute(QStringLiteral(
            "INSERT INTO t_grupo (usuario, grupo, color, activo, alta, monto) VALUES "
            "(7, 'NORTE', 255, 1, '2024-05-01 08:30:00', 10.50), (7, 'SUR', NULL, 0, NULL, NULL), "
            "(8, 'ESTE', 65280, 1, '2024-05-02 00:00:00', 3.25)"));
        db.execute(QStringLiteral("INSERT INTO t_contador VALUES (1, 0)"));
    }

    void TearDown() override
    {
        if (!TestEnv::available() || dbName.isEmpty())
            return;
        db.close();
        Connection admin;
        admin.setSettings(sandbox(QString()));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbName));
    }

    // Kills session `id` once it sleeps inside a statement (the process list's "User sleep": the
    // statement is running, not still being prepared, which would be safe to send again), from a
    // session of this test's database of its own.
    std::thread killWhileSleeping(qint64 id) const
    {
        const QString name = dbName;
        return std::thread([id, name] {
            Connection admin;
            admin.setSettings(sandbox(name));
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 60000
                   && admin.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist "
                                                  "WHERE id = :id AND state = 'User sleep'"),
                                   {{"id", id}})
                              .toInt()
                          == 0)
                QThread::msleep(5);
            admin.execute(QStringLiteral("KILL CONNECTION :id"), {{"id", id}});
        });
    }
    // A sleep long only on session `id`: the statement outlives the killer's wait there and runs
    // at once when it is run again on a new session.
    static QString sleepOn(qint64 id) { return QStringLiteral("sleep(if(connection_id() = %1, 60, 0))").arg(id); }

    void kill(qint64 id) const
    {
        Connection admin;
        admin.setSettings(sandbox(dbName));
        admin.execute(QStringLiteral("KILL CONNECTION :id"), {{"id", id}});
    }

    // Every row of t_grupo as "codigo:usuario:grupo:color" joined by blanks.
    QString tableRows()
    {
        SqlQuery q(&db);
        q.setSql(QStringLiteral("select codigo, usuario, grupo, color from t_grupo order by codigo"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1:%2:%3:%4").arg(q.field("codigo").asString(), q.field("usuario").asString(),
                                                       q.field("grupo").asString(), q.field("color").asString());
        return out.join(QLatin1Char(' '));
    }

    int counter() { return db.scalar(QStringLiteral("select n from t_contador where id = 1")).toInt(); }

    QString dbName;
    Connection db;
};

} // namespace

TEST_F(SqlDataSet, ParametersAreBound)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db, QStringLiteral("Q_grupos"));
    q.setSql(QStringLiteral("select codigo, grupo, activo, alta, monto, color from t_grupo "
                            "where usuario in (:usuarios) and (grupo = :g or :g is null) order by codigo"));
    q.param("usuarios").setList({7, 8});
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.field("activo").type(), FieldType::Boolean);
    EXPECT_TRUE(q.field("activo").asBoolean());
    EXPECT_EQ(q.field("alta").asDateTime(), QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
    EXPECT_DOUBLE_EQ(q.field("monto").asFloat(), 10.5);
    q.next();
    EXPECT_TRUE(q.field("alta").isNull());
    EXPECT_TRUE(q.field("color").isNull());
    EXPECT_FALSE(q.field("activo").asBoolean());

    // One name used twice binds both places.
    q.close();
    q.param("g").setValue("SUR");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("grupo").asString(), "SUR");

    // A value is never SQL text.
    q.close();
    q.param("g").setValue("x' or '1'='1");
    q.open();
    EXPECT_EQ(q.recordCount(), 0);

    // An empty list matches nothing; an unknown parameter is refused.
    q.close();
    q.param("g").clear();
    q.param("usuarios").setList({});
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_THROW(q.param("nada"), Exception);

    SqlQuery twice(&db);
    twice.setSql(QStringLiteral("select :a as x, :a + 1 as y"));
    twice.param("a").setValue(5);
    twice.open();
    ASSERT_EQ(twice.recordCount(), 1);
    EXPECT_EQ(twice.field("x").asInteger(), 5);
    EXPECT_EQ(twice.field("y").asInteger(), 6);
}

TEST_F(SqlDataSet, WritesByKeyTouchExactlyOneRow)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db, QStringLiteral("Q_grupos"));
    q.setSql(QStringLiteral("select * from t_grupo where usuario = :usuario order by codigo"));
    q.setKeyFields(QStringLiteral("codigo"));
    q.param("usuario").setValue(7);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);

    // Someone else changes another column of the row meanwhile: only changed columns are written.
    db.execute(QStringLiteral("update t_grupo set color = 99 where codigo = 2"));
    q.last();
    q.edit();
    q.field("grupo").setValue("OESTE");
    q.post();
    EXPECT_EQ(tableRows(), "1:7:NORTE:255 2:7:OESTE:99 3:8:ESTE:65280");

    // Insert: the new auto-increment key comes back into the row.
    q.append();
    q.field("usuario").setValue(7);
    q.field("grupo").setValue("CENTRO");
    q.post();
    EXPECT_EQ(q.field("codigo").asInteger(), 4);
    EXPECT_EQ(q.lastInsertId().toInt(), 4);
    EXPECT_EQ(db.scalar(QStringLiteral("select activo from t_grupo where codigo = 4")).toInt(), 1);  // default kept

    // Delete by key.
    q.first();
    q.remove();
    EXPECT_EQ(tableRows(), "2:7:OESTE:99 3:8:ESTE:65280 4:7:CENTRO:");
    EXPECT_EQ(q.recordCount(), 2);

    // A row deleted by someone else: the update finds no row and fails, nothing changes.
    db.execute(QStringLiteral("delete from t_grupo where codigo = 2"));
    q.first();
    q.edit();
    q.field("grupo").setValue("X");
    EXPECT_THROW(q.post(), DatabaseError);
    EXPECT_EQ(q.state(), DataSetState::Edit);
    q.cancel();

    // A clone's changes are written by its query.
    CloneCursor clone(q);
    clone.last();
    clone.edit();
    clone.field("grupo").setValue("CLON");
    clone.post();
    EXPECT_EQ(tableRows(), "3:8:ESTE:65280 4:7:CLON:");
}

TEST_F(SqlDataSet, GivenStatementsUseOldValuesAndMustTouchOneRow)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db);
    q.setSql(QStringLiteral("select codigo, usuario, grupo from t_grupo where usuario = :usuario order by codigo"));
    q.setSqlUpdate(QStringLiteral("update t_grupo set codigo = :codigo, grupo = :grupo where codigo = :Old_codigo"));
    q.param("usuario").setValue(7);
    q.open();
    q.edit();
    q.field("codigo").setValue(20);
    q.field("grupo").setValue("NUEVO");
    q.post();
    EXPECT_EQ(tableRows(), "2:7:SUR: 3:8:ESTE:65280 20:7:NUEVO:255");
    // Without insert or delete statements and without keys those changes are refused.
    EXPECT_THROW(q.append(), Exception);
    EXPECT_THROW(q.remove(), Exception);
    EXPECT_EQ(q.state(), DataSetState::Browse);

    // A statement that would change two rows is rolled back and fails; the edit stays.
    q.setSqlUpdate(QStringLiteral("update t_grupo set grupo = :grupo where usuario = :usuario"));
    q.edit();
    q.field("grupo").setValue("TODOS");
    try {
        q.post();
        FAIL() << "the update should fail";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains("2 registros")) << e.message().toStdString();
    }
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.field("grupo").asString(), "TODOS");
    q.cancel();
    EXPECT_EQ(q.field("grupo").asString(), "NUEVO");
    EXPECT_EQ(tableRows(), "2:7:SUR: 3:8:ESTE:65280 20:7:NUEVO:255");
}

TEST_F(SqlDataSet, BadValuesFailClearlyAndChangeNothing)
{
    ZRZ_REQUIRE_SANDBOX();
    const QString before = tableRows();
    SqlQuery q(&db);
    q.setSql(QStringLiteral("select codigo, usuario, grupo, cast(usuario as char) as usuario_txt from t_grupo order by codigo"));
    q.setKeyFields(QStringLiteral("codigo"));
    q.open();

    struct Case {
        const char *name;
        const char *field;
        QVariant value;
        const char *message;
    };
    const Case cases[] = {
        {"too long for the column", "grupo", "DEMASIADO LARGO PARA DIEZ", "Data too long"},
        {"null in a required column", "grupo", QVariant(), "cannot be null"},
    };
    for (const Case &c : cases) {
        q.first();
        q.edit();
        q.field(c.field).setValue(c.value);
        try {
            q.post();
            ADD_FAILURE() << c.name << ": post should fail";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.name << ": " << e.message().toStdString();
        }
        EXPECT_EQ(q.state(), DataSetState::Edit) << c.name;
        q.cancel();
        EXPECT_EQ(q.field("grupo").asString(), "NORTE") << c.name;
        EXPECT_EQ(q.recordCount(), 3) << c.name;
    }

    // A wrong type: the layer refuses it before the database sees it.
    q.edit();
    EXPECT_THROW(q.field("usuario").setValue("siete"), Exception);
    EXPECT_EQ(q.field("usuario").asInteger(), 7);
    q.cancel();

    // A wrong type that only the database can see, through a given statement.
    q.setSqlUpdate(QStringLiteral("update t_grupo set usuario = :usuario_txt where codigo = :Old_codigo"));
    q.edit();
    q.field("usuario_txt").setValue("siete");
    try {
        q.post();
        ADD_FAILURE() << "post should fail";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains("Incorrect integer value")) << e.message().toStdString();
    }
    q.cancel();

    // An insert that fails adds no row.
    q.append();
    q.field("usuario").setValue(9);
    q.field("grupo").setValue(QStringLiteral("X").repeated(40));
    EXPECT_THROW(q.post(), DatabaseError);
    q.cancel();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(tableRows(), before);
}

TEST_F(SqlDataSet, LostLinkRetriesReadsButNeverRepeatsWrites)
{
    ZRZ_REQUIRE_SANDBOX();
    // An idle session killed: the next read reopens the link and runs.
    const qint64 first = db.scalar(QStringLiteral("select connection_id()")).toLongLong();
    kill(first);
    SqlQuery q(&db);
    q.setSql(QStringLiteral("select codigo from t_grupo order by codigo"));
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(db.reconnects(), 1);
    const qint64 second = db.scalar(QStringLiteral("select connection_id()")).toLongLong();
    EXPECT_NE(first, second);

    // A read killed while it runs is run again.
    std::thread killer = killWhileSleeping(second);
    SqlQuery slow(&db);
    slow.setSql(QStringLiteral("select %1 as s, 1 as uno").arg(sleepOn(second)));
    slow.open();
    killer.join();
    EXPECT_EQ(slow.field("uno").asInteger(), 1);
    EXPECT_EQ(db.reconnects(), 2);

    // A write killed while it runs fails and is not repeated.
    const qint64 third = db.scalar(QStringLiteral("select connection_id()")).toLongLong();
    killer = killWhileSleeping(third);
    try {
        db.execute(QStringLiteral("update t_contador set n = n + 1 where id = 1 and %1 = 0").arg(sleepOn(third)));
        ADD_FAILURE() << "the write should fail";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.connectionLost()) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("no se repitió")) << e.message().toStdString();
    }
    killer.join();
    EXPECT_EQ(counter(), 0);

    // The same through a dataset post: it fails, the edit stays, and a second post writes once.
    const qint64 fourth = db.scalar(QStringLiteral("select connection_id()")).toLongLong();
    SqlQuery c(&db);
    c.setSql(QStringLiteral("select id, n from t_contador"));
    c.setSqlUpdate(QStringLiteral("update t_contador set n = :n where id = :Old_id and %1 = 0").arg(sleepOn(fourth)));
    c.open();
    killer = killWhileSleeping(fourth);
    c.edit();
    c.field("n").setValue(5);
    EXPECT_THROW(c.post(), DatabaseError);
    killer.join();
    EXPECT_EQ(c.state(), DataSetState::Edit);
    EXPECT_EQ(counter(), 0);
    c.post();
    EXPECT_EQ(counter(), 5);

    // A write on a link that died while idle was never sent, so it runs exactly once.
    kill(db.scalar(QStringLiteral("select connection_id()")).toLongLong());
    EXPECT_EQ(db.execute(QStringLiteral("update t_contador set n = n + 1 where id = 1")), 1);
    EXPECT_EQ(counter(), 6);
}

TEST_F(SqlDataSet, TlsChecksTheServerCertificate)
{
    ZRZ_REQUIRE_SANDBOX();
    auto cipher = [](Connection &c) {
        return c.scalar(QStringLiteral("select variable_value from information_schema.session_status "
                                       "where variable_name = 'Ssl_cipher'"))
            .toString();
    };
    Connection good;
    good.setSettings(sandbox(dbName));
    good.open();
    EXPECT_FALSE(cipher(good).isEmpty());
    EXPECT_NE(good.scalar(QStringLiteral("select @@SESSION.sql_mode")).toString().indexOf("STRICT_TRANS_TABLES"), -1);

    // Without a CA the link is still encrypted.
    Connection noCa;
    Connection::Settings s = sandbox(dbName);
    s.caFile.clear();
    noCa.setSettings(s);
    noCa.open();
    EXPECT_FALSE(cipher(noCa).isEmpty());

    // A CA that did not sign the server certificate, or a missing CA file, refuses the link.
    for (const QString &ca : {QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), QStringLiteral("/no/existe/ca.pem")}) {
        Connection bad;
        s = sandbox(dbName);
        s.caFile = ca;
        bad.setSettings(s);
        try {
            bad.open();
            ADD_FAILURE() << "connected with " << ca.toStdString();
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains("TLS") || e.message().contains("SSL")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(TestEnv::value("DB_PASSWORD")));
        }
        EXPECT_FALSE(bad.isOpen());
    }
}

TEST_F(SqlDataSet, RefreshKeepsTheRowAndRereadsRecords)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db);
    q.setSql(QStringLiteral("select codigo, grupo, color from t_grupo order by grupo"));
    q.setKeyFields(QStringLiteral("codigo"));
    q.open();
    q.locate(QStringLiteral("grupo"), QStringLiteral("NORTE"));
    const Bookmark norte = q.bookmark();
    // A row that sorts before it appears; the refresh keeps the cursor and the bookmark on NORTE.
    db.execute(QStringLiteral("insert into t_grupo (usuario, grupo) values (1, 'AAA')"));
    q.refresh();
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.field("grupo").asString(), "NORTE");
    q.first();
    q.gotoBookmark(norte);
    EXPECT_EQ(q.field("grupo").asString(), "NORTE");

    // refreshRecord reads the current row again.
    db.execute(QStringLiteral("update t_grupo set color = 1234 where grupo = 'NORTE'"));
    q.refreshRecord();
    EXPECT_EQ(q.field("color").asInteger(), 1234);
    db.execute(QStringLiteral("delete from t_grupo where grupo = 'NORTE'"));
    EXPECT_THROW(q.refreshRecord(), DatabaseError);

    // execute(): a statement without rows gives the affected rows; a select opens the query.
    SqlQuery upd(&db);
    upd.setSql(QStringLiteral("update t_grupo set color = :c where usuario = :u"));
    upd.param("c").setValue(1);
    upd.param("u").setValue(7);
    EXPECT_EQ(upd.execute(), 1);
    EXPECT_FALSE(upd.active());
    SqlQuery sel(&db);
    sel.setSql(QStringLiteral("select * from t_grupo where color = :c"));
    sel.param("c").setValue(1);
    EXPECT_EQ(sel.execute(), 1);
    EXPECT_TRUE(sel.active());
}

TEST(SqlConnection, ConnectTimeOutEndsAWaitForASilentServer)
{
    // A listener that never answers: the connect gives up after its time-out.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    Connection c;
    Connection::Settings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = ntohs(addr.sin_port);
    s.user = QStringLiteral("ovyG");
    s.connectTimeoutSec = 1;
    c.setSettings(s);
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(c.open(), DatabaseError);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_FALSE(c.isOpen());
    ::close(fd);
}

TEST_F(SqlDataSet, DetailFollowsTheMastersCurrentRow)
{
    ZRZ_REQUIRE_SANDBOX();
    MemTable usuarios(QStringLiteral("MT_usuarios"));
    usuarios.addField("CODIGO", FieldType::Integer);
    usuarios.addField("NOMBRE", FieldType::String, 20);
    usuarios.open();
    usuarios.appendRecord({7, "SIETE"});
    usuarios.appendRecord({8, "OCHO"});
    usuarios.appendRecord({9, "NUEVE"});
    usuarios.first();

    SqlQuery grupos(&db, QStringLiteral("Q_grupos"));
    grupos.setSql(QStringLiteral("select codigo, usuario, grupo from t_grupo where usuario = :u order by codigo"));
    grupos.setKeyFields(QStringLiteral("codigo"));
    int opens = 0;
    grupos.afterOpen = [&](DataSet &) { ++opens; };
    auto names = [&] {
        if (!grupos.active())
            return QStringLiteral("(cerrado)");
        QStringList out;
        for (int i = 0; i < grupos.recordCount(); ++i)
            out << grupos.valueAt(i, grupos.field("grupo")).toString();
        return out.join(QLatin1Char(' '));
    };
    grupos.setMaster(&usuarios, QStringLiteral("CODIGO"), QStringLiteral("u"));
    EXPECT_EQ(names(), "NORTE SUR");
    usuarios.next();
    EXPECT_EQ(names(), "ESTE");
    usuarios.next();
    EXPECT_EQ(names(), "");
    EXPECT_EQ(opens, 3);

    // A change of the master row that keeps its key does not read the detail again.
    usuarios.edit();
    usuarios.field("NOMBRE").setValue("OTRO");
    usuarios.post();
    usuarios.recalculate();
    EXPECT_EQ(opens, 3);

    // The detail's edit is posted before the master moves.
    usuarios.first();
    grupos.edit();
    grupos.field("grupo").setValue("NORTE2");
    usuarios.next();
    EXPECT_EQ(tableRows(), "1:7:NORTE2:255 2:7:SUR: 3:8:ESTE:65280");
    EXPECT_EQ(names(), "ESTE");

    // A new master row has no key yet: the detail is closed until it has one.
    usuarios.append();
    EXPECT_EQ(names(), "(cerrado)");
    usuarios.field("CODIGO").setValue(8);
    usuarios.post();
    EXPECT_EQ(names(), "ESTE");
    // An empty or closed master closes the detail; reopening follows again.
    usuarios.emptyTable();
    EXPECT_EQ(names(), "(cerrado)");
    usuarios.appendRecord({7, "SIETE"});
    EXPECT_EQ(names(), "NORTE2 SUR");
    usuarios.close();
    EXPECT_EQ(names(), "(cerrado)");
    // Unlinked, the detail stays as it is.
    usuarios.open();
    grupos.setMaster(nullptr, QString());
    usuarios.appendRecord({8, "OCHO"});
    EXPECT_EQ(names(), "(cerrado)");
}

TEST_F(SqlDataSet, LockStatementRunsInTheWritesTransactionFirst)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db, QStringLiteral("Q_grupos"));
    q.setSql(QStringLiteral("select codigo, usuario, grupo, color from t_grupo order by codigo"));
    q.setKeyFields(QStringLiteral("codigo"));
    // The lock leaves a mark the update writes, so the order shows in the row.
    q.setSqlLock(QStringLiteral(
        "select codigo from t_grupo where codigo = :Old_codigo and (@bloqueado := :Old_codigo * 100) is not null "
        "for update nowait"));
    q.setSqlUpdate(QStringLiteral("update t_grupo set grupo = :grupo, color = @bloqueado where codigo = :Old_codigo"));
    q.open();
    q.edit();
    q.field("grupo").setValue("N1");
    q.post();
    EXPECT_EQ(tableRows(), "1:7:N1:100 2:7:SUR: 3:8:ESTE:65280");

    // A row another session holds: refused at once, nothing written, the edit stays.
    Connection other;
    other.setSettings(sandbox(dbName));
    other.startTransaction();
    other.scalar(QStringLiteral("select codigo from t_grupo where codigo = 2 for update"));
    q.next();
    q.edit();
    q.field("grupo").setValue("S1");
    try {
        q.post();
        ADD_FAILURE() << "the locked row was written";
    } catch (const UserError &e) {
        EXPECT_EQ(e.message(), "EL REGISTRO ESTA SIENDO MODIFICADO POR OTRO USUARIO; INTENTE NUEVAMENTE");
    }
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.field("grupo").asString(), "S1");
    other.rollback();
    q.post();
    EXPECT_EQ(tableRows(), "1:7:N1:100 2:7:S1:200 3:8:ESTE:65280");

    // A lock that finds no row (deleted meanwhile) refuses the write and the delete.
    db.execute(QStringLiteral("delete from t_grupo where codigo = 3"));
    q.last();
    q.edit();
    q.field("grupo").setValue("E1");
    try {
        q.post();
        ADD_FAILURE() << "a gone row was written";
    } catch (const UserError &e) {
        EXPECT_EQ(e.message(), "EL REGISTRO YA NO EXISTE EN LA BASE DE DATOS");
    }
    q.cancel();
    EXPECT_THROW(q.remove(), UserError);
    EXPECT_EQ(q.recordCount(), 3);

    // A failed write releases the lock it took (its transaction is rolled back).
    q.first();
    q.edit();
    q.field("grupo").setValue(QStringLiteral("X").repeated(40));
    EXPECT_THROW(q.post(), DatabaseError);
    q.cancel();
    other.startTransaction();
    EXPECT_EQ(other.scalar(QStringLiteral("select codigo from t_grupo where codigo = 1 for update nowait")).toInt(), 1);
    other.rollback();
}

TEST_F(SqlDataSet, RefreshByKeyFindsRowsTheParametersNoLongerMatch)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db, QStringLiteral("Q_grupo"));
    q.setSql(QStringLiteral("select codigo, usuario, grupo, color from t_grupo where usuario = :u and grupo = :g"));
    q.setKeyFields(QStringLiteral("codigo"));
    q.setRefreshByKey(true);
    q.param("u").setValue(7);
    q.param("g").setValue("NORTE");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    const Bookmark b = q.bookmark();
    db.execute(QStringLiteral("update t_grupo set grupo = 'NUEVO', color = 5 where codigo = 1"));
    q.refresh();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("grupo").asString(), "NUEVO");
    EXPECT_EQ(q.field("color").asInteger(), 5);
    EXPECT_TRUE(q.bookmarkValid(b));
    // refreshRecord reads by the key too.
    db.execute(QStringLiteral("update t_grupo set color = 6 where codigo = 1"));
    q.refreshRecord();
    EXPECT_EQ(q.field("color").asInteger(), 6);
    // A row gone from the database leaves.
    db.execute(QStringLiteral("delete from t_grupo where codigo = 1"));
    q.refresh();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_NO_THROW(q.refreshRecord());  // nothing to read on an empty query
}

TEST_F(SqlDataSet, GeneratedWritesKeepToTheirFieldsAndKinds)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db, QStringLiteral("Q_grupos"));
    q.setSql(QStringLiteral("select codigo, usuario, grupo, color from t_grupo order by codigo"));
    q.setKeyFields(QStringLiteral("codigo"));
    q.setUpdatableFields(QStringLiteral("grupo"));
    q.setGenerated(DataSet::WriteKind::Delete, false);
    q.open();
    // Someone else changes the colour; this query writes only the changed field it may write.
    db.execute(QStringLiteral("update t_grupo set color = 1 where codigo = 1"));
    q.edit();
    q.field("grupo").setValue("N");
    q.field("color").setValue(999);
    q.post();
    EXPECT_EQ(tableRows(), "1:7:N:1 2:7:SUR: 3:8:ESTE:65280");
    // A change of fields it may not write alone writes nothing.
    q.edit();
    q.field("color").setValue(123);
    q.post();
    EXPECT_EQ(tableRows(), "1:7:N:1 2:7:SUR: 3:8:ESTE:65280");
    EXPECT_FALSE(q.canModify(DataSet::WriteKind::Delete));
    EXPECT_TRUE(q.canModify(DataSet::WriteKind::Insert));
    EXPECT_THROW(q.remove(), Exception);
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(SqlDataSet, ReadingRowsReportsItsProgress)
{
    ZRZ_REQUIRE_SANDBOX();
    SqlQuery q(&db, QStringLiteral("Q_numeros"));
    q.setSql(QStringLiteral("select seq from seq_1_to_25 order by seq"));
    QList<QPair<int, int>> avisos;
    q.setFetchProgress([&](int filas, int total) { avisos << qMakePair(filas, total); }, 10);
    q.open();
    EXPECT_EQ(q.recordCount(), 25);
    EXPECT_EQ(avisos, (QList<QPair<int, int>>{{0, 25}, {10, 25}, {20, 25}, {25, 25}}));
    // A refresh reads again with it; switched off it says nothing.
    avisos.clear();
    q.refresh();
    EXPECT_EQ(avisos.size(), 4);
    q.setFetchProgress({});
    avisos.clear();
    q.refresh();
    EXPECT_TRUE(avisos.isEmpty());
}
