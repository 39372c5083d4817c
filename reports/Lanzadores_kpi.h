#pragma once
// The main window's entries that open the fuel, KPI and log windows.
void registrar_lanzadores_kpi();
