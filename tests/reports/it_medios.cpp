// The camera media against the sandbox and an FTP peer (pyftpdlib): the openers refuse devices
// that are no cameras; the photos of the period as thumbnail cards and one by one; the photo
// command queued for the window's device with the password from the settings; the media files
// listed and downloaded byte for byte into archivosFTP, never replacing a file, never leaving
// the folder, and with a stopped server only logged.
#include "EntornoAlertas.h"
#include "FakeFtpServer.h"
#include "Fo_fotos.h"
#include "Fo_ftp.h"
#include "Lanzadores_alertas.h"
#include "MiniaturasFotos.h"
#include "ReglasAlertas.h"
#include "dataset/SqlQuery.h"
#include "dataset/MemTable.h"
#include "ui/Guard.h"
#include "ui/Navigator.h"

#include <QBuffer>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace alertas_it;

namespace {

// JPEG loses detail, so colours read back from these pictures are compared by a threshold, not
// exactly.
QByteArray jpeg(int ancho, int alto, QColor color)
{
    QImage img(ancho, alto, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return bytes;
}

// A file that can't be opened gives a marker text instead of an empty array, so it can't be
// mistaken for an existing file with no content.
QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se pudo leer>");
}

// Hidden and system files are listed too, so a temporary file left by a download would show up.
// The order by name lets the result be compared with a fixed list.
QStringList archivos_en(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Base of the photo and media tests. tipo() decides whether the openers accept the focused device,
// foto() stores pictures, fotos() runs steps inside the modal photo window, and comandos() reads
// back what that window queued.
class Medios : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        // The base may have skipped or failed, and returning from it does not stop this method.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The photo command starts with this setting, which must consist of six digits; one of the
        // tests replaces it with values that don't.
        Settings::setOverride(QStringLiteral("camara/clave_comando"), QStringLiteral("482916"));
    }

    // The focused device gets this type.
    void tipo(int t)
    {
        DataSet *d = Dat_base->VT_dispositivos;
        ASSERT_TRUE(d->locate(QStringLiteral("ID"), id));
        // The type is changed through VT_registro, which has a position of its own and must stand
        // on the same device before the edit.
        Dat_base->VT_registro->locate(QStringLiteral("ID"), id);
        Dat_base->VT_registro->edit();
        Dat_base->VT_registro->field(QStringLiteral("TIPO")).setValue(t);
        Dat_base->VT_registro->post();
        // The device is focused again after the post, because the openers act on the focused row.
        ASSERT_TRUE(d->locate(QStringLiteral("ID"), id));
    }

    void foto(const QDateTime &f, const QByteArray &bytes)
    {
        m.admin->execute(QStringLiteral("INSERT INTO fotos (id, fecha, foto) VALUES (:i, :f, :b)"),
                         {{QStringLiteral("i"), id}, {QStringLiteral("f"), f}, {QStringLiteral("b"), bytes}});
    }

    // The photo window from its opener; `paso` runs inside it.
    void fotos(const std::function<void(TFor_fotos *)> &paso)
    {
        // Has to be in place before the opener runs, since the opener does not return while the
        // window is open.
        auto corrio = cuandoModal(QStringLiteral("For_fotos"), [paso](QWidget *w) { paso(static_cast<TFor_fotos *>(w)); });
        EXPECT_TRUE(Guard::run(abrir_fotos));
        EXPECT_TRUE(*corrio);
    }

    // "COMANDO|USUARIO|ENVIADO|FECHA" of the device's queued commands, oldest first.
    QStringList comandos(const QString &dispositivo)
    {
        QStringList filas;
        QSqlQuery q = m.admin->run(QStringLiteral("SELECT COMANDO, USUARIO, ENVIADO, FECHA FROM comandos_gprs "
                                                  "WHERE ID_DISPOSITIVO = ? ORDER BY CODIGO"),
                                   {dispositivo}, true);
        while (q.next())
            filas << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                         + q.value(2).toString() + QLatin1Char('|')
                         + q.value(3).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return filas;
    }
};

