/*
 * Shows the update dialog and carries out the download and installation of a new executable.
 * ejecutar logs both versions, shows the page for a found update and goes straight on to
 * descargar, which works synchronously and keeps the window alive by handling events from its
 * progress callback. mostrar is the one place that switches pages, and registrar appends to
 * WUPDATE.LOG. Installing and restarting go through the replaceable functions instalar and
 * reiniciar.
 */
#include "Da_zaruruzeza_asistente.h"

#include "base/Clock.h"
#include "base/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

namespace W = WebUpdateWizardSpanish;

namespace {
QString tx(const char *t) { return QString::fromUtf8(t); }
} // namespace

TWebUpdateWizard::TWebUpdateWizard(const QString &carpetaLog, const QString &ejecutable, QWidget *parent)
    : QDialog(parent), m_carpetaLog(carpetaLog), m_ejecutable(ejecutable)
{
    setObjectName(QStringLiteral("WebUpdateWizard1"));
    setWindowTitle(QStringLiteral("Nueva version de ZaruruzezA"));
    setMinimumWidth(480);
    QFont f(QStringLiteral("Verdana"));
    f.setBold(true);
    f.setPixelSize(12);
    setFont(f);

    auto *v = new QVBoxLayout(this);
    lb_titulo = new QLabel(this);
    lb_titulo->setObjectName(QStringLiteral("lb_titulo"));
    QFont grande = f;
    grande.setPixelSize(16);
    lb_titulo->setFont(grande);
    v->addWidget(lb_titulo);
    lb_texto = new QLabel(this);
    lb_texto->setObjectName(QStringLiteral("lb_texto"));
    lb_texto->setWordWrap(true);
    v->addWidget(lb_texto);
    lb_version_actual = new QLabel(this);
    lb_version_actual->setObjectName(QStringLiteral("lb_version_actual"));
    v->addWidget(lb_version_actual);
    lb_version_nueva = new QLabel(this);
    lb_version_nueva->setObjectName(QStringLiteral("lb_version_nueva"));
    v->addWidget(lb_version_nueva);
    auto *lp = new QLabel(tx(W::Progreso), this);
    v->addWidget(lp);
    pb_progreso = new QProgressBar(this);
    pb_progreso->setObjectName(QStringLiteral("pb_progreso"));
    v->addWidget(pb_progreso);
    auto *lt = new QLabel(tx(W::ProgresoTotal), this);
    v->addWidget(lt);
    pb_total = new QProgressBar(this);
    pb_total->setObjectName(QStringLiteral("pb_total"));
    v->addWidget(pb_total);
    // The two captions have no member of their own; this property lets mostrar find them together
    // with the bars and show or hide all four.
    for (QWidget *w : {static_cast<QWidget *>(lp), static_cast<QWidget *>(pb_progreso), static_cast<QWidget *>(lt),
                       static_cast<QWidget *>(pb_total)})
        w->setProperty("zrz_progreso", true);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    bt_siguiente = new QPushButton(tx(W::Siguiente), this);
    bt_cancelar = new QPushButton(tx(W::Cancelar), this);
    bt_reiniciar = new QPushButton(tx(W::Reiniciar), this);
    bt_salir = new QPushButton(tx(W::Salir), this);
    bt_siguiente->setObjectName(QStringLiteral("bt_siguiente"));
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    bt_reiniciar->setObjectName(QStringLiteral("bt_reiniciar"));
    bt_salir->setObjectName(QStringLiteral("bt_salir"));
    for (QPushButton *b : {bt_siguiente, bt_cancelar, bt_reiniciar, bt_salir})
        botones->addWidget(b);
    v->addLayout(botones);

    // The click only raises a flag; the progress callback reads it and asks the download to stop.
    connect(bt_cancelar, &QPushButton::clicked, this, [this] {
        m_cancelado = true;
        registrar(QStringLiteral("Cancelado por el usuario"));
    });
    connect(bt_salir, &QPushButton::clicked, this, &QDialog::reject);
    connect(bt_reiniciar, &QPushButton::clicked, this, [this] {
        registrar(QStringLiteral("Reinicio de ") + m_ejecutable);
        if (reiniciar)
            reiniciar(m_ejecutable);
        accept();
    });

    instalar = [](const QString &descargado, const QString &exe) { Updater::install(descargado, exe); };
    // The new copy is started detached so that it outlives this process, which is then asked to
    // quit.
    reiniciar = [](const QString &exe) {
        QProcess::startDetached(exe, {});
        QCoreApplication::quit();
    };
    // mostrar touches the labels and buttons, so it has to come after they are created.
    mostrar(Paso::Bienvenida);
}

QString TWebUpdateWizard::rutaLog() const
{
    return QDir(m_carpetaLog).filePath(QStringLiteral("WUPDATE.LOG"));
}

