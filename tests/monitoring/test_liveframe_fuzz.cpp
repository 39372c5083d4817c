// Random and mutated payloads through the live-frame parser and rules, with a fixed seed:
// nothing crashes or throws, and whatever is accepted holds usable values.
#include "Fo_principal.h"
#include "LiveFrame.h"
#include "MapaPrincipal.h"
#include "base/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace LiveFrame;

namespace {

// The first and last seeds carry 16 values, the second 17 with an extra text before the id, and
// the third 18 with a date that has no time of day. The last one also puts a comma inside quotes
// and uses exponents and signed zeros, so its mutations start close to the quoting and number
// rules.
const QByteArray kSeeds[] = {
    "POSICION,864895031234567,1,-12.046374,-77.042793,45.5,123.9,05/03/2024 14:05:09,0,12.6,4.1,x,000010000000,1.5,2.5,0",
    "EVENTO GEOCERCA,ENTRADA GEOCERCA,864895031234567,7,-12.04,-77.04,0,0,05/03/2024 14:05:09,2,12.6,4.1,,000010000000,0,0,0",
    "BOTON SOS,123,2,0,-77.0,0,0,05/03/2024,1,12,4,,000000000000,0,0,0,extra,extra",
    "\"PERDIDA DE SE?AL\",\"1,2\",1002,1e2,-1E1,1.0e-3,359.99,31/12/2023 23:59:59,3,0,0,0,0,-0,+0,0",
};

// The null byte needs the (count, character) constructor, because a "\0" literal would convert to
// an empty array. 2147483648 is one above the largest 32-bit int, and 29/02/2023 is well formed
// but not a real day. The last piece brings 15 commas at once and shifts the values behind it.
const QByteArray kPieces[] = {
    ",", "\"", "\"\"", " ", "EVENTO GEOCERCA", "SE?AL", "1e999", "-1e999", "NAN", "INF", "0", "-0", "90", "181",
    "1e308", "2147483648", "-2147483649", "99/99/9999 99:99:99", "29/02/2023 10:00:00", "31/12/9999 23:59:59",
    "01/01/0000 00:00:00", "\xc3\x91", "\xff", "\xc3", "\xed\xa0\x80", "\xf0\x9f\x9a\x97", QByteArray(1, '\0'),
    "\r\n", "\t", ".", "E", "+", "-", "$FF", "0x1F", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
};

// Takes the seed by value, so the table stays intact. Each round works on the result of the one
// before, which may already be empty.
QByteArray mutate(QByteArray s, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> op(0, 6);
    const int rounds = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int r = 0; r < rounds; ++r) {
        // The upper bound is the size itself, so an insertion can also land after the last byte.
        const int pos = s.isEmpty() ? 0 : std::uniform_int_distribution<int>(0, int(s.size()))(rng);
        const QByteArray &piece = kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(rng)];
        switch (op(rng)) {
        case 0: // flip a byte
            // Since pos may equal the size, it is clamped to the last byte here.
            if (!s.isEmpty())
                s[std::min<qsizetype>(pos, s.size() - 1)] = char(rng());
            break;
        case 1: // insert a piece
            s.insert(pos, piece);
            break;
        case 2: // delete a run
            s.remove(pos, std::uniform_int_distribution<int>(1, 12)(rng));
            break;
        case 3: // replace the value at pos by a piece
        {
            // In "a,bb,c" with pos 3 the commas at 1 and 4 enclose "bb", which is replaced. With
            // pos 0 the search starts from -1, which Qt takes as the last character, so start can
            // lie behind end.
            const qsizetype start = s.lastIndexOf(',', pos - 1) + 1;
            qsizetype end = s.indexOf(',', pos);
            if (end < 0)
                end = s.size();
            // The max turns that negative length into 0, and the piece is then inserted without
            // removing anything.
            s.replace(start, std::max<qsizetype>(0, end - start), piece);
            break;
        }
        case 4: // duplicate a slice
            s.insert(pos, s.mid(0, std::uniform_int_distribution<int>(0, 40)(rng)));
            break;
        case 5: // grow a value a lot
            // From 309 nines on, the number no longer fits a double.
            s.insert(pos, QByteArray(std::uniform_int_distribution<int>(100, 5000)(rng), '9'));
            break;
        default: // cut the tail
            s.truncate(pos);
            break;
        }
    }
    return s;
}