TEST_F(Medios, LosAbridoresRechazanLosDispositivosSinCamara)
{
    // Types without a camera. Type 3, used further down and in the other tests, has one.
    for (int t : {0, 2, 12, 14, 22}) {
        SCOPED_TRACE(t);
        tipo(t);
        dialogos->clear();
        // The refusal comes back as a false result along with the message.
        EXPECT_FALSE(Guard::run(abrir_fotos));
        EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("DISPOSITIVO NO SOPORTA CAMARA")});
        dialogos->clear();
        EXPECT_FALSE(Guard::run(abrir_ftp));
        EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("DISPOSITIVO NO SOPORTA CAMARA")});
    }
    // The refused calls must not even have created the windows.
    EXPECT_EQ(For_fotos, nullptr);
    EXPECT_EQ(For_ftp, nullptr);

    tipo(3);
    fotos([&](TFor_fotos *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("FOTOS DE: CAMION 7"));
        EXPECT_EQ(w->id, id);
        // The period proposed runs from midnight to the current time of the test clock.
        EXPECT_EQ(w->cxDateEdit1->dateTime(), hoy(0));
        EXPECT_EQ(w->cxDateEdit2->dateTime(), kAhora);
        EXPECT_EQ(w->cb_comando->currentText(), QStringLiteral("FOTO CADA 10 min"));
    });
    // This window is not modal, so the call returns with it open. It is examined from outside and
    // has to be closed by hand.
    ASSERT_TRUE(Guard::run(abrir_ftp));
    ASSERT_NE(For_ftp, nullptr);
    EXPECT_TRUE(For_ftp->isVisible());
    EXPECT_FALSE(For_ftp->isModal());
    EXPECT_EQ(For_ftp->imei_equipo, id);
    EXPECT_EQ(For_ftp->windowTitle(), QStringLiteral("Archivos multimedia"));
    EXPECT_EQ(QFileInfo(For_ftp->carpeta_descargas).fileName(), QStringLiteral("archivosFTP"));
    For_ftp->close();
}

TEST_F(Medios, FotosDelPeriodoEnTarjetasYUnaAUna)
{
    tipo(3);
    foto(hoy(8), jpeg(1600, 1200, Qt::red));
    foto(hoy(9), jpeg(1200, 1600, Qt::green));
    foto(hoy(10), jpeg(640, 480, Qt::blue));
    // Yesterday's picture lies before the proposed period, so three cards are expected out of four
    // stored photos.
    foto(kAhora.addDays(-1), jpeg(64, 48, Qt::black));
    fotos([&](TFor_fotos *w) {
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        QAbstractItemModel *tarjetas = w->lv_fotos->model();
        ASSERT_EQ(tarjetas->rowCount(), 3);
        EXPECT_EQ(tarjetas->index(0, 0).data().toString(), QStringLiteral("20/03/2025 08:00:00"));
        // Cards carry thumbnails; no full-size picture is kept decoded.
        EXPECT_EQ(tarjetas->index(0, 0).data(Qt::DecorationRole).value<QImage>().size(), QSize(160, 120));
        // Each picture is shrunk to fit 160 x 120 with its proportions kept. The upright one is
        // limited by its height: 1600 to 120 is a factor of 0.075, and 1200 x 0.075 gives 90.
        EXPECT_EQ(tarjetas->index(1, 0).data(Qt::DecorationRole).value<QImage>().size(), QSize(90, 120));
        QTest::qWait(50); // the cards are laid out and painted
        w->lv_fotos->viewport()->grab();
        // One stored thumbnail for each of the three cards, after painting has asked for them.
        EXPECT_EQ(w->miniaturas->guardadas(), 3);

        const QRect segunda = w->lv_fotos->visualRect(tarjetas->index(1, 0));
        // The second card is opened, so the single view has to start at 09:00 and not at the first
        // photo.
        QTest::mouseClick(w->lv_fotos->viewport(), Qt::LeftButton, {}, segunda.center());
        QTest::mouseDClick(w->lv_fotos->viewport(), Qt::LeftButton, {}, segunda.center());
        QApplication::processEvents();
        EXPECT_EQ(w->tabs->currentWidget(), w->tab_fotos);
        EXPECT_EQ(w->lb_fecha->text(), QStringLiteral("20/03/2025 09:00:00"));
        const QPixmap p = w->img_foto->pixmap();
        ASSERT_FALSE(p.isNull());
        EXPECT_LE(p.width(), w->img_foto->width());
        EXPECT_LE(p.height(), w->img_foto->height());
        // 1200 / 1600 is 0.75; the tolerance covers rounding to whole pixels.
        EXPECT_NEAR(double(p.width()) / p.height(), 0.75, 0.02); // proportions kept
        // The middle pixel shows that the picture belongs to the date: the 09:00 photo is the
        // green one. JPEG shifts colours slightly, hence the threshold.
        EXPECT_EQ(QColor(p.toImage().pixel(p.width() / 2, p.height() / 2)).green() > 200, true);

        for (Navigator::Button b : {Navigator::First, Navigator::PriorPage, Navigator::Prior, Navigator::Next,
                                    Navigator::NextPage, Navigator::Last, Navigator::Refresh})
            EXPECT_TRUE(w->nav->isButtonVisible(b)) << int(b);
        // Photos can be browsed here but not changed, so the editing buttons are hidden.
        for (Navigator::Button b : {Navigator::Insert, Navigator::Delete, Navigator::Edit, Navigator::Post})
            EXPECT_FALSE(w->nav->isButtonVisible(b)) << int(b);
        QTest::mouseClick(w->nav->button(Navigator::Next), Qt::LeftButton);
        EXPECT_EQ(w->lb_fecha->text(), QStringLiteral("20/03/2025 10:00:00"));
        // A page is longer than the three photos, so the jump stops at the first one, and the next
        // page jump stops at the last.
        QTest::mouseClick(w->nav->button(Navigator::PriorPage), Qt::LeftButton);
        EXPECT_EQ(w->lb_fecha->text(), QStringLiteral("20/03/2025 08:00:00"));
        QTest::mouseClick(w->nav->button(Navigator::NextPage), Qt::LeftButton);
        EXPECT_EQ(w->lb_fecha->text(), QStringLiteral("20/03/2025 10:00:00"));
    });
    EXPECT_FALSE(Dat_base->Q_fotos->active()); // closed with the window
}

