#pragma once
// Opener of the mobilization orders.
void registrar_lanzadores_om();
