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

// Base 0 follows the C prefixes: "0x10" reads as 16, "010" as 8 and "10" as 10. An unset variable
// or a text that is not a number gives `defecto`.
quint64 entorno(const char *nombre, quint64 defecto)
{
    bool ok = false;
    const quint64 v = qEnvironmentVariable(nombre).toULongLong(&ok, 0);
    return ok ? v : defecto;
}

// Every draw comes from one generator, in call order, so adding, removing or moving a draw changes
// all the input after it for the same seed.
class Azar {
public:
    explicit Azar(quint64 semilla) : m_gen(semilla) {}
    // Both ends are included and `a` must not exceed `b`.
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_gen); }
    // The draw runs from 0 to 99, so 0 is never true and 100 always is.
    bool moneda(int porciento) { return entre(0, 99) < porciento; }

    // Mostly upper-case hex, sometimes lower case, odd lengths or any character at all.
    QString hex(int maximo)
    {
        static const char digitos[] = "0123456789ABCDEF";
        const int n = entre(0, maximo);
        QString s;
        s.reserve(n);
        // About one string in four gets noise, 5% per character; the rest stay close to plain hex.
        // Noise starts at 1, so no null character is put in.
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

    QByteArray bytes(int n)
    {
        QByteArray b(n, '\0');
        for (char &c : b)
            c = char(entre(0, 255));
        return b;
    }

    // Codes that exist, codes that do not, and odd texts.
    QString codigo()
    {
        // Cases 0 and 1 share a branch to double its weight: a draw of 0x0C gives "210C". Case 4
        // skips toUpper and so gives lower-case hex digits, and the default gives up to six
        // characters, possibly none.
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

// Limits a test loop by time when the seconds are not zero, and by rounds otherwise. The clock
// starts on construction, so create it right before the loop.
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

// The fixture points the global TesviCore at its own core for one test. `dir` is declared before
// `core` because the core takes its path, and members are destroyed in reverse, so the folder
// outlives the core.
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
                // A code may have from none to six characters, so it is padded or cut to four
                // before its two bytes are swapped: "210C" goes in as "0C21".
                const QString c = azar.codigo().leftJustified(4, QLatin1Char('0'), true);
                frente += c.mid(2, 2) + c.left(2);
            }
            cadena = frente + cadena;
        }
        QStringList pids;
        for (int k = azar.entre(0, azar.moneda(2) ? 3000 : 30); k > 0; --k)
            pids << azar.codigo();
        // The call changes `pids` in place, so the comparison needs a copy taken before it.
        const QStringList antes = pids;
        ASSERT_NO_THROW(sino.datos_PIDS(cadena, pids, snatshop)) << "round " << i << " seed " << semilla;
        // This also protects the loop below, which reads `pids` at every index of the old list.
        ASSERT_GE(pids.size(), antes.size()) << "round " << i;
        // Only a snapshot call may add entries; without it the list keeps its exact length.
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