// Text or raw bytes is decided once for the whole payload. The commas start at index 0 and follow
// at steps of 1 to 12, 6.5 on average, so about 100 bytes give some 16 of them.
QByteArray randomBytes(std::mt19937 &rng)
{
    QByteArray s(std::uniform_int_distribution<int>(0, 300)(rng), Qt::Uninitialized);
    const bool printable = rng() % 2;
    for (char &c : s)
        c = printable ? char(std::uniform_int_distribution<int>(0x20, 0x7e)(rng)) : char(rng());
    // Commas now and then, so the value count varies around 16.
    for (int i = 0; i < int(s.size()); i += 1 + int(rng() % 12))
        s[i] = ',';
    return s;
}

// Must return void, because a failed ASSERT leaves the function with a plain return. The caller
// then has to ask for the fatal failure itself.
void checkResult(const Parsed &p)
{
    EXPECT_EQ(p.hasFrame(), p.reason.isEmpty());
    // Checked before the early return, so a geofence is also examined when the payload gave no
    // frame.
    if (p.geofence) {
        EXPECT_LE(p.geofence->text.size(), kGeofenceTextMax);
        EXPECT_TRUE(p.geofence->speech.startsWith(QStringLiteral("FECHA ")));
    }
    if (!p.hasFrame())
        return;
    const Frame &f = p.frame;
    ASSERT_TRUE(std::isfinite(f.lat) && std::fabs(f.lat) <= 90);
    ASSERT_TRUE(std::isfinite(f.lon) && std::fabs(f.lon) <= 180);
    ASSERT_TRUE(std::isfinite(f.speed) && std::isfinite(f.supplyVoltage) && std::isfinite(f.batteryVoltage) &&
                std::isfinite(f.sensor1) && std::isfinite(f.sensor2));
    ASSERT_TRUE(f.time.isValid());
    // The last seed and one of the pieces carry this damaged word, so the parser has to have
    // replaced it by now.
    EXPECT_FALSE(f.eventName.contains(QStringLiteral("SE?AL"), Qt::CaseInsensitive));

    // The rules take whatever the parser accepts.
    const QDateTime stored(QDate(2024, 3, 5), QTime(14, 0));
    const Position pos = position(f, -12, -77, 3);
    // A mutated time may lie before the stored one or thousands of years after it; the minutes
    // must still not go negative.
    const Waiting w = waiting(5, 30, pos.speed, stored, f.time);
    EXPECT_GE(w.minutes, 0);
    (void)isOlder(stored, f.time);
    const FollowNotice n = followNotice(f.eventName, pos.speed, 4);
    (void)followSpeech(n, f.eventName, f.id, pos.speed, f.time, QStringLiteral(" X"));
    EXPECT_TRUE(TFor_principal::texto_info(f.id, f.time, pos.speed, f.batteryVoltage, f.supplyVoltage).startsWith(f.id + '\n'));
    EXPECT_TRUE(MapaPrincipal::etiqueta(f.id, f.time, QString(), QString(), f.status, pos.speed).startsWith(f.id));
}

} // namespace

TEST(LiveFrameFuzz, RandomAndMutatedPayloadsNeverCrashOrThrow)
{
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(15, 0)));
    // The engine's sequence is fixed by the standard but that of the distributions is not, so
    // payloads repeat between runs with the same library, not necessarily between libraries.
    std::mt19937 rng(20240305u);
    int frames = 0;
    int geofences = 0;
    // One payload in three is random, 10000 in all; the other 20000 are mutated seeds.
    for (int i = 0; i < 30000; ++i) {
        QByteArray payload;
        switch (i % 3) {
        case 0:
            payload = randomBytes(rng);
            break;
        default:
            payload = mutate(kSeeds[rng() % std::size(kSeeds)], rng);
            break;
        }
        Parsed p;
        ASSERT_NO_THROW(p = parsePayload(payload)) << payload.toHex().toStdString();
        checkResult(p);
        // An ASSERT inside checkResult ends only that call. This stops the loop and prints the
        // payload in hex, as it may hold unprintable bytes.
        if (::testing::Test::HasFatalFailure())
            FAIL() << "payload " << payload.toHex().toStdString();
        frames += p.hasFrame();
        geofences += p.geofence.has_value();
    }
    Clock::reset();
    // The mutations keep a fair share of frames readable, so the rules above were exercised.
    EXPECT_GT(frames, 1000);
    EXPECT_GT(geofences, 100);
}