void TWebUpdateWizard::registrar(const QString &linea) const
{
    // A log that cannot be opened is ignored, so the update goes on without it.
    QFile f(rutaLog());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    // Declared after the file, the stream is destroyed first and flushes its text while the file
    // is still open.
    QTextStream s(&f);
    s.setEncoding(QStringConverter::Utf8);
    s << Clock::now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << ' ' << linea << '\n';
}

// Visibility is worked out afresh from paso on each call, so no page depends on the one shown
// before it.
void TWebUpdateWizard::mostrar(Paso paso)
{
    m_paso = paso;
    const bool progreso = paso == Paso::Descarga || paso == Paso::Completada;
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property("zrz_progreso").toBool())
            w->setVisible(progreso);
    lb_version_actual->setVisible(paso == Paso::Encontrada);
    lb_version_nueva->setVisible(paso == Paso::Encontrada);
    bt_siguiente->setVisible(paso == Paso::Encontrada);
    bt_cancelar->setVisible(paso == Paso::Descarga);
    bt_reiniciar->setVisible(paso == Paso::Completada);
    bt_salir->setVisible(paso == Paso::Completada || paso == Paso::Fallo || paso == Paso::Bienvenida);
    switch (paso) {
    case Paso::Bienvenida:
        lb_titulo->setText(tx(W::ObtenerActualizacion));
        lb_texto->setText(tx(W::Bienvenida));
        break;
    case Paso::Encontrada:
        lb_titulo->setText(tx(W::NuevaVersionEncontrada));
        lb_texto->setText(tx(W::NuevaVersionDisponible));
        break;
    case Paso::Descarga:
        lb_titulo->setText(tx(W::Descargando));
        lb_texto->clear();
        break;
    case Paso::Completada:
        lb_titulo->setText(tx(W::Completada));
        lb_texto->setText(tx(W::InfoReinicio));
        break;
    case Paso::Fallo:
        // The text is left alone here: descargar puts the reason in lb_texto before it asks for
        // this page.
        lb_titulo->setText(tx(W::FalloDescarga));
        break;
    }
}

void TWebUpdateWizard::ejecutar(const UpdateInfo &info, const QString &versionActual)
{
    registrar(QStringLiteral("Versión actual %1, nueva versión %2").arg(versionActual, info.version));
    lb_version_actual->setText(tx(W::VersionActual) + QStringLiteral(": ") + versionActual);
    lb_version_nueva->setText(tx(W::NuevaVersion) + QStringLiteral(": ") + info.version);
    mostrar(Paso::Encontrada);
    // Automatic run: the download follows without waiting for "Siguiente".
    descargar(info);
}

void TWebUpdateWizard::descargar(const UpdateInfo &info)
{
    // An update without a usable address ends here, before the progress page is shown or a file is
    // written.
    if (!info.file.isValid() || info.file.isEmpty()) {
        registrar(tx(W::SinArchivos));
        lb_texto->setText(tx(W::SinArchivos));
        mostrar(Paso::Fallo);
        return;
    }
    mostrar(Paso::Descarga);
    // A flag left from an earlier run would ask this one to stop at its first progress call.
    m_cancelado = false;
    pb_progreso->setValue(0);
    pb_total->setValue(0);
    // For app.exe the download goes to app.exe.nuevo in the same folder, apart from the running
    // file until instalar is called.
    const QString descargado = m_ejecutable + QStringLiteral(".nuevo");
    // User name, password and query are cut from the address so that they do not end up in the
    // log.
    registrar(QStringLiteral("Descarga de ") + info.file.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    try {
        Updater::download(info, descargado, [this](qint64 got, qint64 total) {
            // Without a known size the bars stay put, which also avoids a division by zero. The
            // product is 64-bit, so large files do not overflow it: 3000000 of 8000000 bytes gives
            // 37.
            if (total > 0) {
                pb_progreso->setValue(int(got * 100 / total));
                pb_total->setValue(int(got * 100 / total));
            }
            // Events are handled before the flag is read, so a click on Cancelar counts in this
            // same call. Repainting the bars during the download depends on this too.
            QCoreApplication::processEvents();
            return !m_cancelado;
        });
        registrar(QStringLiteral("Firma SHA-256 verificada"));
        if (instalar)
            instalar(descargado, m_ejecutable);
    } catch (const std::exception &e) {
        // A failed installation lands here just like a failed download, with its message in the
        // log and on the page.
        const QString motivo = exceptionMessage(e);
        registrar(tx(W::FalloDescarga) + QStringLiteral(": ") + motivo);
        lb_texto->setText(motivo);
        mostrar(Paso::Fallo);
        return;
    }
    // Filled here as well because a download of unknown size has not moved the bars.
    pb_progreso->setValue(100);
    pb_total->setValue(100);
    registrar(tx(W::Completada));
    mostrar(Paso::Completada);
}
