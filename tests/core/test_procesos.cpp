#include "uprocesos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

// Runs copies of bash under a unique executable name, in two folders.
class TProcesosTest : public ::testing::Test {
protected:
    // A copy waits with a builtin on its open standard input: a child it forked (as for `sleep`)
    // would carry the copy's name until its exec and be counted as one more copy.
    const QString kEspera = QStringLiteral("read -t 30; true");
    QTemporaryDir dirA, dirB;
    QString name = QStringLiteral("zrzprobe_%1").arg(QRandomGenerator::global()->generate());
    std::vector<std::unique_ptr<QProcess>> procs;

    QString copyTo(const QTemporaryDir &dir, const QString &fileName)
    {
        const QString path = QDir(dir.path()).filePath(fileName);
        QFile::copy(QStringLiteral("/bin/bash"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        return path;
    }
    QProcess *start(const QString &exe, const QString &script)
    {
        auto p = std::make_unique<QProcess>();
        p->start(exe, {QStringLiteral("-c"), script});
        EXPECT_TRUE(p->waitForStarted());
        procs.push_back(std::move(p));
        return procs.back().get();
    }
    void TearDown() override
    {
        for (auto &p : procs) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
    static bool activo(pid_t pid) { return TProcesos::ProcesoActivo(pid); }
    // A started process shows its new executable only once exec has run: wait for it.
    static void aparecen(const QString &exe, int n)
    {
        for (int i = 0; i < 300 && TProcesos::ContarOtrasInstancias(exe) < n; ++i)
            QThread::msleep(10);
    }
    static QList<pid_t> listar(const QString &exe) { return TProcesos::ListarProcesos(exe); }
    // A killed process needs a moment before the system shows it ended.
    static bool endsSoon(pid_t pid)
    {
        for (int i = 0; i < 100 && activo(pid); ++i)
            QThread::msleep(10);
        return !activo(pid);
    }
};

TEST_F(TProcesosTest, CountsSameNameInAnyFolderButNotOthersOrSelf)
{
    const QString a = copyTo(dirA, name), b = copyTo(dirB, name), other = copyTo(dirA, name + "x");
    start(a, kEspera);
    start(b, kEspera);
    start(other, kEspera);
    aparecen(name, 2);
    EXPECT_EQ(TProcesos::ContarOtrasInstancias(name), 2);
    EXPECT_EQ(TProcesos::ContarOtrasInstancias(name.toUpper()), 2);
    EXPECT_EQ(TProcesos::ContarOtrasInstancias(QStringLiteral("no-such-program")), 0);
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    EXPECT_FALSE(listar(QFileInfo(self).fileName()).contains(pid_t(QCoreApplication::applicationPid())));
}

TEST_F(TProcesosTest, ClosesPoliteOnesAndKillsStubbornOnes)
{
    const QString a = copyTo(dirA, name);
    QProcess *polite = start(a, kEspera);
    QProcess *stubborn = start(a, QStringLiteral("trap '' TERM; echo listo; while :; do %1; done").arg(kEspera));
    EXPECT_TRUE(stubborn->waitForReadyRead(5000)); // the trap is installed
    aparecen(name, 2);
    const pid_t pPolite = pid_t(polite->processId()), pStubborn = pid_t(stubborn->processId());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(TProcesos::CerrarOtrasInstancias(name, 400), 2);
    EXPECT_GE(t.elapsed(), 400); // waited for the stubborn one
    EXPECT_TRUE(endsSoon(pPolite));
    EXPECT_TRUE(endsSoon(pStubborn));
}

TEST_F(TProcesosTest, NoWaitWhenAllCloseQuickly)
{
    const QString a = copyTo(dirA, name);
    start(a, kEspera);
    aparecen(name, 1);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(TProcesos::CerrarOtrasInstancias(name, 5000), 1);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(TProcesos::CerrarOtrasInstancias(name, 5000), 0);
}
