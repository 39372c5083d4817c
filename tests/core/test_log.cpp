/*
 * Exercises the text log through real files in a temporary folder, with Clock pinned to 31 March
 * 2025, 09:15:02.007, so that file names, stamps and the notion of "today" are predictable. The
 * tests write through TTesviCore, or straight through FileLog where a small size limit is needed,
 * then empty the log's buffer before reading the files back. Building a TTesviCore also tidies the
 * folder, so files meant to be tidied are laid out beforehand.
 */
#include "ScriptedDialogs.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dTesviCore.h"
#include "os/FileLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

namespace {

// The time is set after closing, because writing would stamp the file with the real current time.
// The folder must exist already, as opening a file does not create it.
void touch(const QString &path, const QDateTime &when, const QByteArray &content = "x\n")
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    f.close();
    struct utimbuf t;
    t.actime = t.modtime = when.toSecsSinceEpoch();
    ::utime(path.toLocal8Bit().constData(), &t);
}

QString readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

class LogTest : public ::testing::Test {
protected:
    // The fixed clock is shared by the whole process, hence the reset in TearDown. It is set
    // before a core is built because the start-up tidying depends on the date.
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2025, 3, 31), QTime(9, 15, 2, 7))); }
    void TearDown() override { Clock::reset(); }
    QTemporaryDir dir;
    QString logs() const { return QDir(dir.path()).filePath("Logs"); }
};

} // namespace

TEST_F(LogTest, WritesTaggedLinesInTheLayout)
{
    TTesviCore core(nullptr, dir.path());
    core.registrar_log("   \t ", "log");
    core.registrar_log("x", "log");
    core.registrar_log("y", "log", TTesviCore::NivelLog::Error);
    core.registrar_error("mqtt: ", Exception("M", "ESocket"));
    // These two differ in the leading number and the capital letter. The numbered text must stay
    // out of the error file, while the plain one must be written.
    core.registrar_error("mqtt: ", Exception("10054 Connection reset by peer.", "ESocket"));
    core.registrar_error("mqtt: ", Exception("connection reset by peer.", "ESocket"));
    core.vaciar_log();

    const QString log = readAll(QDir(logs()).filePath("log_2025_03.00.log"));
    const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    // The three lines are the START header, x and y: the blank message adds none, and errors go to
    // their own file.
    ASSERT_EQ(lines.size(), 3) << log.toStdString();
    EXPECT_TRUE(lines[0].startsWith("#[START LOG 2025-03-31 09:15:02:007]"));
    EXPECT_TRUE(lines[1].startsWith("2025-03-31 09:15:02:007[TID "));
    EXPECT_TRUE(lines[1].contains("][INFO   ] x [log_2025_03]"));
    EXPECT_TRUE(lines[1].endsWith("x [log_2025_03]"));
    EXPECT_TRUE(lines[2].contains("][ERROR  ] y [log_2025_03]"));

    const QString err = readAll(QDir(logs()).filePath("error_2025_03.00.log"));
    EXPECT_TRUE(err.contains("] mqtt: ESocket: M [error_2025_03]"));
    EXPECT_FALSE(err.contains("10054"));
    EXPECT_TRUE(err.contains("mqtt: ESocket: connection reset by peer. [error_2025_03]"));
}

TEST_F(LogTest, NewMonthStartsNewFiles)
{
    TTesviCore core(nullptr, dir.path());
    core.registrar_log("marzo", "log");
    // The same core stays alive across the change of month, so the file name has to follow the
    // clock at the time of writing.
    Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(0, 0, 1)));
    core.registrar_log("abril", "log");
    core.vaciar_log();
    EXPECT_TRUE(readAll(QDir(logs()).filePath("log_2025_03.00.log")).contains("marzo"));
    EXPECT_TRUE(readAll(QDir(logs()).filePath("log_2025_04.00.log")).contains("abril"));
}

TEST_F(LogTest, StartMovesEarlierDaysAndKeepsSameNames)
{
    QDir().mkpath(QDir(logs()).filePath("anteriores"));
    const QString ant = QDir(logs()).filePath("anteriores");
    touch(QDir(logs()).filePath("log_2025_03.00.log"), QDateTime(QDate(2025, 3, 30), QTime(18, 0)), "nuevo\n");
    touch(QDir(ant).filePath("log_2025_03.00.log"), QDateTime(QDate(2025, 3, 20), QTime(8, 0)), "viejo\n");
    touch(QDir(logs()).filePath("error_2025_03.00.log"), QDateTime(QDate(2025, 3, 31), QTime(1, 0)), "hoy\n");
    // Both files are over 30 times 24 hours old at the fixed time, yet only the February one, 31
    // calendar days back, must go. A cut by elapsed hours would remove both.
    touch(QDir(ant).filePath("old_2025_02.00.log"), QDateTime(QDate(2025, 2, 28), QTime(23, 0)));
    touch(QDir(ant).filePath("keep_2025_03.00.log"), QDateTime(QDate(2025, 3, 1), QTime(0, 30)));

    TTesviCore core(nullptr, dir.path());
    EXPECT_FALSE(QFileInfo::exists(QDir(logs()).filePath("log_2025_03.00.log")));
    EXPECT_TRUE(QFileInfo::exists(QDir(logs()).filePath("error_2025_03.00.log"))); // today's stays
    EXPECT_EQ(readAll(QDir(ant).filePath("log_2025_03.00.log")), "viejo\n");
    // On a name clash the archived file keeps its name, and the newcomer gets its own modification
    // time, 30 March 18:00:00, before the extension.
    EXPECT_EQ(readAll(QDir(ant).filePath("log_2025_03.00.20250330-180000.log")), "nuevo\n");
    EXPECT_FALSE(QFileInfo::exists(QDir(ant).filePath("old_2025_02.00.log")));
    EXPECT_TRUE(QFileInfo::exists(QDir(ant).filePath("keep_2025_03.00.log")));
}

TEST_F(LogTest, RotatesPastTheSizeLimit)
{
    QDir().mkpath(logs());
    {
        FileLog log(logs(), 1000);
        for (int i = 0; i < 40; ++i)
            log.info(QString("line %1 ").arg(i) + QString(40, 'a'), "big_2025_03");
        log.flush();
    }
    const QString cur = QDir(logs()).filePath("big_2025_03.00.log");
    const QString prev = QDir(logs()).filePath("big_2025_03.01.log");
    EXPECT_TRUE(QFileInfo::exists(prev));
    // The slack of 200 bytes allows for a line or header that goes past the limit.
    EXPECT_LE(QFileInfo(cur).size(), 1000 + 200);
    EXPECT_TRUE(readAll(cur).contains("#[ROTATE LOG "));
    EXPECT_TRUE(readAll(cur).contains("line 39 "));
    // However many rotations the forty lines cause, one previous file is kept.
    EXPECT_FALSE(QFileInfo::exists(QDir(logs()).filePath("big_2025_03.02.log")));
}

TEST_F(LogTest, UnwritableFolderLeavesNoLogAndGoesOn)
{
    QFile blocker(dir.filePath("blocked"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    // "Logs" cannot be made under a plain file.
    ScriptedDialogsScope dialogs;
    TTesviCore core(nullptr, dir.filePath("blocked"));
    EXPECT_FALSE(core.log_activo());
    core.registrar_log("x", "log"); // writes nothing, raises nothing
    // The one dialog comes from the failed start; the later write must not add another.
    EXPECT_EQ(dialogs->shown().size(), 1);
}
