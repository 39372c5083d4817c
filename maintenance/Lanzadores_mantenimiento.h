#pragma once
// The maintenance launchers of the main window: the "Mantenimientos" button, the maintenance
// window created at sign-in and the maintenance tab with its one-minute count.
void registrar_lanzadores_mantenimiento();
