// Alert and event list rules of the main window without a window: the fixed alert colours, the
// row texts, the sound files of the `sound` folder, and the reboot commands of each device type.
#include "ComandosDispositivo.h"
#include "ListasAlertas.h"
#include "base/Settings.h"
#include "ui/Sound.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ListasAlertas;

// The name must match in full. The last four cases differ by letter case, a trailing blank, an
// extra word or being empty, and all fall back to 0xFFFFFF.
TEST(ListasAlertas, ColoresFijosPorNombreExacto)
{
    const struct {
        const char *alerta;
        int color;
    } casos[] = {
        {"BOTON SOS", 0x0000FF},
        {"CORTE DE ENERGIA EXTERNA", 0x0000FF},
        {"BATERIA", 0x0000FF},
        {"ALARMA DE IMPACTO", 0x0000FF},
        {"EXCESO DE VELOCIDAD", 0x00FFFF},
        {"CONTINUA EXCESO DE VELOCIDAD", 0x00FFFF},
        {"ALARMA DE PRESION", 0x00FFFF},
        {"PRESION NORMAL", 0x00FFFF},
        {"SE APAGO MOTOR", 0x000000},
        {"SE ENCENDIO MOTOR", 0x00FF00},
        {"ENTRA A MODO DORMIDO", 0x808080},
        {"SALE DE MODO DORMIDO", 0x008000},
        {"boton sos", 0xFFFFFF},
        {"BOTON SOS ", 0xFFFFFF},
        {"BATERIA BAJA", 0xFFFFFF},
        {"", 0xFFFFFF},
    };
    for (const auto &c : casos)
        EXPECT_EQ(color_alerta(QString::fromLatin1(c.alerta)), c.color) << c.alerta;
}

TEST(ListasAlertas, TextosDeLasFilas)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 5, 9));
    const QDateTime medianoche(QDate(2024, 3, 5), QTime(0, 0));
    EXPECT_EQ(texto_alerta("BOTON SOS", "CAMION 1 - ABC-123", t), "BOTON SOS\nCAMION 1 - ABC-123\nFECHA:05/03/2024 14:05:09");
    // Live rows always show the time; the initial load leaves it out at midnight.
    EXPECT_EQ(texto_alerta("BOTON SOS", "CAMION 1", medianoche), "BOTON SOS\nCAMION 1\nFECHA:05/03/2024 00:00:00");
    EXPECT_EQ(texto_evento(medianoche, "ENTRADA", "", "CAMION 1"), "05/03/2024 00:00:00\nENTRADA\nCAMION 1");
    EXPECT_EQ(texto_alerta_inicial("BATERIA", "CAMION 1", medianoche), "BATERIA\nCAMION 1\nFECHA:05/03/2024");
    EXPECT_EQ(texto_alerta_inicial("BATERIA", "CAMION 1", t), "BATERIA\nCAMION 1\nFECHA:05/03/2024 14:05:09");
    // The third argument is attached to the event name with no separator, so " BASE" has to bring
    // its own blank; an empty one leaves "ENTRADA" untouched.
    EXPECT_EQ(texto_evento(t, "ENTRADA", " BASE", "CAMION 1"), "05/03/2024 14:05:09\nENTRADA BASE\nCAMION 1");
    // Here the function itself puts the blank between the device name and the plate.
    EXPECT_EQ(texto_evento_inicial(t, "SE APAGO MOTOR", "CAMION 1", "ABC-123"),
              "05/03/2024 14:05:09\nSE APAGO MOTOR\nCAMION 1 ABC-123");
    // The whole text is cut to 100 characters, not each part. An alert name of 150 characters uses
    // up all the room, so the device and the date disappear.
    EXPECT_EQ(texto_alerta(QString(150, 'X'), "CAMION 1", t), QString(100, 'X'));
    EXPECT_EQ(titulo_alertas(3), "ALERTAS(3)");
}

