// Live frames: splitting, reading the 16 values, and the handler's rules, as tables of cases.
#include "Fo_principal.h"
#include "LiveFrame.h"
#include "MapaPrincipal.h"
#include "base/Clock.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace LiveFrame;

namespace {

// Fixed "now", chosen later than the 14:05:09 in the sample frame so that a time taken from the
// clock can't be mistaken for one read from the frame.
const QDateTime kNow(QDate(2024, 3, 5), QTime(15, 0, 0));

// A valid frame of 16 values; `changes` replaces values by index.
QStringList frame(std::initializer_list<std::pair<int, QString>> changes = {})
{
    // The position gives each value its meaning: 0 event, 1 id, 2 code, 3 and 4 latitude and
    // longitude, 5 speed, 6 course, 7 time, 8 alert flag, 9 supply voltage, 10 battery voltage, 12
    // status, 13 and 14 sensors. Values 11 and 15 must be present but are not read.
    QStringList v = {QStringLiteral("POSICION"), QStringLiteral("864895031234567"), QStringLiteral("1"),
                     QStringLiteral("-12.046374"), QStringLiteral("-77.042793"), QStringLiteral("45.5"),
                     QStringLiteral("123.9"), QStringLiteral("05/03/2024 14:05:09"), QStringLiteral("0"),
                     QStringLiteral("12.6"), QStringLiteral("4.1"), QStringLiteral("x"),
                     QStringLiteral("000010000000"), QStringLiteral("1.5"), QStringLiteral("2.5"),
                     QStringLiteral("0")};
    // Changes replace values and cannot add any, so an index must lie between 0 and 15.
    for (const auto &[i, s] : changes)
        v[i] = s;
    return v;
}

// Nothing is quoted here. A value that contains a comma must bring its own quotes or it will split
// in two.
QString text(const QStringList &v) { return v.join(QLatin1Char(',')); }

// Tests that depend on the current time use this fixture. The clock is released afterwards so that
// the fixed time does not leak into other tests.
class LiveFrameTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setFixed(kNow); }
    void TearDown() override { Clock::reset(); }
};

} // namespace

