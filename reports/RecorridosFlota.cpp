#include "RecorridosFlota.h"

#include "Da_reportes_recorrido.h"
#include "dataset/DataSet.h"
#include "dataset/MemTable.h"

#include <QStringList>

namespace RecorridosFlota {

void generar(DataSet &dispositivos, TDat_reportes_recorrido &analisis, const Parametros &p,
             const std::function<void(int, int)> &progreso)
{
    struct Pausa {
        DataSet &ds;
        explicit Pausa(DataSet &d) : ds(d) { ds.disableControls(); }
        ~Pausa() { ds.enableControls(); }
    };
    Pausa pausa_lista(dispositivos);
    // The trip grid is rebuilt once, at the end, rather than after every device.
    Pausa pausa_tabla(*analisis.MT_rep_recorrido);

    analisis.MT_rep_recorrido->emptyTable();
    if (!dispositivos.active())
        return;
    const int total = dispositivos.recordCount();
    const Field &id = dispositivos.field(QStringLiteral("ID"));
    const Field &etiqueta = dispositivos.field(QStringLiteral("DISPOSITIVO"));
    // Plates and drivers of the whole list in one read, not one query per device.
    QStringList ids;
    ids.reserve(total);
    for (int i = 0; i < total; ++i)
        ids << dispositivos.valueAt(i, id).toString();
    struct Lote {
        TDat_reportes_recorrido &a;
        ~Lote() { a.soltar_dispositivos(); }
    } lote{analisis};
    analisis.precargar_dispositivos(ids);
    int hechos = 0;
    for (dispositivos.first(); !dispositivos.eof(); dispositivos.next()) {
        analisis.consultar_historico(id.asString(), p.desde, p.hasta);
        analisis.consulta_recorrido(p.pais, etiqueta.asString(), p.parada, p.tolerancia, 0, true, true);
        ++hechos;
        if (progreso)
            progreso(hechos, total);
    }
}

} // namespace RecorridosFlota
