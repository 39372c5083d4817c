#pragma once
// "ORARIOS": the entry-schedule grid of a created user (day, start, end) with its navigator; it
// is bound to no rows, so it shows and stores nothing.
#include <QDialog>

class GridView;
class Navigator;

class TFor_horarios_usuarios : public QDialog {
    Q_OBJECT
public:
    explicit TFor_horarios_usuarios(QWidget *parent = nullptr);

    Navigator *nav_horarios = nullptr;
    GridView *cxGrid1 = nullptr;
};

extern TFor_horarios_usuarios *For_horarios_usuarios;