TEST(LiveFrameSplit, Cases)
{
    struct Case {
        const char *name;
        const char *text;
        QStringList values;
    };
    // A quote has meaning just at the start of a value: a"b stays as it is, while "a,b" loses its
    // quotes and keeps its comma. The closing quote ends the value even without a comma, so
    // "ab"cd,x gives three values. An unclosed quote is tolerated and takes the rest of the text.
    const Case cases[] = {
        {"empty text gives no values", "", {}},
        {"plain", "a,b,c", {"a", "b", "c"}},
        {"blanks stay in values", " a , b c ,d", {" a ", " b c ", "d"}},
        {"empty values between commas", "a,,b", {"a", "", "b"}},
        {"leading comma", ",a", {"", "a"}},
        {"trailing comma gives a last empty value", "a,b,", {"a", "b", ""}},
        {"comma only", ",", {"", ""}},
        {"quoted value may hold commas", "\"a,b\",c", {"a,b", "c"}},
        {"doubled quote inside quotes", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"quote inside a value is literal", "a\"b,c", {"a\"b", "c"}},
        {"text after a closing quote is a value of its own", "\"ab\"cd,x", {"ab", "cd", "x"}},
        {"unterminated quote runs to the end", "a,\"b,c", {"a", "b,c"}},
        {"empty quoted value", "\"\",a", {"", "a"}},
        {"tabs and line breaks do not split", "a\tb,c\r\n", {"a\tb", "c\r\n"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitValues(QString::fromUtf8(c.text)), c.values) << c.name;
}

TEST(LiveFrameSplit, PayloadMustBeUtf8)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok;
    };
    // The literals are split after a hex escape because C++ would otherwise take the following "A"
    // as another hex digit. The refused cases cover bytes that can't start a character, a sequence
    // cut off at the end, and well-shaped sequences that UTF-8 forbids.
    const Case cases[] = {
        {"ascii", "POSICION,1", true},
        {"two-byte letters", "SE\xc3\x91" "AL,\xc3\xa1", true},
        {"four-byte character", "\xf0\x9f\x9a\x97,1", true},
        {"empty payload", "", true},
        {"latin-1 byte", "SE\xd1" "AL,1", false},
        {"lone continuation byte", "a\x80,b", false},
        {"truncated sequence at the end", "a,b\xc3", false},
        {"overlong encoding of a slash", "\xc0\xaf", false},
        {"encoded surrogate", "\xed\xa0\x80", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        {"0xFF byte", "\xff\xfe", false},
    };
    for (const Case &c : cases) {
        // The list starts with an old entry to prove that a refused payload empties it and does
        // not leave earlier values for the caller to use.
        QStringList values = {QStringLiteral("stale")};
        QString reason;
        EXPECT_EQ(splitPayload(c.bytes, values, &reason), c.ok) << c.name;
        if (c.ok) {
            EXPECT_TRUE(reason.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(values.isEmpty()) << c.name;
            EXPECT_TRUE(reason.contains(QStringLiteral("UTF-8"))) << c.name;
        }
    }
    QStringList values;
    // The reason argument may be left out. The bytes C3 91 are one letter, Ñ.
    ASSERT_TRUE(splitPayload(QByteArray("SE\xc3\x91" "AL,x"), values));
    EXPECT_EQ(values.first(), QStringLiteral("SEÑAL"));
}

TEST_F(LiveFrameTest, ReadsEveryValue)
{
    // Value 11 is replaced with text to show that its content has no effect on the result.
    const Parsed p = parse(frame({{11, QStringLiteral("not read")}}));
    ASSERT_TRUE(p.hasFrame()) << p.reason.toStdString();
    EXPECT_FALSE(p.geofence);
    const Frame &f = p.frame;
    EXPECT_EQ(f.eventName, "POSICION");
    EXPECT_EQ(f.id, "864895031234567");
    EXPECT_EQ(f.eventCode, "1");
    EXPECT_DOUBLE_EQ(f.lat, -12.046374);
    EXPECT_DOUBLE_EQ(f.lon, -77.042793);
    EXPECT_DOUBLE_EQ(f.speed, 45.5);
    // The course is cut to a whole number, so 123.9 becomes 123 and not 124.
    EXPECT_EQ(f.course, 123);
    EXPECT_EQ(f.time, QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)));
    EXPECT_EQ(f.alertFlag, "0");
    EXPECT_DOUBLE_EQ(f.supplyVoltage, 12.6);
    EXPECT_DOUBLE_EQ(f.batteryVoltage, 4.1);
    EXPECT_EQ(f.status, "000010000000");
    EXPECT_DOUBLE_EQ(f.sensor1, 1.5);
    EXPECT_DOUBLE_EQ(f.sensor2, 2.5);
    EXPECT_FALSE(f.sleeping);
}

