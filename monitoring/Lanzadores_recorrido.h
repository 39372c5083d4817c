#pragma once
// The main window's launchers of the trip window and the position window.
void registrar_lanzadores_recorrido();
