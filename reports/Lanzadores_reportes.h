#pragma once
// The main window's controls that open the consolidated reports window.
void registrar_lanzadores_reportes();
