/*
 * Lists the media files in a device's FTP folder and downloads the selected one, with the
 * transfers running on background tasks. A listing opens a new session, fills MT_archivos and
 * leaves the connection open, and a download then reuses that session and the folder it remembers.
 * Tasks hold the session through a shared_ptr and reach the window only through calls queued to
 * the user-interface thread, so either can end first. empezar and terminar bracket each task, and
 * m_ocupado allows one at a time.
 */
#include "Fo_ftp.h"

#include "ReglasAlertas.h"
#include "base/Errors.h"
#include "base/Settings.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "net/FtpClient.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>

TFor_ftp *For_ftp = nullptr;

namespace {

const QString kSinArchivos = QStringLiteral("El dispostitivo no tiene fotos ni videos");

// Also called from the background tasks, not only from the window's own thread.
void registrar(const QString &texto)
{
    if (TesviCore)
        TesviCore->registrar_log(texto, QStringLiteral("log"));
}

QString texto_error(const FtpError &e)
{
    // Adds the detail in brackets when there is one: message "Login failed" with detail "530"
    // gives "Login failed (530)".
    return e.detail().isEmpty() ? e.message() : e.message() + QStringLiteral(" (") + e.detail() + QLatin1Char(')');
}

// Runs `fn` on the user-interface thread while the window still exists.
template <class Fn> void en_ventana(QPointer<TFor_ftp> ventana, Fn fn)
{
    // The call is queued to the application object and not to the window, which may be gone by
    // then. The pointer is tested inside the queued call, on the thread where widgets are
    // destroyed, so the window cannot vanish between the test and the use.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ventana, fn = std::move(fn)]() mutable {
            if (ventana)
                fn(ventana.data());
        },
        Qt::QueuedConnection);
}

} // namespace

// The open connection and the folder its last listing read; shared with the running task.
struct TFor_ftp::Sesion {
    explicit Sesion(FtpOptions o) : ftp(std::move(o)) {}
    FtpClient ftp;
    // Set only after a successful listing, so an empty value means there is nothing to download
    // from yet.
    QString carpeta;
    // Atomic because the window sets it while the task reads it on another thread.
    std::atomic<bool> cancelar{false};
};

TFor_ftp::TFor_ftp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_ftp"));
    setWindowTitle(QStringLiteral("Archivos multimedia"));
    resize(499, 407);
    carpeta_descargas = QDir(TTesviCore::RutaExe()).filePath(QStringLiteral("archivosFTP"));

    MT_archivos = new MemTable(QStringLiteral("MT_archivos"), this);
    MT_archivos->addField(QStringLiteral("NOMBRE"), FieldType::String, 150);
    MT_archivos->addField(QStringLiteral("FECHA"), FieldType::DateTime);
    MT_archivos->addField(QStringLiteral("EXTENSION"), FieldType::String, 50);
    MT_archivos->addField(QStringLiteral("TIPO"), FieldType::String, 25);
    MT_archivos->open();

    auto *columna = new QVBoxLayout(this);
    auto *tira = new QHBoxLayout;
    bt_listar = new QPushButton(QStringLiteral("Listar"), this);
    bt_listar->setObjectName(QStringLiteral("bt_listar"));
    bt_descargar = new QPushButton(QStringLiteral("Descargar"), this);
    bt_descargar->setObjectName(QStringLiteral("bt_descargar"));
    tira->addWidget(bt_listar);
    tira->addWidget(bt_descargar);
    tira->addStretch();
    columna->addLayout(tira);

    modelo = new DataSetModel(MT_archivos, this);
    modelo->setColumns({QStringLiteral("NOMBRE"), QStringLiteral("FECHA"), QStringLiteral("TIPO")});
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(modelo);
    cxGrid1->setColumns({GridColumn(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), 220),
                         GridColumn(QStringLiteral("FECHA"), QStringLiteral("FECHA"), 130, QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                         GridColumn(QStringLiteral("TIPO"), QStringLiteral("TIPO"), 80)});
    cxGrid1->setEditable(false);
    cxGrid1->setFollowsCursor(true);
    columna->addWidget(cxGrid1, 1);

    pb_descarga = new QProgressBar(this);
    pb_descarga->setObjectName(QStringLiteral("pb_descarga"));
    pb_descarga->setVisible(false);
    columna->addWidget(pb_descarga);

    Guard::connect(bt_listar, &QPushButton::clicked, this, [this] { bt_listarClick(); });
    Guard::connect(bt_descargar, &QPushButton::clicked, this, [this] { bt_descargarClick(); });
}