TEST_F(Medios, ComandoDeFotoEnColaParaElDispositivoDeLaVentana)
{
    tipo(3);
    // Just the third field varies. It is the interval in minutes, in the order of
    // Camara::intervalos(), so entry 0 gives 10 and entry 3 gives 60.
    const QStringList esperados = {QStringLiteral("*482916,200,10,999#"), QStringLiteral("*482916,200,20,999#"),
                                   QStringLiteral("*482916,200,30,999#"), QStringLiteral("*482916,200,60,999#")};
    fotos([&](TFor_fotos *w) {
        // The focused row moves meanwhile: the command still goes to the window's device.
        Dat_base->VT_dispositivos->locate(QStringLiteral("ID"), otro);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            dialogos->clear();
            ASSERT_TRUE(elegir_entrada(w->cb_comando, Camara::intervalos().at(i)));
            QTest::mouseClick(w->bt_enviar, Qt::LeftButton);
            EXPECT_EQ(dialogos->texts(),
                      QStringList{QStringLiteral("COMANDO ENVIADO CON EXITO; POR FAVOR ESPERE UNOS MINUTOS HASTA QUE SE EJECUTE")});
            // One more row after each click shows that a command is queued once and for this
            // device.
            EXPECT_EQ(comandos(id).size(), i + 1);
        }
        // An empty or malformed password queues nothing and says why.
        for (const auto &[clave, mensaje] :
             {std::pair{QString(), QStringLiteral("NO ESTA CONFIGURADA LA CLAVE DE COMANDOS DE LA CAMARA")},
              std::pair{QStringLiteral("48291"), QStringLiteral("LA CLAVE DE COMANDOS DE LA CAMARA DEBE TENER SEIS DIGITOS")},
              std::pair{QStringLiteral("48291x"), QStringLiteral("LA CLAVE DE COMANDOS DE LA CAMARA DEBE TENER SEIS DIGITOS")}}) {
            // The setting is read at the moment of sending, so the change takes effect with the
            // window already open.
            Settings::setOverride(QStringLiteral("camara/clave_comando"), clave);
            dialogos->clear();
            QTest::mouseClick(w->bt_enviar, Qt::LeftButton);
            EXPECT_EQ(dialogos->texts(), QStringList{mensaje});
        }
    });
    // The expected rows come from the four accepted commands. The three refused ones would make
    // the list longer. The 0 is ENVIADO: queued, not yet sent.
    QStringList filas;
    for (const QString &c : esperados)
        filas << c + QLatin1Char('|') + cuenta.usuario + QStringLiteral("|0|2025-03-20 12:00");
    EXPECT_EQ(comandos(id), filas);
    // This device was the focused row during all the clicks and must have received nothing.
    EXPECT_EQ(comandos(otro), QStringList{});
    // The password travels inside the command but must not be written to the log.
    EXPECT_FALSE(texto_log().contains(QStringLiteral("482916")));
}

// --- media files ---------------------------------------------------------------------------------

