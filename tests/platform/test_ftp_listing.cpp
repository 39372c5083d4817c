// Lines of the FTP listings: MLSD facts and the Unix and DOS forms of LIST.
#include "net/FtpClient.h"

#include <QTimeZone>
#include <gtest/gtest.h>

TEST(FtpListing, MlsdLines)
{
    // When entrada is false the line must be refused and the remaining fields are not looked at.
    // An invalid utc means that the entry must carry no date.
    struct Caso {
        const char *linea;
        bool entrada;
        const char *nombre;
        qint64 tamano;
        bool carpeta;
        QDateTime utc;
    };
    // The name starts after the first blank, so "a;b c" keeps its own semicolon and blank. Fact
    // names and types ignore case, a fraction of a second is dropped, and a missing or negative
    // size becomes -1. An unreadable date does not cost the entry, but the cdir and pdir lines and
    // a line without a blank are refused.
    const Caso casos[] = {
        {"type=file;size=156;perm=r;modify=20240601101530;unique=8012; clip.1.mp4", true, "clip.1.mp4", 156, false,
         QDateTime(QDate(2024, 6, 1), QTime(10, 15, 30), QTimeZone::utc())},
        {"Type=DIR;Modify=20231127230206.123; mis fotos", true, "mis fotos", -1, true,
         QDateTime(QDate(2023, 11, 27), QTime(23, 2, 6), QTimeZone::utc())},
        {"size=10; a;b c", true, "a;b c", 10, false, QDateTime()},
        {"type=cdir;modify=20240101000000; .", false, "", 0, false, QDateTime()},
        {"type=pdir; ..", false, "", 0, false, QDateTime()},
        {"type=file;size=-3;modify=nunca; x", true, "x", -1, false, QDateTime()},
        {"sinespacio", false, "", 0, false, QDateTime()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea);
        FtpEntry e;
        // A wrong verdict ends the whole test here, since the fields of e would mean nothing after
        // it.
        ASSERT_EQ(FtpClient::parseMlsdLine(QString::fromUtf8(c.linea), e), c.entrada);
        if (!c.entrada)
            continue;
        EXPECT_EQ(e.name, QString::fromUtf8(c.nombre));
        EXPECT_EQ(e.size, c.tamano);
        EXPECT_EQ(e.isDir, c.carpeta);
        EXPECT_EQ(e.modified.isValid(), c.utc.isValid());
        if (c.utc.isValid()) {
            // MLSD gives its times in UTC and the entry holds them as local time. Comparing them
            // back in UTC keeps the test independent of the time zone of the machine.
            EXPECT_EQ(e.modified.timeSpec(), Qt::LocalTime);
            EXPECT_EQ(e.modified.toUTC(), c.utc);
        }
    }
}

TEST(FtpListing, ListLines)
{
    // The present is passed in and fixed, because a Unix line with a clock time has no year and
    // the parser must derive it from this date. With February 2025 as now, "Feb 09" is 2025 and
    // "Dec 24" is 2024.
    const QDateTime ahora(QDate(2025, 2, 10), QTime(12, 0));
    struct Caso {
        const char *linea;
        bool entrada;
        const char *nombre;
        qint64 tamano;
        bool carpeta;
        QDateTime fecha;
    };
    // The Unix rows cover a missing group column, a "+" after the permissions and a link, whose
    // name ends before " -> ". One blank separates the date from the name, so a second one belongs
    // to the name. DOS dates put the month first, and 12:30AM is 00:30 while 12:05PM stays 12:05.
    // A DOS folder has no size and gives -1, but a Unix folder keeps its listed 0.
    const Caso casos[] = {
        {"-rw-r--r--   1 owner   group    7045120 Feb 09  3:47 clip.1.mp4", true, "clip.1.mp4", 7045120, false,
         QDateTime(QDate(2025, 2, 9), QTime(3, 47))},
        // A month ahead of now without a year belongs to the year before.
        {"-rw-r--r--   1 owner   group        380 Dec 24 18:50 navidad.2.jpg", true, "navidad.2.jpg", 380, false,
         QDateTime(QDate(2024, 12, 24), QTime(18, 50))},
        {"drwxrwxrwx   1 owner   group          0 Aug 31  2023 fotos viejas", true, "fotos viejas", 0, true,
         QDateTime(QDate(2023, 8, 31), QTime(0, 0))},
        {"-rw-r--r-- 1 ftp 12 Jan  5 07:05 sin grupo.jpg", true, "sin grupo.jpg", 12, false,
         QDateTime(QDate(2025, 1, 5), QTime(7, 5))},
        {"lrwxrwxrwx   1 root root 7 Jan 01  2024 ultimo -> clip.1.mp4", true, "ultimo", 7, false,
         QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
        {"-rw-r--r--+  1 u g 99 Feb 10 11:00  dos espacios", true, " dos espacios", 99, false,
         QDateTime(QDate(2025, 2, 10), QTime(11, 0))},
        {"06-01-24  10:15AM                 1234 camara.3.jpeg", true, "camara.3.jpeg", 1234, false,
         QDateTime(QDate(2024, 6, 1), QTime(10, 15))},
        {"12-31-2023  12:05PM       <DIR>          anteriores", true, "anteriores", -1, true,
         QDateTime(QDate(2023, 12, 31), QTime(12, 5))},
        {"01-02-24  12:30AM  5 medianoche.jpg", true, "medianoche.jpg", 5, false,
         QDateTime(QDate(2024, 1, 2), QTime(0, 30))},
        {"total 12", false, "", 0, false, QDateTime()},
        {"cualquier cosa", false, "", 0, false, QDateTime()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea);
        FtpEntry e;
        ASSERT_EQ(FtpClient::parseListLine(QString::fromUtf8(c.linea), ahora, e), c.entrada);
        if (!c.entrada)
            continue;
        EXPECT_EQ(e.name, QString::fromUtf8(c.nombre));
        EXPECT_EQ(e.size, c.tamano);
        EXPECT_EQ(e.isDir, c.carpeta);
        // Unlike the MLSD times, these are taken as they are written, with no conversion from UTC.
        EXPECT_EQ(e.modified, c.fecha);
    }
}
