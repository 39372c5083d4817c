#pragma once
// "HORARIOS": a schedule of days with start and end times in a memory table; nothing is saved.
#include "grid/GridTypes.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class DataSetModel;
class GridView;
class MemTable;
class Navigator;

class TFor_horarios : public QWidget {
    Q_OBJECT
public:
    explicit TFor_horarios(QWidget *parent = nullptr);
    ~TFor_horarios() override;

    // "LUNES" to "DOMINGO".
    static const QStringList &dias();
    // The grid's columns and cell editors (day list, start and end times).
    static QList<GridColumn> columnas();
    static void editores(GridView *grid);

    MemTable *MT_horario = nullptr;
    DataSetModel *modelo = nullptr;
    Navigator *nav_horario = nullptr;
    GridView *cxGrid1 = nullptr;
};

extern TFor_horarios *For_horarios;
