#pragma once
// The tasks assigned to one vehicle, grouped by whether they are done.
#include <QWidget>

class GridView;

class TFor_tareas : public QWidget {
    Q_OBJECT
public:
    explicit TFor_tareas(QWidget *parent = nullptr);
    ~TFor_tareas() override;

    void inicializar(const QString &id);

    GridView *tv_tareas = nullptr;
};

extern TFor_tareas *For_tareas;