TFor_ftp::~TFor_ftp()
{
    // The task has its own shared_ptr to the session, so the session outlives the window until the
    // task lets go of it.
    if (m_sesion)
        m_sesion->cancelar = true; // a running task ends on its own and drops the connection
    delete cxGrid1;                // before the model it shows
    cxGrid1 = nullptr;
}

void TFor_ftp::inicializar(const QString &imei) { imei_equipo = imei; }

// The device's IMEI doubles as the name of its folder on the server.
void TFor_ftp::bt_listarClick() { listar_archivos(imei_equipo); }

void TFor_ftp::empezar()
{
    // A plain bool is enough, as it is read and written only on the user-interface thread. Each
    // call here must be matched by one to terminar, or the buttons stay disabled.
    m_ocupado = true;
    bt_listar->setEnabled(false);
    bt_descargar->setEnabled(false);
}

void TFor_ftp::terminar()
{
    // Cleared before the postponed close below; otherwise cerrar_sesion would find the window
    // still busy and postpone again.
    m_ocupado = false;
    bt_listar->setEnabled(true);
    bt_descargar->setEnabled(true);
    pb_descarga->setVisible(false);
    if (m_cerrar)
        cerrar_sesion();
    // Emitted last, when the buttons and the session are already in their final state.
    Q_EMIT tareaTerminada();
}

void TFor_ftp::cerrar_sesion()
{
    // Reset first, and set again below only if a task is still running, so a request is never left
    // over from an earlier session.
    m_cerrar = false;
    if (!m_sesion)
        return;
    if (m_ocupado) { // the task still uses the connection: it is closed when the task ends
        m_sesion->cancelar = true;
        m_cerrar = true;
        return;
    }
    m_sesion->ftp.close();
    m_sesion.reset();
}

void TFor_ftp::done(int result)
{
    cerrar_sesion();
    QDialog::done(result);
}

void TFor_ftp::listar_archivos(const QString &carpeta)
{
    if (m_ocupado)
        return;
    // Emptied before the checks, so a refused or failed listing does not leave the files of an
    // earlier one on screen.
    MT_archivos->emptyTable();
    if (!MediosFtp::nombre_seguro(carpeta)) {
        registrar(QStringLiteral("listar_archivos: nombre de carpeta no válido"));
        Dialogs::information(kSinArchivos);
        return;
    }
    // No task is running at this point, so the old session is closed at once and not postponed.
    cerrar_sesion();
    FtpOptions o;
    o.host = Settings::text(QStringLiteral("ftp/host"));
    o.port = Settings::integer(QStringLiteral("ftp/puerto"), 21);
    o.user = Settings::text(QStringLiteral("ftp/usuario"));
    o.password = Settings::text(QStringLiteral("ftp/clave"));
    // Both limits are 30 seconds, so a server that does not answer cannot hold the task, and the
    // disabled buttons, indefinitely.
    o.connectTimeoutMs = 30000;
    o.readTimeoutMs = 30000;
    auto sesion = std::make_shared<Sesion>(std::move(o));
    m_sesion = sesion;
    empezar();
    QPointer<TFor_ftp> ventana(this);
    // The task captures copies and a QPointer, never a bare this, because the window may be
    // destroyed while it runs.
    TesviCore->hilo([sesion, carpeta, ventana] {
        QList<FtpEntry> entradas;
        QString error;
        try {
            entradas = sesion->ftp.list(carpeta);
        } catch (const FtpError &e) {
            error = texto_error(e);
        } catch (const std::exception &e) {
            error = exceptionMessage(e);
        }
        if (!error.isEmpty())
            registrar(QStringLiteral("listar_archivos: ") + error);
        // The folder is stored on the user-interface thread, where the download button reads it.
        // On failure it stays empty, which makes a later download refuse to start.
        en_ventana(ventana, [sesion, carpeta, entradas, error](TFor_ftp *w) {
            if (error.isEmpty())
                sesion->carpeta = carpeta;
            w->listado_recibido(entradas, error);
        });
    });
}