TEST_F(LiveFrameTest, ValueCountAndGeofenceFrames)
{
    QStringList twenty = frame();
    // The extra values include text and an empty one. They are dropped before being checked, so
    // they can't make the frame invalid.
    twenty << QStringLiteral("16") << QStringLiteral("bad") << QStringLiteral("") << QStringLiteral("19");
    QStringList fifteen = frame();
    fifteen.removeLast();
    QStringList geo16 = frame({{0, QStringLiteral("ENTRADA GEOCERCA")}});
    // The marker goes in front of a complete frame and shifts it by one; parsing must skip the
    // marker before counting and reading the 16 values.
    geo16.prepend(QStringLiteral("EVENTO GEOCERCA"));
    QStringList geo15 = fifteen;
    // Blanks and tabs around the marker are ignored. Fifteen values after it are enough for the
    // geofence row but one short of a frame.
    geo15.prepend(QStringLiteral(" EVENTO GEOCERCA\t"));
    QStringList geo14 = fifteen.mid(0, 14);
    geo14.prepend(QStringLiteral("EVENTO GEOCERCA"));
    // The latitude is spoiled before the marker is added. The row is made from the raw texts, so
    // it survives although the frame is refused.
    QStringList geoBad = frame({{3, QStringLiteral("abc")}});
    geoBad.prepend(QStringLiteral("EVENTO GEOCERCA"));
    // In lower case the marker is just an event name and all values move up one place. They still
    // happen to parse: "1" becomes the latitude, -12.046374 the longitude, and the short "123.9"
    // in the time's place means now. The result is a frame, with no geofence row.
    QStringList notGeo = frame();
    notGeo.prepend(QStringLiteral("evento geocerca"));

    struct Case {
        const char *name;
        QStringList values;
        Outcome outcome;
        bool geofence;
    };
    const Case cases[] = {
        {"16 values", frame(), Outcome::Frame, false},
        {"15 values: nothing", fifteen, Outcome::Ignored, false},
        {"no values", {}, Outcome::Ignored, false},
        {"20 values: the extra ones are dropped", twenty, Outcome::Frame, false},
        {"geofence event and 16 values: row, then frame", geo16, Outcome::Frame, true},
        {"geofence event and 15 values: only the row", geo15, Outcome::Ignored, true},
        {"geofence event and 14 values: nothing at all", geo14, Outcome::Ignored, false},
        {"geofence row stays when the frame is bad", geoBad, Outcome::Invalid, true},
        {"the marker is matched in upper case only", notGeo, Outcome::Frame, false},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(c.values);
        EXPECT_EQ(p.outcome, c.outcome) << c.name << ": " << p.reason.toStdString();
        EXPECT_EQ(p.geofence.has_value(), c.geofence) << c.name;
        // A reason is present exactly when there is no frame, so ignored input explains itself as
        // well as invalid input does.
        EXPECT_EQ(p.hasFrame(), p.reason.isEmpty()) << c.name;
    }

    const Parsed g = parse(geo16);
    ASSERT_TRUE(g.geofence);
    EXPECT_EQ(g.frame.eventName, "ENTRADA GEOCERCA");
    EXPECT_EQ(g.frame.id, "864895031234567");
    // The spoken text takes the code first and then the id, the reverse of their order in the
    // frame. No blank separates the year from "DISPOSITIVO".
    EXPECT_EQ(g.geofence->speech, "FECHA 05 de marzo del 2024DISPOSITIVO 1 864895031234567");
    EXPECT_EQ(g.geofence->text, geo16.mid(1).join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // A long event is cut to 150 characters.
    QStringList longGeo = geo16;
    longGeo[1] = QString(140, QLatin1Char('A'));
    const Parsed cut = parse(longGeo);
    ASSERT_TRUE(cut.geofence);
    // The 140 letters and the line break make 141 characters, which leaves room for the first nine
    // digits of the id.
    EXPECT_EQ(cut.geofence->text, QString(140, QLatin1Char('A')) + QStringLiteral("\n864895031"));

    // A short event joins whole, each value followed by a line break.
    QStringList shortGeo = {QStringLiteral("EVENTO GEOCERCA")};
    // Fifteen single digits with their line breaks make 30 characters, well below the cut. The
    // marker itself is not part of the text.
    for (int i = 0; i < 15; ++i)
        shortGeo << QString::number(i % 10);
    const Parsed s = parse(shortGeo);
    ASSERT_TRUE(s.geofence);
    EXPECT_EQ(s.geofence->text, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n0\n1\n2\n3\n4\n");
    // No value here is a date, so the date spoken is that of the fixed clock.
    EXPECT_EQ(s.geofence->speech, "FECHA 05 de marzo del 2024DISPOSITIVO 2 1");
}

TEST_F(LiveFrameTest, EventNamesAndCodes)
{
    struct Case {
        const char *name;
        const char *event;
        const char *code;
        const char *expectedEvent;
        bool sleeping;
    };
    // "SE?AL" is repaired in any letter case and wherever it occurs, always to capitals, while
    // other question marks are kept. Codes are compared as text, so " 91" is not 91 and a longer
    // code with the same beginning does not count.
    const Case cases[] = {
        {"plain position", "POSICION", "1", "POSICION", false},
        {"SE?AL upper case", "PERDIDA DE SE?AL GPS", "5", "PERDIDA DE SEÑAL GPS", false},
        {"se?al lower case, twice", "se?al y Se?Al", "5", "SEÑAL y SEÑAL", false},
        {"a question mark elsewhere stays", "SE?A? ?", "5", "SE?A? ?", false},
        {"code 91 sleeps", "ENTRA A MODO DORMIDO", "91", "ENTRA A MODO DORMIDO", true},
        {"code 1002 sleeps", "POSICION", "1002", "POSICION", true},
        {"code with a blank does not", "POSICION", " 91", "POSICION", false},
        {"code 910 does not", "POSICION", "910", "POSICION", false},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(frame({{0, QString::fromUtf8(c.event)}, {2, QString::fromUtf8(c.code)}}));
        ASSERT_TRUE(p.hasFrame()) << c.name;
        EXPECT_EQ(p.frame.eventName, QString::fromUtf8(c.expectedEvent)) << c.name;
        EXPECT_EQ(p.frame.sleeping, c.sleeping) << c.name;
    }
}

TEST_F(LiveFrameTest, NumbersAndDates)
{
    struct Case {
        const char *name;
        int index;
        const char *value;
        bool ok;
    };
    // Number fields accept surrounding blanks and exponents but must be finite and readable to the
    // end. 3e9 is a valid number but does not fit a 32-bit course. For dates the length decides
    // first: 10 characters or fewer mean now, even if they form a valid day, while 16 blanks are
    // long enough to be read as a date and then fail.
    const Case cases[] = {
        {"blanks around a number", 5, "  12.5 ", true},
        {"integer speed", 5, "0", true},
        {"exponent", 9, "1.26E1", true},
        {"negative sensor", 13, "-3", true},
        {"empty number", 5, "", false},
        {"comma is not a decimal point", 5, "12;5", false},
        {"letters", 3, "abc", false},
        {"number then letters", 4, "-77.0x", false},
        {"infinite", 5, "1e999", false},
        {"not a number", 10, "NAN", false},
        {"latitude out of range", 3, "90.0001", false},
        {"latitude at the pole", 3, "-90", true},
        {"longitude out of range", 4, "180.5", false},
        {"huge course", 6, "3e9", false},
        {"negative course truncated toward zero", 6, "-10.9", true},
        {"empty sensor 2", 14, "", false},
        {"bad date", 7, "35/13/2024 10:00:00", false},
        {"date with letters", 7, "05/03/2024 aa:bb:cc", false},
        {"date with hours and minutes only", 7, "05/03/2024 14:05", true},
        {"16 blanks are not a date", 7, "                ", false},
        {"date of 10 characters means now", 7, "05/03/2024", true},
        {"empty date means now", 7, "", true},
        {"alert flag is any text", 8, "xyz", true},
        {"value 11 is not read", 11, "\xff garbage", true},
        {"value 15 is not read", 15, "", true},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(frame({{c.index, QString::fromUtf8(c.value)}}));
        EXPECT_EQ(p.hasFrame(), c.ok) << c.name << ": " << p.reason.toStdString();
        if (!c.ok) {
            EXPECT_EQ(p.outcome, Outcome::Invalid) << c.name;
            // The number in the reason is the zero-based index. The blank after it keeps "value 1"
            // from matching "value 10".
            EXPECT_TRUE(p.reason.startsWith(QStringLiteral("value %1 ").arg(c.index))) << c.name << ": "
                                                                                          << p.reason.toStdString();
        }
    }
    // Truncation goes toward zero, so -10.9 gives -10; rounding down would give -11.
    EXPECT_EQ(parse(frame({{6, QStringLiteral("-10.9")}})).frame.course, -10);
    // A bare day takes the clock's full time, 15:00:00, not midnight of that day.
    EXPECT_EQ(parse(frame({{7, QStringLiteral("05/03/2024")}})).frame.time, kNow);
    EXPECT_EQ(parse(frame({{7, QStringLiteral("05/03/2024 14:05")}})).frame.time,
              QDateTime(QDate(2024, 3, 5), QTime(14, 5)));
    // A huge value is quoted cut short in the reason.
    const Parsed big = parse(frame({{5, QString(100000, QLatin1Char('9')) + QLatin1Char('x')}}));
    EXPECT_EQ(big.outcome, Outcome::Invalid);
    // The bad value has 100001 characters; the limit keeps such input from filling whatever
    // displays or stores the reason.
    EXPECT_LT(big.reason.size(), 200);
}

TEST_F(LiveFrameTest, PayloadsEndToEnd)
{
    EXPECT_TRUE(parsePayload(text(frame()).toUtf8()).hasFrame());
    // The replacement is made on the encoded bytes, since a QString would turn the letter into
    // valid UTF-8. D3 announces a two-byte character, but the "N" after it can't be the second
    // byte.
    const Parsed bad = parsePayload(text(frame()).toUtf8().replace("POSICION", "POSICI\xd3N"));
    EXPECT_EQ(bad.outcome, Outcome::Invalid);
    EXPECT_FALSE(bad.geofence);
    EXPECT_TRUE(bad.reason.contains(QStringLiteral("UTF-8")));
    // A quoted value with a comma counts once.
    const Parsed quoted = parsePayload(text(frame({{0, QStringLiteral("\"BOTON SOS, PANICO\"")}})).toUtf8());
    ASSERT_TRUE(quoted.hasFrame());
    EXPECT_EQ(quoted.frame.eventName, "BOTON SOS, PANICO");
}

TEST(LiveFrameRules, OlderFrames)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 5, 9));
    struct Case {
        const char *name;
        QDateTime stored;
        QDateTime frame;
        bool older;
    };
    // Only a strictly earlier time is older, down to the millisecond, so a repeated frame is
    // handled again. Date and time are compared as written, without converting zones. In a zone
    // east of UTC, comparing instants would make the same 14:05:09 look older and drop the frame.
    const Case cases[] = {
        {"same time is handled", t, t, false},
        {"one second older is dropped", t, t.addSecs(-1), true},
        {"newer is handled", t, t.addSecs(1), false},
        {"a millisecond older is dropped", t, t.addMSecs(-1), true},
        {"no stored time", QDateTime(), t, false},
        {"time-zone tags do not matter", QDateTime(t.date(), t.time(), Qt::UTC), t, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isOlder(c.stored, c.frame), c.older) << c.name;
}

