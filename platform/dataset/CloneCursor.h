#pragma once
// A second cursor over another dataset's rows: the same rows and data fields, its own current
// row, filter, events, calculated fields and read-only marks. Rows added, changed or removed
// through either show in both; moving one never moves the other. It is open while its source
// is. Changes made through it are written by the source (a query writes the database).
//
//     VT_dispositivos = new CloneCursor(*VT_registro, "VT_dispositivos", this);
//     VT_dispositivos->field("FILTRO").setReadOnly(true);
#include "DataSet.h"

class CloneCursor : public DataSet {
    Q_OBJECT
public:
    explicit CloneCursor(DataSet &source, const QString &name = {}, QObject *parent = nullptr);

protected:
    void doOpen() override {}
    void doClose() override {}
};