void TFor_ftp::listado_recibido(const QList<FtpEntry> &entradas, const QString &error)
{
    Guard::run([&] {
        // Controls are suspended during the fill and restored on both paths, so an exception
        // cannot leave the grid frozen.
        MT_archivos->disableControls();
        try {
            for (const FtpEntry &e : entradas) {
                // Three kinds of entry are left out: folders, names that fail the check, which are
                // also logged, and files for which tipo_archivo gives no type.
                if (e.isDir)
                    continue;
                if (!MediosFtp::nombre_seguro(e.name)) {
                    registrar(QStringLiteral("listar_archivos: nombre no válido omitido"));
                    continue;
                }
                const QString tipo = MediosFtp::tipo_archivo(e.name);
                if (tipo.isEmpty())
                    continue;
                MT_archivos->append();
                MT_archivos->field(QStringLiteral("NOMBRE")).setValue(e.name);
                MT_archivos->field(QStringLiteral("FECHA")).setValue(e.modified);
                MT_archivos->field(QStringLiteral("TIPO")).setValue(tipo);
                MT_archivos->post();
            }
            MT_archivos->first();
        } catch (...) {
            MT_archivos->enableControls();
            throw;
        }
        MT_archivos->enableControls();
    });
    // Stands outside the guarded block and runs for failed listings too, so the buttons are
    // enabled before any message opens.
    terminar();
    if (!error.isEmpty())
        Dialogs::information(kSinArchivos);
}

// Failures are only logged.
void TFor_ftp::bt_descargarClick()
{
    if (m_ocupado)
        return;
    std::shared_ptr<Sesion> sesion = m_sesion;
    // Needs a session, a live connection and a folder whose listing succeeded. Anything less is
    // logged and nothing starts.
    if (!sesion || !sesion->ftp.connected() || sesion->carpeta.isEmpty()) {
        registrar(QStringLiteral("Descargar: no hay conexión con el servidor FTP"));
        return;
    }
    if (MT_archivos->isEmpty()) {
        registrar(QStringLiteral("Descargar: no hay archivo seleccionado"));
        return;
    }
    // Name and folders are copied before the task starts, so it never touches the table or the
    // window's fields from its own thread.
    const QString nombre = MT_archivos->field(QStringLiteral("NOMBRE")).asString();
    if (!MediosFtp::nombre_seguro(nombre)) {
        registrar(QStringLiteral("Descargar: nombre de archivo no válido"));
        return;
    }
    const QString carpeta = sesion->carpeta;
    const QString destino = carpeta_descargas;
    empezar();
    pb_descarga->setRange(0, 100);
    pb_descarga->setValue(0);
    pb_descarga->setVisible(true);
    QPointer<TFor_ftp> ventana(this);
    TesviCore->hilo([sesion, carpeta, nombre, destino, ventana] {
        QString error;
        // Starts at -1, which no percentage equals, so the first value is sent even when it is 0.
        auto ultimo = std::make_shared<std::atomic<int>>(-1);
        try {
            sesion->ftp.download(carpeta, nombre, destino, [sesion, ventana, ultimo](qint64 recibido, qint64 total) {
                // With an unknown total no percentage can be worked out, and the bar stays at 0.
                if (total > 0) {
                    // Multiplied in 64 bits before dividing, to keep the fraction: 512000 of
                    // 2048000 bytes gives 25, whereas dividing first would give 0.
                    const int pct = int(recibido * 100 / total);
                    // Progress is queued only when the whole percentage changes, so small blocks
                    // do not flood the window with events.
                    if (ultimo->exchange(pct) != pct)
                        en_ventana(ventana, [pct](TFor_ftp *w) { w->pb_descarga->setValue(pct); });
                }
                // Returning false once cancelar is set is how closing the window reaches a running
                // download.
                return !sesion->cancelar.load();
            });
        } catch (const FtpError &e) {
            error = texto_error(e);
        } catch (const AbortOperation &) {
            error = QStringLiteral("descarga cancelada: ") + nombre;
        } catch (const std::exception &e) {
            error = exceptionMessage(e);
        }
        if (!error.isEmpty())
            registrar(QStringLiteral("Descargar: ") + error);
        // Reached after success, failure or cancellation alike, because the handlers above only
        // turn exceptions into text. It is queued after the progress updates, so the bar is hidden
        // last.
        en_ventana(ventana, [](TFor_ftp *w) { w->terminar(); });
    });
}
