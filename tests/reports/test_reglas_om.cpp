// The QR text of a mobilization order, the size of its QR picture and the stored BMP.
#include "Da_om.h"
#include "ReglasOm.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(ReglasOm, TextoQr)
{
    const QDateTime conHora(QDate(2025, 3, 15), QTime(8, 30, 0));
    const QDateTime medianoche(QDate(2025, 3, 15), QTime(0, 0, 0));
    const QDateTime unSegundo(QDate(2025, 3, 15), QTime(0, 0, 1));
    const struct {
        QString estado;
        QDateTime inicio;
        QString placa;
        QString esperado;
    } casos[] = {
        {"SOLICITADA", conHora, "ABC-1234", "SOLICITADA;15/03/2025 08:30:00;ABC-1234"},
        {"SOLICITADA", medianoche, "ABC-1234", "SOLICITADA;15/03/2025;ABC-1234"},
        {"EN EJECUCION", unSegundo, "", "EN EJECUCION;15/03/2025 00:00:01;"},
        {"ACEPTADA", QDateTime(), "P-1", "ACEPTADA;;P-1"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ReglasOm::texto_qr(c.estado, c.inicio, c.placa), c.esperado);

    const QString larga = ReglasOm::texto_qr(QString(90, QLatin1Char('E')), conHora, QStringLiteral("XYZ"));
    EXPECT_EQ(larga.size(), 100);
    EXPECT_EQ(larga, QString(90, QLatin1Char('E')) + QStringLiteral(";15/03/202"));
}

TEST(ReglasOm, ImagenQrDeCincoPixelesPorModuloQueSeLeeDeVuelta)
{
    TDat_om om(nullptr, nullptr);
    // 25 modules (version 2) plus a quiet zone of 2 on each side.
    const QString texto = QStringLiteral("SOLICITADA;15/03/2025;ABC-1");
    const QImage &qr = om.generarQR(texto);
    EXPECT_EQ(qr.size(), QSize(145, 145));
    EXPECT_EQ(&qr, &om.QRCodeBitmap);
    // The quiet zone is white, the finder pattern's corner black.
    EXPECT_EQ(qr.pixel(9, 9), qRgb(255, 255, 255));
    EXPECT_EQ(qr.pixel(10, 10), qRgb(0, 0, 0));

    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("qr.bmp"));
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = ReglasOm::bmp(qr);
    EXPECT_TRUE(bytes.startsWith("BM"));
    f.write(bytes);
    f.close();
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), bmp});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), texto);

    // The next call draws into the same picture.
    om.generarQR(QStringLiteral("A"));
    EXPECT_EQ(om.QRCodeBitmap.size(), QSize(125, 125));
}
