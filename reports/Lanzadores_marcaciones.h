#pragma once
// The main window's openers of the clock-in, complaints and manual windows.
void registrar_lanzadores_marcaciones();
// The About window, shown modally; no control of the main window opens it.
void abrir_acerca_de();
