/*
 * Checks the marker pictures: the files written to the iconos folder, the bitmaps kept in memory,
 * and the rules that pick one for a device. TDat_iconos prepares the files in a task, so a test
 * that looks at the folder first calls esperar_iconos. The choice tests compare pointers to the
 * object's own bitmaps, which shows exactly which picture was picked. Each test works in its own
 * temporary directory.
 */
#include "Da_iconos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sorted by name, so the result can be compared with a fixed list; I_100 comes before I_25 because
// the names compare as text.
QStringList pngs(const QString &dir)
{
    return QDir(dir).entryList({"*.png"}, QDir::Files, QDir::Name);
}

} // namespace

TEST(DatIconos, WritesEachMarkerFileOnceAtItsSize)
{
    QTemporaryDir base;
    TDat_iconos iconos(nullptr, base.path());
    iconos.esperar_iconos();
    const QString dir = base.filePath("iconos");
    EXPECT_EQ(iconos.carpeta_iconos(), dir);
    EXPECT_EQ(pngs(dir), QStringList({"I_100.png", "I_25.png", "I_50.png", "I_75.png", "I_A.png", "I_E.png",
                                      "I_EVENTO.png", "I_PA.png", "I_PB.png", "I_PE.png"}));
    EXPECT_EQ(iconos.L_evento, QDir(dir).filePath("I_EVENTO.png"));
    for (const QString &f : pngs(dir)) {
        const QImage img(QDir(dir).filePath(f), "PNG");
        EXPECT_EQ(img.size(), QSize(32, 32)) << f.toStdString();
    }
    // The five state squares exist in memory alone: they have a size here but no file in the list
    // above.
    for (const QImage *b : {&iconos.I_EGPS, &iconos.I_EACC, &iconos.I_EOFF, &iconos.I_EBLQ, &iconos.I_EOTR})
        EXPECT_EQ(b->size(), QSize(32, 32));

    // Vehicle markers point up once turned: the tip at the top, the tail notch below.
    for (const QImage *b : {&iconos.I_A, &iconos.I_100, &iconos.I_PE}) {
        EXPECT_GT(qAlpha(b->pixel(16, 5)), 200);
        EXPECT_EQ(qAlpha(b->pixel(16, 27)), 0);
    }
    // The list picture AA is opaque at the pixel where the markers above are transparent, so this
    // point tells the two orientations apart.
    const QImage listed = iconos.IL_iconos32.image("AA", QSize(32, 32));
    EXPECT_EQ(qAlpha(listed.pixel(16, 27)), 255);
    // The state squares keep their colours.
    EXPECT_EQ(QColor(iconos.I_EBLQ.pixel(16, 16)).name(), "#d62828");
    EXPECT_EQ(QColor(iconos.I_EOTR.pixel(16, 16)).name(), "#f3e5ab");

    // A second start replaces nothing, so pictures changed by hand stay.
    const QString hand = QDir(dir).filePath("I_A.png");
    // A plain magenta picture stands for one edited by hand. PNG keeps colours exactly, so a
    // single pixel shows later whether the file was overwritten.
    QImage mine(32, 32, QImage::Format_ARGB32);
    mine.fill(Qt::magenta);
    ASSERT_TRUE(mine.save(hand, "PNG"));
    QFile::remove(QDir(dir).filePath("I_PB.png"));
    // Taken before the second start; a rewrite of this untouched file would move its time.
    const QDateTime before = QFileInfo(QDir(dir).filePath("I_25.png")).lastModified();
    {
        TDat_iconos again(nullptr, base.path());
        again.esperar_iconos();
    }
    EXPECT_EQ(QImage(hand).pixel(3, 3), QColor(Qt::magenta).rgba());
    EXPECT_EQ(QFileInfo(QDir(dir).filePath("I_25.png")).lastModified(), before);
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath("I_PB.png"))); // a missing one is written again
}