TEST_F(LiveFrameTest, NoFixKeepsStoredPositionAndSpeed)
{
    struct Case {
        const char *name;
        const char *lat;
        const char *lon;
        bool noFix;
    };
    // One coordinate equal to zero is enough to mean no fix, and negative zero equals zero. The
    // comparison has no tolerance, so 0.000001 counts as a real position.
    const Case cases[] = {
        {"both set", "-12.5", "-77.1", false},
        {"latitude 0", "0", "-77.1", true},
        {"longitude 0", "-12.5", "0.000", true},
        {"negative zero", "-0", "-77.1", true},
        {"tiny but not zero", "0.000001", "-77.1", false},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(frame({{3, QString::fromUtf8(c.lat)}, {4, QString::fromUtf8(c.lon)}, {5, QStringLiteral("33")}}));
        ASSERT_TRUE(p.hasFrame()) << c.name;
        // Without a fix, the stored position and speed (4) replace all three values of the frame,
        // including its speed of 33, so old coordinates are not paired with a new speed.
        const Position pos = position(p.frame, -12.1, -77.2, 4);
        EXPECT_EQ(pos.noFix, c.noFix) << c.name;
        if (c.noFix) {
            EXPECT_EQ(pos.lat, -12.1) << c.name;
            EXPECT_EQ(pos.lon, -77.2) << c.name;
            EXPECT_EQ(pos.speed, 4) << c.name;
        } else {
            EXPECT_EQ(pos.lat, p.frame.lat) << c.name;
            EXPECT_EQ(pos.lon, p.frame.lon) << c.name;
            EXPECT_EQ(pos.speed, 33) << c.name;
        }
    }
}