namespace {

// Low byte first: le(0x1234, 2) gives 34 12.
QByteArray le(quint32 v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// A GPS item: mostly a valid date, sometimes anything.
QByteArray item(Azar &a)
{
    QByteArray f;
    if (a.moneda(80))
        f = QByteArray() + char(a.entre(1, 31)) + char(a.entre(1, 12)) + char(a.entre(0, 99)) + char(a.entre(0, 23))
            + char(a.entre(0, 59)) + char(a.entre(0, 59));
    else
        f = a.bytes(6);
    return f + a.bytes(13);
}

// The count says 1 to 3, but a single 19-byte item follows, so the decoder also meets counts
// larger than the data behind them. A lone zero means no item.
QByteArray gps(Azar &a) { return a.moneda(15) ? QByteArray(1, '\0') : char(a.entre(1, 3)) + item(a); }

// Gives 2 * n bytes. A known code goes low byte first, so 0x0C followed by 0x21 stands for 210C;
// about three in ten are any two bytes.
QByteArray codigos(Azar &a, int n)
{
    static const quint8 conocidos[] = {0x04, 0x05, 0x0C, 0x0D, 0x0F, 0x10, 0x11, 0x14, 0x2F, 0x31, 0x33, 0x43, 0x44, 0x0B};
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += a.moneda(70) ? QByteArray() + char(conocidos[a.entre(0, 13)]) + char(0x21) : a.bytes(2);
    return b;
}

// Data of one frame type, laid out as the device sends it, with random contents.
QByteArray datos(Azar &a, const QByteArray &tipo)
{
    const QByteArray estado = a.bytes(34);
    const int n = a.entre(0, 12);
    // The type is read high byte first: 0x40 and 0x05 make 0x4005. `tipo` must hold at least two
    // bytes.
    switch ((quint8(tipo.at(0)) << 8) | quint8(tipo.at(1))) {
    case 0x1001:
        // Zeros in the random text become 'x', so the only terminator is the one added after it.
        return estado + gps(a) + a.bytes(a.entre(0, 5)).replace('\0', 'x') + char(0) + "HW" + char(0) + le(n, 2)
               + codigos(a, n);
    case 0x1002:
        return estado + gps(a);
    case 0x1003:
        return {};
    case 0x4001:
        return a.bytes(1) + estado + gps(a) + char(n) + a.bytes(2 * n);
    case 0x4002: {
        const int g = a.entre(0, 4), s = a.entre(0, 8);
        return estado + a.bytes(2) + char(n) + codigos(a, n) + char(g) + char(s) + a.bytes(g * s);
    }
    case 0x4004:
    case 0x4006:
        // Type 0x4006 carries one more byte than 0x4004 between the state block and the count.
        return estado + (tipo.at(1) == 6 ? a.bytes(1) : QByteArray()) + char(n) + codigos(a, n);
    case 0x4005: {
        const QByteArray foto = char(n) + codigos(a, n) + a.bytes(a.entre(0, 30));
        return estado + a.bytes(1) + foto;
    }
    case 0x4007:
        // The remainder keeps the count between 0 and 3, with six bytes for each group.
        return a.bytes(4) + estado + gps(a) + char(n % 4) + a.bytes(6 * (n % 4));
    case 0x4009:
        return a.bytes(4) + item(a);
    default:
        return a.bytes(a.entre(0, 80));
    }
}

// A whole frame, then now and then broken: cut, with bytes changed, inserted or removed.
QByteArray trama(Azar &a)
{
    static const char *const tipos[] = {"1001", "1002", "1003", "4001", "4002", "4004", "4005", "4006", "4007", "4009", "2002"};
    const QByteArray tipo = QByteArray::fromHex(tipos[a.entre(0, 10)]);
    // With the two marks and the length in front, the header up to the type takes 2 + 2 + 1 + 2 +
    // 18 + 2 = 27 bytes.
    const QByteArray cuerpo = char(a.entre(0, 255)) + QByteArray("ID") + a.bytes(18) + tipo + datos(a, tipo) + a.bytes(2)
                              + "\r\n";
    // The length counts the whole frame, hence the 4 for the marks and the length itself. The
    // breakages below do not update it, so a cut or grown frame disagrees with its own length.
    QByteArray f = QByteArray("\x40\x40") + le(quint32(cuerpo.size() + 4), 2) + cuerpo;
    // Values 4 and 5 leave the frame whole, about one in three.
    switch (a.entre(0, 5)) {
    case 0:
        f.truncate(a.entre(0, int(f.size())));
        break;
    case 1:
        for (int k = a.entre(1, 4); k > 0; --k)
            f[a.entre(0, int(f.size()) - 1)] = char(a.entre(0, 255));
        break;
    case 2:
        // Starting at 27 keeps the header intact, so the damage falls on the data or the tail. The
        // smallest whole frame has 31 bytes, so the range is never empty.
        f.insert(a.entre(27, int(f.size())), a.bytes(a.entre(1, 6)));
        break;
    case 3:
        f.remove(a.entre(27, int(f.size()) - 1), a.entre(1, 6));
        break;
    default:
        break;
    }
    return f;
}

} // namespace

TEST_F(SinocastelFuzz, FramesNeverReadPastTheirEnd)
{
    Azar azar(semilla);
    const Ronda ronda;
    quint64 i = 0;
    for (; ronda.otra(i); ++i) {
        const QByteArray f = azar.moneda(5) ? azar.bytes(azar.entre(0, 120)) : trama(azar);
        for (const bool zeb : {false, true}) {
            // The starting text is neither empty nor ended by a line break, so a call that leaves
            // `registro` untouched fails the check below.
            QString registro = QStringLiteral("previous");
            QByteArray r;
            try {
                r = zeb ? sino.obd2_213G_ZEB(f, registro) : sino.obd2_213G(f, registro);
            } catch (const std::exception &) {
                // Only the plain entry point, and only for a frame shorter than its header.
                ASSERT_FALSE(zeb) << "round " << i;
                ASSERT_LT(f.size(), 27) << "round " << i;
                continue;
            }
            ASSERT_TRUE(r.isEmpty() || r.size() == 41 || r.size() == 31 || r.size() == 35) << "round " << i;
            ASSERT_TRUE(registro.isEmpty() || registro.endsWith(QStringLiteral("\r\n"))) << "round " << i;
            if (!r.isEmpty()) {
                ASSERT_EQ(r.left(2), QByteArray("\x40\x40")) << "round " << i;
                // The reply sizes accepted above all fit in one byte, so the low byte of the
                // length is enough.
                ASSERT_EQ(quint8(r.at(2)), r.size()) << "round " << i;
                ASSERT_TRUE(r.endsWith("\r\n")) << "round " << i;
            }
        }
    }
    RecordProperty("rounds", int(i));
}

TEST_F(SinocastelFuzz, QueryFrameAlwaysFitsItsLength)
{
    Azar azar(semilla);
    // The round count is fixed here; the rounds and seconds variables do not apply, only the seed
    // does.
    for (int i = 0; i < 2000; ++i) {
        const QString id = azar.hex(24);
        const QString f = sino.generar_consulta_comando(id, azar.codigo());
        ASSERT_TRUE(f.isEmpty() || f.size() == 72) << i;
    }
}
