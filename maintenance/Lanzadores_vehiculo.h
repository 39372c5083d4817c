#pragma once
// The main window's device-menu entries of the vehicle windows: "ODOMETRO", "DESCRIPCION DEL
// VEHICULO Y CONDUCTOR", "DOCUMENTOS VEHICULO" and "CALENDARIZACION DE REPORTES EMAIL/WHATSAPP".
void registrar_lanzadores_vehiculo();