TEST(LiveFrameRules, WaitingTime)
{
    const QDateTime t0(QDate(2024, 3, 5), QTime(8, 0, 0));
    // INTERVALO 30, stopped at 5 km/h, frames 10 minutes apart, then 12 km/h.
    struct Step {
        double speed;
        int minutesLater;
        int tespera;
        bool exhausted;
    };
    // Below 10 km/h the minutes add up: 10, 20, 30, and at 30 the interval is reached and stays
    // exhausted at 40. A speed of 12 sets the count back to 0. Then 9.99 km/h counts again, and a
    // frame with no time difference adds nothing.
    const Step steps[] = {{5, 10, 10, false}, {5, 10, 20, false}, {5, 10, 30, true}, {5, 10, 40, true},
                          {12, 10, 0, false}, {9.99, 1, 1, false}, {5, 0, 1, false}};
    Waiting w;
    QDateTime stored = t0;
    for (const Step &s : steps) {
        const QDateTime next = stored.addSecs(60 * s.minutesLater);
        // The previous total goes back in, and the stored time moves to this frame after the
        // checks. Without that move the same minutes would be counted twice.
        w = waiting(w.minutes, 30, s.speed, stored, next);
        EXPECT_EQ(w.minutes, s.tespera) << s.minutesLater << " min at " << s.speed;
        EXPECT_EQ(w.exhausted, s.exhausted) << s.minutesLater << " min at " << s.speed;
        stored = next;
    }

    struct Case {
        const char *name;
        int tespera;
        int interval;
        double speed;
        QDateTime stored;
        QDateTime frame;
        Waiting expected;
    };
    // Seconds short of a full minute are lost: 599 seconds count as 9. A missing stored time is
    // taken as 30 December 1899, which gives some 65 million minutes and still fits an int. The
    // year 9999 case adds about 4 billion minutes to 2000000000, so the sum must stop at the
    // largest int and not wrap to a negative count.
    const Case cases[] = {
        {"no interval resets", 50, 0, 0, t0, t0.addSecs(600), {0, false}},
        {"negative interval resets", 50, -5, 0, t0, t0.addSecs(600), {0, false}},
        {"whole minutes only", 0, 30, 0, t0, t0.addSecs(599), {9, false}},
        {"exactly 10 km/h resets", 25, 30, 10, t0, t0.addSecs(600), {0, false}},
        {"reaching the interval exactly", 20, 30, 0, t0, t0.addSecs(600), {30, true}},
        {"no stored time counts from the zero date", 0, 30, 0, QDateTime(), t0, {int(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).secsTo(QDateTime(t0.date(), t0.time(), Qt::UTC)) / 60), true}},
        {"a far future frame does not overflow", 2000000000, 30, 0, t0, QDateTime(QDate(9999, 1, 1), QTime(0, 0)), {std::numeric_limits<int>::max(), true}},
    };
    for (const Case &c : cases) {
        const Waiting got = waiting(c.tespera, c.interval, c.speed, c.stored, c.frame);
        EXPECT_EQ(got.minutes, c.expected.minutes) << c.name;
        EXPECT_EQ(got.exhausted, c.expected.exhausted) << c.name;
    }
}

