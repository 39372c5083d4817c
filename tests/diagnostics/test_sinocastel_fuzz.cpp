// Randomized input for the OBD decoder: a fixed seed and a fixed number of rounds, so a failure
// repeats. ZRZ_FUZZ_SEED, ZRZ_FUZZ_ROUNDS and ZRZ_FUZZ_SECONDS (a time-boxed run) override them.
// For memory errors build with -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined".
#include "dTesviCore.h"
#include "usinocastel.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

quint64 entorno(const char *nombre, quint64 defecto)
{
    bool ok = false;
    const quint64 v = qEnvironmentVariable(nombre).toULongLong(&ok, 0);
    return ok ? v : defecto;
}

class Azar {
public:
    explicit Azar(quint64 semilla) : m_gen(semilla) {}
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_gen); }
    bool moneda(int porciento) { return entre(0, 99) < porciento; }

    // Mostly upper-case hex, sometimes lower case, odd lengths or any character at all.
    QString hex(int maximo)
    {
        static const char digitos[] = "0123456789ABCDEF";
        const int n = entre(0, maximo);
        QString s;
        s.reserve(n);
        const int ruido = entre(0, 3) == 0 ? 5 : 0;
        for (int i = 0; i < n; ++i) {
            if (moneda(ruido))
                s += QChar(char16_t(entre(1, 0x2FF)));
            else if (moneda(1))
                s += QLatin1Char("abcdef"[entre(0, 5)]);
            else
                s += QLatin1Char(digitos[entre(0, 15)]);
        }
        return s;
    }

    // Codes that exist, codes that do not, and odd texts.
    QString codigo()
    {
        switch (entre(0, 5)) {
        case 0:
        case 1:
            return QStringLiteral("21%1").arg(entre(0, 0x5A), 2, 16, QLatin1Char('0')).toUpper();
        case 2:
            return QStringLiteral("%1").arg(entre(0, 0x1FFF), 4, 16, QLatin1Char('0')).toUpper();
        case 3:
            return QStringLiteral("9FFE");
        case 4:
            return QStringLiteral("%1").arg(entre(0, 0xFFFF), 4, 16, QLatin1Char('0'));
        default:
            return hex(6);
        }
    }

private:
    std::mt19937_64 m_gen;
};

class Ronda {
public:
    Ronda() : m_rondas(entorno("ZRZ_FUZZ_ROUNDS", 20000)), m_segundos(entorno("ZRZ_FUZZ_SECONDS", 0))
    {
        m_reloj.start();
    }
    bool otra(quint64 i) const
    {
        return m_segundos ? m_reloj.elapsed() < qint64(m_segundos) * 1000 : i < m_rondas;
    }

private:
    quint64 m_rondas;
    quint64 m_segundos;
    QElapsedTimer m_reloj;
};

class SinocastelFuzz : public ::testing::Test {
protected:
    void SetUp() override { TesviCore = core.get(); }
    void TearDown() override
    {
        core->vaciar_log();
        TesviCore = nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<TTesviCore> core = std::make_unique<TTesviCore>(nullptr, dir.path());
    Tsinocastel sino;
    const quint64 semilla = entorno("ZRZ_FUZZ_SEED", 0x5EED0213);
};

} // namespace

TEST_F(SinocastelFuzz, DatosPIDSNeverThrowsAndKeepsEveryEntry)
{
    Azar azar(semilla);
    const Ronda ronda;
    quint64 i = 0;
    for (; ronda.otra(i); ++i) {
        const bool snatshop = azar.moneda(40);
        QString cadena = azar.hex(azar.moneda(5) ? 4000 : 200);
        if (snatshop && azar.moneda(50)) {
            // A count byte and codes in front, more or fewer than it says.
            QString frente = QStringLiteral("%1").arg(azar.entre(0, 255), 2, 16, QLatin1Char('0')).toUpper();
            for (int k = azar.entre(0, 20); k > 0; --k) {
                const QString c = azar.codigo().leftJustified(4, QLatin1Char('0'), true);
                frente += c.mid(2, 2) + c.left(2);
            }
            cadena = frente + cadena;
        }
        QStringList pids;
        for (int k = azar.entre(0, azar.moneda(2) ? 3000 : 30); k > 0; --k)
            pids << azar.codigo();
        const QStringList antes = pids;
        ASSERT_NO_THROW(sino.datos_PIDS(cadena, pids, snatshop)) << "round " << i << " seed " << semilla;
        ASSERT_GE(pids.size(), antes.size()) << "round " << i;
        if (!snatshop) {
            ASSERT_EQ(pids.size(), antes.size()) << "round " << i;
        }
        for (qsizetype k = 0; k < antes.size(); ++k) {
            if (pids.at(k) != antes.at(k)) {
                ASSERT_GT(pids.at(k).size(), 4) << "round " << i; // a decoded line, never a cut code
            }
        }
    }
    RecordProperty("rounds", int(i));
}