class MediosFtpIt : public Medios {
protected:
    // Starts an FTP server for each test, points the settings at it and gives the device a camera
    // type so that abrir_ftp accepts it. The test is skipped when the server can't start.
    void SetUp() override
    {
        Medios::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        servidor = std::make_unique<FakeFtpServer>();
        if (!servidor->ok())
            GTEST_SKIP() << servidor->error().toStdString();
        Settings::setOverride(QStringLiteral("ftp/host"), QStringLiteral("127.0.0.1"));
        Settings::setOverride(QStringLiteral("ftp/puerto"), servidor->port());
        Settings::setOverride(QStringLiteral("ftp/usuario"), servidor->options().user);
        Settings::setOverride(QStringLiteral("ftp/clave"), servidor->options().password);
        // Not created here: the tests check that a download creates it and that a refused listing
        // does not.
        destino = carpeta.filePath(QStringLiteral("archivosFTP"));
        tipo(3);
    }

    // Opens the media window and redirects its downloads into the test's temporary folder. The
    // redirection has to come before any download.
    TFor_ftp *abrir()
    {
        EXPECT_TRUE(Guard::run(abrir_ftp));
        For_ftp->carpeta_descargas = destino;
        return For_ftp;
    }

    // Listing and downloading run in the background, so the tests wait here, for at most 15
    // seconds, before they look at a result.
    static bool terminado(TFor_ftp *w) { return esperar([w] { return !w->ocupado(); }, 15000); }

    // Selects the row by file name, so it does not depend on the order in which the server listed
    // the files. The name must already be in the grid, which means after a listing.
    void descargar(TFor_ftp *w, const QString &nombre)
    {
        const QStringList nombres = columna(w->cxGrid1, QStringLiteral("NOMBRE"));
        const int fila = int(nombres.indexOf(nombre));
        ASSERT_GE(fila, 0) << nombre.toStdString();
        clic(w->cxGrid1, fila, QStringLiteral("NOMBRE"));
        QTest::mouseClick(w->bt_descargar, Qt::LeftButton);
        ASSERT_TRUE(terminado(w));
    }

    // Held by pointer so that a test can stop the server halfway by releasing it.
    std::unique_ptr<FakeFtpServer> servidor;
    QString destino;
};

TEST_F(MediosFtpIt, ListaVideosYFotosYDescargaSinReemplazar)
{
    const QDateTime t1(QDate(2025, 3, 19), QTime(7, 15, 30));
    const QDateTime t2(QDate(2025, 3, 20), QTime(9, 5, 10));
    QByteArray video(300000, '\0');
    for (int i = 0; i < video.size(); ++i)
        video[i] = char((i * 7919) % 251);
    ASSERT_TRUE(servidor->addFile(id + QStringLiteral("/clip.mp4"), video, t1));
    // The extension in capitals must be recognised as well.
    ASSERT_TRUE(servidor->addFile(id + QStringLiteral("/foto.JPG"), jpeg(320, 240, Qt::yellow), t2));
    ASSERT_TRUE(servidor->addFile(id + QStringLiteral("/data.txt"), "texto", t2));
    // From here on come names to be left out in spite of looking close: two dots, no dot, a
    // backslash in the name, and a folder that ends like a video.
    ASSERT_TRUE(servidor->addFile(id + QStringLiteral("/a.b.jpg"), "x", t2));
    ASSERT_TRUE(servidor->addFile(id + QStringLiteral("/sinpunto"), "x", t2));
    ASSERT_TRUE(servidor->addFile(id + QStringLiteral("/otro\\lado.mp4"), "x", t2));
    ASSERT_TRUE(servidor->addFolder(id + QStringLiteral("/carpeta.mp4")));

    TFor_ftp *w = abrir();
    // Before any listing there is no connection: only logged.
    QTest::mouseClick(w->bt_descargar, Qt::LeftButton);
    ASSERT_TRUE(terminado(w));
    EXPECT_TRUE(texto_log().contains(QStringLiteral("Descargar: no hay conexión con el servidor FTP")));

    QTest::mouseClick(w->bt_listar, Qt::LeftButton);
    // The listing runs off the window's thread: the buttons wait meanwhile.
    EXPECT_TRUE(w->ocupado());
    EXPECT_FALSE(w->bt_listar->isEnabled());
    EXPECT_FALSE(w->bt_descargar->isEnabled());
    ASSERT_TRUE(terminado(w));
    EXPECT_TRUE(w->bt_listar->isEnabled());
    QStringList filas;
    MemTable *t = w->MT_archivos;
    for (t->first(); !t->eof(); t->next())
        filas << t->field(QStringLiteral("NOMBRE")).asString() + QLatin1Char('|') + t->field(QStringLiteral("TIPO")).asString()
                     + QLatin1Char('|') + t->field(QStringLiteral("FECHA")).asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Sorted because the order of the server's listing is not part of what is checked.
    filas.sort();
    EXPECT_EQ(filas, (QStringList{QStringLiteral("clip.mp4|VIDEO|2025-03-19 07:15:30"),
                                  QStringLiteral("foto.JPG|FOTO|2025-03-20 09:05:10")}));
    EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("NOMBRE")).size(), 2);
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();

    // Byte for byte into the folder, created when missing; nothing else left there.
    descargar(w, QStringLiteral("clip.mp4"));
    EXPECT_EQ(leer(QDir(destino).filePath(QStringLiteral("clip.mp4"))), video);
    // A temporary file left over from the transfer would appear in this list.
    EXPECT_EQ(archivos_en(destino), QStringList{QStringLiteral("clip.mp4")});

    // A file already there stays as it was; the failure is only logged.
    QFile propio(QDir(destino).filePath(QStringLiteral("foto.JPG")));
    ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
    propio.write("mi foto");
    propio.close();
    descargar(w, QStringLiteral("foto.JPG"));
    EXPECT_EQ(leer(QDir(destino).filePath(QStringLiteral("foto.JPG"))), QByteArray("mi foto"));
    EXPECT_TRUE(texto_log().contains(QStringLiteral("EL ARCHIVO YA EXISTE")));
    EXPECT_EQ(archivos_en(destino), (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("foto.JPG")}));
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
    // The log holds the connection and download failures, but it must not hold the server's
    // password.
    EXPECT_FALSE(texto_log().contains(servidor->options().password));
    w->close();
}