TEST(LiveFrameTexts, SpokenDatesInSpanishWhateverTheLocale)
{
    const QLocale before;
    // The default locale belongs to the whole process, so it is put back at the end. The checks in
    // between use EXPECT, which lets the test continue to that line after a failure.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(spokenDate(QDate(2024, 3, 5)), "05 de marzo del 2024");
    EXPECT_EQ(spokenDate(QDate(2025, 12, 31)), "31 de diciembre del 2025");
    // The day always has two digits and the year four, so 999 is spoken as "0999".
    EXPECT_EQ(spokenDate(QDate(999, 1, 9)), "09 de enero del 0999");
    // Seconds are dropped, not rounded: 07:04:59 remains 04 minutes. The missing blank before
    // "minutos" belongs to the expected text.
    EXPECT_EQ(spokenTime(QDateTime(QDate(2024, 9, 1), QTime(7, 4, 59))),
              "01 de septiembre del 2024 a las 07 horas con 04minutos");
    EXPECT_EQ(spokenTime(QDateTime(QDate(2024, 2, 29), QTime(23, 0))), "29 de febrero del 2024 a las 23 horas con 00minutos");
    QLocale::setDefault(before);
}

TEST(LiveFrameTexts, FollowNotices)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 5, 9));
    struct Case {
        const char *name;
        const char *event;
        double speed;
        double previous;
        FollowNotice notice;
        const char *speech;
    };
    // The event name is tested before the speed, so any name other than exactly "POSICION" is
    // announced as an event. For plain positions a speed above 0 means moving, 0 after a positive
    // speed means just parked, and 0 after 0 says nothing, which avoids repeating the notice for a
    // parked device.
    const Case cases[] = {
        {"an event", "BOTON SOS", 0, 0, FollowNotice::Event, "BOTON SOS, MOVIL 1"},
        {"an event while moving", "EXCESO DE VELOCIDAD", 90, 80, FollowNotice::Event, "EXCESO DE VELOCIDAD, MOVIL 1"},
        {"moving", "POSICION", 45.5, 0, FollowNotice::Moving,
         "En movimiento 05 de marzo del 2024 a las 14 horas con 05minutos a 45.5 kilómetros por hora en Av. Arequipa y Jr. Lima"},
        {"stopping", "POSICION", 0, 12, FollowNotice::Parked,
         "ESTACIONADO 05 de marzo del 2024 a las 14 horas con 05minutos en  Av. Arequipa y Jr. Lima"},
        {"still parked", "POSICION", 0, 0, FollowNotice::None, ""},
        {"lower-case posicion is an event", "posicion", 0, 0, FollowNotice::Event, "posicion, MOVIL 1"},
    };
    for (const Case &c : cases) {
        const FollowNotice n = followNotice(QString::fromUtf8(c.event), c.speed, c.previous);
        EXPECT_EQ(n, c.notice) << c.name;
        // The place is passed with a leading blank. The moving text shows one blank before it and
        // the parked text two, so the two texts treat that blank differently.
        EXPECT_EQ(followSpeech(n, QString::fromUtf8(c.event), QStringLiteral("MOVIL 1"), c.speed, t,
                               QStringLiteral(" Av. Arequipa y Jr. Lima")),
                  QString::fromUtf8(c.speech))
            << c.name;
    }
}

