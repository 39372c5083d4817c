#pragma once
// Openers of the OBD windows and of the technical detail.
void registrar_lanzadores_obd();