TEST(DatIconos, MarkerChoiceTable)
{
    QTemporaryDir base;
    TDat_iconos ic(nullptr, base.path());
    struct Case {
        const char *estado;
        double vel;
        bool acc;
        QImage *bitmap;
        QString *path;
    };
    // Black needs three things: the acc flag, a text of exactly 12 characters and a 0 in position
    // 5. Otherwise speed decides, with inclusive lower limits of 100, 75, 50 and 25: 99.9 gives
    // I_75 and 75 does too. Above 0 and under 25 gives I_E, and zero or less gives I_PE.
    const Case cases[] = {
        {"000000000000", 80, true, &ic.I_A, &ic.L_A},     // ignition reported off: black, whatever the speed
        {"000000000000", 80, false, &ic.I_75, &ic.L_75},  // no ignition report: by speed
        {"00000000000", 0, true, &ic.I_PE, &ic.L_PE},     // 11 characters never count as off
        {"0000000000000", 30, true, &ic.I_25, &ic.L_25},  // nor 13
        {"000010000000", 100, true, &ic.I_100, &ic.L_100},
        {"000010000000", 99.9, true, &ic.I_75, &ic.L_75},
        {"000010000000", 75, true, &ic.I_75, &ic.L_75},
        {"000010000000", 50, true, &ic.I_50, &ic.L_50},
        {"000010000000", 25, true, &ic.I_25, &ic.L_25},
        {"000010000000", 0.1, true, &ic.I_E, &ic.L_E},
        {"000010000000", 0, true, &ic.I_PE, &ic.L_PE},
        {"000010000000", -5, true, &ic.I_PE, &ic.L_PE},
        {"", 60, true, &ic.I_50, &ic.L_50},
    };
    const QDateTime when(QDate(2024, 1, 1), QTime(0, 0));
    for (const Case &c : cases) {
        const QString estado = QString::fromLatin1(c.estado);
        // The result must be the same for both values of dormido.
        for (bool dormido : {false, true}) {
            // Cleared so that the check after the call proves this call set it, and not the
            // previous round.
            ic.I_ACTUAL = nullptr;
            EXPECT_EQ(ic.asignar_icono_url(estado, when, dormido, c.vel, c.acc), *c.path) << c.estado << " " << c.vel;
            EXPECT_EQ(ic.I_ACTUAL, c.bitmap) << c.estado << " " << c.vel;
            EXPECT_FALSE(c.path->isEmpty());
            QImage *before = ic.I_ACTUAL;
            EXPECT_EQ(ic.asignar_icono_vyq(estado, when.addDays(3), dormido, c.vel, c.acc), c.bitmap);
            EXPECT_EQ(ic.I_ACTUAL, before);
        }
    }
}

TEST(DatIconos, StateSquareTable)
{
    QTemporaryDir base;
    TDat_iconos ic(nullptr, base.path());
    struct Case {
        const char *estado;
        bool gps;
        QImage *bitmap;
    };
    // Positions count from 1. The GPS flag wins over the whole text, then 2, 3 and 7 give I_EOTR,
    // then 9, 10 and 12 give I_EBLQ, then 5 gives I_EACC; with none of them it is I_EOFF. So
    // 000010001000, with 5 and 9 set, counts as blocked. A short or empty text is accepted, unlike
    // in the marker rule.
    const Case cases[] = {
        {"111111111111", true, &ic.I_EGPS},
        {"010000000000", false, &ic.I_EOTR},
        {"001000000001", false, &ic.I_EOTR}, // position 3 before the blocked ones
        {"000000100000", false, &ic.I_EOTR},
        {"000010001000", false, &ic.I_EBLQ},
        {"000000000100", false, &ic.I_EBLQ},
        {"000000000001", false, &ic.I_EBLQ},
        {"000010000000", false, &ic.I_EACC},
        {"100101010000", false, &ic.I_EOFF}, // positions 1, 4, 6 and 8 are not read
        {"", false, &ic.I_EOFF},
        {"00001", false, &ic.I_EACC},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ic.asignar_icono_estado(QString::fromLatin1(c.estado), c.gps), c.bitmap) << c.estado;
}

TEST(DatIconos, AFolderThatCannotBeMadeEndsTheTaskQuietly)
{
    QTemporaryDir base;
    // "iconos" is a file here, so the folder cannot be created.
    QFile blocker(base.filePath("iconos"));
    // Opening for writing is what creates the file on disk; without it the folder could be made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TDat_iconos ic(nullptr, base.path());
    // The path comes back empty because no file was written, yet the bitmap for speed 30 is still
    // chosen.
    EXPECT_EQ(ic.asignar_icono_url("000010000000", {}, false, 30, true), QString());
    EXPECT_EQ(ic.I_ACTUAL, &ic.I_25);
    EXPECT_EQ(ic.I_25.size(), QSize(32, 32)); // the bitmaps were built before the folder
    EXPECT_TRUE(ic.L_A.isEmpty());
}
