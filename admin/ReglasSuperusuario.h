#pragma once
// The rules of the user administration without widgets: the roles offered, the account state of
// a created user by its expiry (colour and counters) and the values a shared device's copy takes.
#include "dataset/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ReglasSuperusuario {

// "MONITOREO", "ADMINISTRADOR", "USUARIO_ASIGNACION", "VISTA", in the order they are offered.
const QStringList &roles();
// The hint of the role column.
QString hint_roles();

// Whole days from `desde` to `hasta`: the difference in milliseconds divided by 86 400 000, the
// remainder dropped.
qint64 dias_entre(const QDateTime &desde, const QDateTime &hasta);

enum class EstadoCuenta { AlDia, PorCaducar, Caducado, Inactivo };

// The state of an account by its ACTIVO flag (null counts as active) and its CADUCIDAD (null
// never expires) on the day `hoy`: expired when `hoy` at 00:00 is later than the expiry, about to
// expire when at most 30 whole days are left.
EstadoCuenta estado_cuenta(const QVariant &activo, const QVariant &caducidad, const QDate &hoy);
// The register colour of a state (0x00BBGGRR).
int color_cuenta(EstadoCuenta estado);

struct Contadores {
    int usuarios = 0;
    int activos = 0;
    int por_caducar = 0;
    int caducados = 0;
    int inactivos = 0;
};
void contar(Contadores &c, EstadoCuenta estado);
// "Usuarios: %d     Activos: %d     Por caducar: %d     Caducados: %d     Inactivos: %d".
QString texto_contadores(const Contadores &c);

// The value a column of a shared device's copy takes from the master row: a null text becomes
// an empty text, a null number 0, a null flag false; a null date stays null (the server refuses
// the zero date).
QVariant valor_copia(const QVariant &valor, FieldType tipo);

// The columns the copy of a shared device is written with, in the insert's order.
const QStringList &columnas_copia();

} // namespace ReglasSuperusuario
