#pragma once
// "Archivos multimedia": the video and photo files a camera device uploaded to the media
// server, one folder per device IMEI, listed and downloaded into archivosFTP beside the
// executable. The listing and each download run on a pool thread; the window stays responsive
// and its buttons wait until the transfer ends. Shown without blocking by its opener.
#include <QDialog>
#include <QString>
#include <memory>

class DataSetModel;
class GridView;
class MemTable;
class QProgressBar;
class QPushButton;
struct FtpEntry;

class TFor_ftp : public QDialog {
    Q_OBJECT
public:
    explicit TFor_ftp(QWidget *parent = nullptr);
    ~TFor_ftp() override;

    void inicializar(const QString &imei);
    // Connects (the connection stays open for the downloads) and lists the device's folder.
    void listar_archivos(const QString &carpeta);
    void bt_listarClick();    // Listar
    void bt_descargarClick(); // Descargar: the focused file of the last listing
    // A listing or a download is running.
    bool ocupado() const { return m_ocupado; }

    QString imei_equipo;
    // Where the files go; archivosFTP beside the executable.
    QString carpeta_descargas;
    MemTable *MT_archivos = nullptr;

    QPushButton *bt_listar = nullptr;
    QPushButton *bt_descargar = nullptr;
    QProgressBar *pb_descarga = nullptr;
    GridView *cxGrid1 = nullptr;
    DataSetModel *modelo = nullptr;

Q_SIGNALS:
    // A listing or a download ended (its rows are in, its failure logged).
    void tareaTerminada();

public:
    // Closing (also with Esc) drops the connection.
    void done(int result) override;

private:
    struct Sesion;
    void empezar();
    void terminar();
    void listado_recibido(const QList<FtpEntry> &entradas, const QString &error);
    void cerrar_sesion();

    std::shared_ptr<Sesion> m_sesion;
    bool m_ocupado = false;
    bool m_cerrar = false;
};

extern TFor_ftp *For_ftp;
