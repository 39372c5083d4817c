#pragma once
// The main window's operations for tests of other windows: records every request and answers
// the mode as set.
#include "ui/Launcher.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class RecordingMainWindow : public MainWindowOps {
public:
    struct Centro {
        double lat = 0;
        double lon = 0;
        int zoom = 0;
    };

    bool enfocar_dispositivo(const QString &id) override
    {
        enfocados << id;
        return true;
    }
    void modo_seguir() override { ++seguir; }
    void centrar_mapa(double lat, double lon, int zoom) override { centros << Centro{lat, lon, zoom}; }
    void redibujar_capa(MapaCapa capa) override { capas << capa; }
    bool modo_visualizar() const override { return visualizar; }
    void seguir_dispositivo(const QString &id) override { seguidos << id; }
    void recargar_dispositivos() override { ++recargas; }
    void filtrar_dispositivos(bool on) override { filtrando << on; }
    void asignar_intervalo_marcador(const QString &id, int segundos) override { intervalos << qMakePair(id, segundos); }
    void editar_sonidos(bool on) override { editando_sonidos << on; }

    bool visualizar = true;
    QStringList enfocados;
    int seguir = 0;
    QList<Centro> centros;
    QList<MapaCapa> capas;
    QStringList seguidos;
    int recargas = 0;
    QList<bool> filtrando;
    QList<QPair<QString, int>> intervalos;
    QList<bool> editando_sonidos;
};

// Installs a recording main window for the current test and removes it at scope end.
struct RecordingMainWindowScope {
    RecordingMainWindow ventana;
    RecordingMainWindowScope() { Launcher::setMain(&ventana); }
    ~RecordingMainWindowScope() { Launcher::setMain(nullptr); }
    RecordingMainWindow *operator->() { return &ventana; }
};
