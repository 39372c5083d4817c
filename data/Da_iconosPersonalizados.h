#pragma once
// Group icons: the PNG pictures users give their device groups (grupos.icono), copied into
// "iconos/personalizados" beside the executable after sign-in and handed to the main window
// for the markers of that group's devices. Decoded icons are kept in memory.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class SqlQuery;

// One row of Q_iconogr: codigo, icono (blob), grupo of grupos for one user.
struct TGrupoIcono {
    int codigo = 0;
    QByteArray icono;
    QString grupo;
};

class TDat_iconosPersonalizados : public QObject {
    Q_OBJECT
public:
    // `carpetaBase` replaces the executable's folder (tests); empty means TesviCore->RutaExe().
    explicit TDat_iconosPersonalizados(QObject *parent = nullptr, const QString &carpetaBase = {});

    // `codigo`, `icono`, `grupo` of `grupos` where `usuario` = :usuario, on the main connection
    // (Dat_conexion->DI_zavuzuzir, taken at the first run: the connection module is created
    // after this one).
    SqlQuery *Q_iconogr = nullptr;
    // The group rows of a user; by default read through Q_iconogr (tests give rows of their own).
    std::function<QList<TGrupoIcono>(int usuario)> leer_grupos;

    // Writes the icon files of every group of the user that has an icon.
    void cargar_iconos_personalizados(int cod_usuario);
    // Loads the group's icon into I_ACTUAL and its path into L_A; False (both unchanged) when
    // there is no file.
    bool icono(int cod_usuario, const QString &grupo);
    // Deletes the group's icon file; True when one was deleted.
    bool eliminarIcono(int cod_usuario, const QString &grupo);

    // The icon file of a group: "{user}_{group}.png" in the folder. Characters that cannot
    // stand in a file name ('/', '\\', ':', control characters, '%') are written as %XX, so a
    // name never leaves the folder and two names never share a file.
    QString archivo_icono(int cod_usuario, const QString &grupo) const;
    QString carpeta() const;
    static QString nombre_archivo(int cod_usuario, const QString &grupo);

    QImage I_ACTUAL;
    QString L_A;

    // While a batch is open (a whole fleet read in one go), each group's icon file is looked at
    // on disk once; the batch ends with its last guard. Writing or deleting icons forgets what
    // was seen.
    class Lote {
    public:
        explicit Lote(TDat_iconosPersonalizados *d) : m_d(d)
        {
            if (m_d)
                ++m_d->m_lotes;
        }
        ~Lote()
        {
            if (m_d && --m_d->m_lotes == 0)
                m_d->m_vistos.clear();
        }
        Lote(const Lote &) = delete;
        Lote &operator=(const Lote &) = delete;

    private:
        TDat_iconosPersonalizados *m_d;
    };

private:
    struct Visto {
        QString archivo;
        bool existe = false;
        QDateTime modified;
        qint64 size = -1;
    };
    Visto mirar(int cod_usuario, const QString &grupo) const;
    struct Cached {
        QImage image;
        QDateTime modified;
        qint64 size = -1;
    };
    QList<TGrupoIcono> consultar(int usuario);

    QString m_carpetaBase;
    QHash<QString, Cached> m_cache;
    int m_lotes = 0;
    QHash<QPair<int, QString>, Visto> m_vistos;
};

extern TDat_iconosPersonalizados *Dat_iconosPersonalizados;