TEST(LiveFrameTexts, MemoLinesAndLastEvent)
{
    const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0, 0));
    EXPECT_EQ(TFor_principal::texto_info(QStringLiteral("MOVIL 1"), midnight, 45.5, 4.1, 12.6),
              "MOVIL 1\n05/03/2024 00:00:00\nVEL: 45.5 Kms/H (4.1v/12.6v)");
    // Numbers are shown shortened: 0.1 + 0.2 is stored as slightly more than 0.3 but prints as
    // "0.3", and very large values switch to an exponent. 3723 seconds are 1 hour, 2 minutes and 3
    // seconds.
    EXPECT_EQ(TFor_principal::texto_info(QStringLiteral("X"), midnight.addSecs(3723), 0, 0.1 + 0.2, 1e20),
              "X\n05/03/2024 01:02:03\nVEL: 0 Kms/H (0.3v/1E20v)");
    // A device that never reported shows no time.
    EXPECT_EQ(TFor_principal::texto_info(QStringLiteral("NUEVO"), {}, 0, 0, 0), "NUEVO\n\nVEL: 0 Kms/H (0v/0v)");
    // The last event line carries the time of day without the date.
    EXPECT_EQ(lastEventLine(midnight.addSecs(3723), QStringLiteral("MOVIL 1")), "01:02:03 MOVIL 1");
}

TEST(LiveFrameTexts, MarkerLabel)
{
    // "$$" separates the parts of the label, and the report time has two blanks between date and
    // time. The engine text comes from the fifth character of the status, here 1.
    EXPECT_EQ(MapaPrincipal::etiqueta(QStringLiteral("MOVIL 1"), QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)),
                                      QStringLiteral("REPARTO"), QStringLiteral("JUAN PÉREZ"),
                                      QStringLiteral("000010000000"), 45.5),
              "MOVIL 1$$REPORTE: 05/03/2024  14:05:09$$GRUPO: REPARTO$$CONDUCTOR: JUAN PÉREZ"
              "$$ESTADO MOTOR: ENCENDIDO$$VELOCIDAD: 45.5 Kms/H");

    struct Case {
        const char *name;
        const char *status;
        bool on;
    };
    // The fifth character counts only when the status has exactly 12 characters; a shorter or
    // longer one reads as off even with a 1 in that place. The second case sets the characters
    // around it to 1 to show that the right one is read.
    const Case cases[] = {
        {"fifth is 1", "000010000000", true},
        {"fifth is 0", "111101111111", false},
        {"11 characters", "00001000000", false},
        {"13 characters", "0000100000000", false},
        {"empty", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(engineOn(QString::fromUtf8(c.status)), c.on) << c.name;

    // Missing data leaves the captions in place with nothing after them, so the label keeps its
    // six parts. An empty status reads as engine off.
    EXPECT_EQ(MapaPrincipal::etiqueta(QStringLiteral("NUEVO"), {}, {}, {}, {}, 0),
              "NUEVO$$REPORTE: $$GRUPO: $$CONDUCTOR: $$ESTADO MOTOR: APAGADO$$VELOCIDAD: 0 Kms/H");
}
