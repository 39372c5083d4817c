#pragma once
// The documents of one vehicle with their pictures; closing the window saves a pending change.
#include <QDialog>

class GridView;
class ImageEditor;
class Navigator;

class Tfor_documentosVehiculo : public QDialog {
    Q_OBJECT
public:
    explicit Tfor_documentosVehiculo(QWidget *parent = nullptr);
    ~Tfor_documentosVehiculo() override;

    void inicializar(const QString &id);

    GridView *tv_documentos = nullptr;
    ImageEditor *img_documento = nullptr;
    Navigator *nav_documentos = nullptr;

    void done(int result) override;
};

extern Tfor_documentosVehiculo *for_documentosVehiculo;