// A name that could lead out of the folder yields an empty path, which is how the caller learns of
// the refusal.
TEST(ListasAlertas, ArchivoDeSonidoSoloDentroDeLaCarpeta)
{
    const QString carpeta = QStringLiteral("/opt/zrz/sound");
    EXPECT_EQ(archivo_sonido(carpeta, "alarm_1"), "/opt/zrz/sound/alarm_1.WAV");
    EXPECT_EQ(archivo_sonido(carpeta, "mi sonido"), "/opt/zrz/sound/mi sonido.WAV");
    // ".." is harmless here because the extension is added to it: "...WAV" is an ordinary file
    // name inside the folder, not its parent.
    EXPECT_EQ(archivo_sonido(carpeta, ".."), "/opt/zrz/sound/...WAV");
    // Backslashes are refused along with slashes, so a name gets the same answer on Windows and
    // Linux.
    for (const char *malo : {"", "   ", "../alarm_1", "/etc/passwd", "sub/alarm_1", "C:\\sonidos\\a", "..\\a"})
        EXPECT_TRUE(archivo_sonido(carpeta, QString::fromLatin1(malo)).isEmpty()) << malo;
    // The name is assembled from QString pieces because fromLatin1 on a plain C string would stop
    // at the zero character and test just "a".
    EXPECT_TRUE(archivo_sonido(carpeta, QStringLiteral("a") + QChar(0) + QStringLiteral("b")).isEmpty());
    // The SOS file ends in ".wav" and the others in ".WAV"; the difference matters where file
    // names are case sensitive.
    EXPECT_EQ(archivo_sos(carpeta), "/opt/zrz/sound/SOS.wav");
}

TEST(ListasAlertas, InstalarSonidosCompletaLaCarpetaSinPisarArchivos)
{
    QTemporaryDir dir;
    const QString carpeta = QDir(dir.path()).filePath("sound");
    {
        // The inner block destroys the QFile, which closes it and writes its bytes to disk before
        // instalar_sonidos looks at the folder.
        QDir().mkpath(carpeta);
        QFile propio(QDir(carpeta).filePath("alarm_1.WAV"));
        ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
        propio.write("propio");
    }
    instalar_sonidos(carpeta);
    QStringList nombres = QDir(carpeta).entryList(QDir::Files);
    // The sort is case sensitive, so the capitals of "SOS.wav" come before the lower-case names in
    // the expected list.
    nombres.sort();
    EXPECT_EQ(nombres, (QStringList{"SOS.wav", "alarm_1.WAV", "alarm_2.WAV", "alarm_3.WAV", "basic_1.WAV", "basic_2.WAV",
                                    "basic_3.WAV", "medio_1.WAV", "medio_2.WAV", "medio_3.WAV"}));
    for (const QString &n : nombres) {
        QString error;
        // alarm_1.WAV holds the word "propio" and no sound, so it must be the one file that fails
        // the check. If it passed, the installer would have replaced it.
        EXPECT_EQ(Sound::isWav(QDir(carpeta).filePath(n), &error), n != "alarm_1.WAV") << n.toStdString();
    }
    QFile propio(QDir(carpeta).filePath("alarm_1.WAV"));
    ASSERT_TRUE(propio.open(QIODevice::ReadOnly));
    EXPECT_EQ(propio.readAll(), "propio");
    QString error;
    // A missing file counts as not being a WAV, and the error text must say something.
    EXPECT_FALSE(Sound::isWav(QDir(carpeta).filePath("no_existe.WAV"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ComandosDispositivo, ReinicioPorTipoConLaClaveOcultaEnElRegistro)
{
    Settings::setOverride("comandos/clave_tipo26", "ab123");
    // A model name longer than five characters comes back shortened: "GV300LARGO" becomes "GV300".
    Settings::setOverride("comandos/modelo_tipo26", "GV300LARGO");
    Settings::setOverride("comandos/clave_tipo18", "654321");
    const auto r26 = ComandosDispositivo::reinicio(26);
    EXPECT_TRUE(r26.disponible);
    EXPECT_EQ(r26.comando, "AT+GTRTO=ab123,3,,,,,,FFFF$");
    // The text for the log repeats the command with one asterisk per character of the key: five
    // for "ab123" and six for "654321" below. The rest stays readable.
    EXPECT_EQ(r26.registro, "AT+GTRTO=*****,3,,,,,,FFFF$");
    EXPECT_EQ(r26.modelo, "GV300");
    const auto r18 = ComandosDispositivo::reinicio(18);
    EXPECT_TRUE(r18.disponible);
    EXPECT_EQ(r18.comando, "suppress654321");
    EXPECT_EQ(r18.registro, "suppress******");
    EXPECT_EQ(r18.modelo, "COBAN");
    // For these types disponible is false, which callers have to check before using the command.
    for (int tipo : {0, 2, 12, 14, 22, 28})
        EXPECT_FALSE(ComandosDispositivo::reinicio(tipo).disponible) << tipo;
    Settings::clearOverrides();
}