TEST_F(MediosFtpIt, UnNombreDeCarpetaQueSaleDeLaRaizSeRechaza)
{
    // Both files are bait. If a folder name were followed out of the device's folder, the listing
    // would find one of them and the grid would not be empty.
    ASSERT_TRUE(servidor->addFile(QStringLiteral("secreto.mp4"), "fuera de la carpeta"));
    ASSERT_TRUE(servidor->addFile(QStringLiteral("sub/clip.mp4"), "de otra carpeta"));
    TFor_ftp *w = abrir();
    // The names climb with "..", hide the climb in the middle of a path, or carry a character that
    // has no place in a folder name. The last one needs its explicit length: read as an ordinary C
    // string it would end at the null character and become "sub", a folder that exists.
    for (const QString &imei : {QStringLiteral(".."), QStringLiteral("../"), QStringLiteral("sub/.."),
                                QStringLiteral("sub/../sub"), QStringLiteral("a\\b"), QString::fromLatin1("sub\0x", 5)}) {
        SCOPED_TRACE(imei.toStdString());
        w->inicializar(imei);
        dialogos->clear();
        QTest::mouseClick(w->bt_listar, Qt::LeftButton);
        ASSERT_TRUE(terminado(w));
        // The user sees the same message as for a device without media.
        EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("El dispostitivo no tiene fotos ni videos")});
        EXPECT_TRUE(w->MT_archivos->isEmpty());
    }
    // The refused listings must not leave a download folder behind.
    EXPECT_FALSE(QFileInfo::exists(destino));
    w->close();
}

TEST_F(MediosFtpIt, ConElServidorDetenidoSoloQuedaElRegistro)
{
    ASSERT_TRUE(servidor->addFile(id + QStringLiteral("/clip.mp4"), QByteArray(200000, 'v')));
    TFor_ftp *w = abrir();
    QTest::mouseClick(w->bt_listar, Qt::LeftButton);
    ASSERT_TRUE(terminado(w));
    ASSERT_EQ(columna(w->cxGrid1, QStringLiteral("NOMBRE")), QStringList{QStringLiteral("clip.mp4")});

    // Stopped after the listing, so the grid still offers the file and the download meets a
    // connection that has gone.
    servidor.reset(); // the server stops
    descargar(w, QStringLiteral("clip.mp4"));
    EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->lastText().toStdString();
    // Also holds when the folder was not created at all, since a missing folder lists no files.
    EXPECT_TRUE(archivos_en(destino).isEmpty()); // no partial file
    EXPECT_TRUE(texto_log().contains(QStringLiteral("Descargar: ")));

    // Listing again: the window's message, the real cause in the log.
    QTest::mouseClick(w->bt_listar, Qt::LeftButton);
    ASSERT_TRUE(terminado(w));
    EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("El dispostitivo no tiene fotos ni videos")});
    // The row from the earlier listing is gone too, so the grid doesn't offer files that can't be
    // fetched.
    EXPECT_TRUE(w->MT_archivos->isEmpty());
    EXPECT_TRUE(texto_log().contains(QStringLiteral("listar_archivos: NO SE PUDO CONECTAR CON EL SERVIDOR FTP")));
    w->close();
}

} // namespace
