#pragma once
// The main window's controls that open the administration, profile, logo, group and filter
// windows.
void registrar_lanzadores_admin();
