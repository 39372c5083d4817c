#pragma once
// The live row (VT_registro) of a device made from the current row of Q_dispositivos: for one
// row (TDat_base::llenar_registro_dispositivo) or for a whole fleet in one pass, with every
// field found once and the group of each distinct code looked up once.
#include <QList>
#include <QStringList>
#include <QVariant>
#include <vector>

class DataSet;
class Field;
class RowBatch;
class TDat_base;

class LectorRegistro {
public:
    // The datasets are read as they are now: the user's padlock flag and the open state of the
    // groups and active trips are taken once.
    explicit LectorRegistro(TDat_base &base);

    // Fills the last row of `fila` (a batch of VT_registro) from the current Q_dispositivos row.
    // A value that cannot be read or converted is logged, left null and its field named in
    // `vacios`. The fields a device does not give (ICONO, ENCENDIDO, FILTRO, HORA_ENTRADA,
    // ALARMA_GEOCERCA, TESPERA) are left as they are.
    void llenar(RowBatch &fila, QStringList &vacios);
    // The VT_registro fields llenar() fills, in the order it fills them.
    const std::vector<Field *> &campos() const { return m_campos; }
    // Their columns in a batch.
    const std::vector<int> &columnas() const { return m_columnas; }
    // VT_registro's before-post rules (ENCENDIDO; FILTRO when they reach it) on the last row.
    void reglas(RowBatch &fila, bool espera_agotada) const;
    // Column of a VT_registro field in a batch; throws when there is no such data field.
    int columna(const char *nombre) const;

private:
    struct Origen {
        const char *nombre;
        Field *campo;  // null when the result lacks it (reading it then throws, as field() does)
    };
    Field &origen(int i) const;
    QVariant grupo_de(const QVariant &codigo);

    TDat_base &m_base;
    DataSet &m_o;
    DataSet &m_d;
    std::vector<Field *> m_campos;
    std::vector<Origen> m_origen;
    std::vector<int> m_columnas;
    int m_gps, m_lat, m_lon, m_estado, m_tipo, m_encendido, m_filtro, m_dispositivo, m_grupo;
    bool m_candados = false;
    bool m_grupos = false;
    // Q_grupos' answer (grupo;color) for each group code met.
    QList<std::pair<QVariant, QVariant>> m_cache_grupos;
};
