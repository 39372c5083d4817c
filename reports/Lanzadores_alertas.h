#pragma once
// Launchers of the alert history and the alert priorities, and the openers of the two camera
// media windows (no control of the main window calls those).
void registrar_lanzadores_alertas();

// The photos of the focused device; a device that is not a camera is refused first.
void abrir_fotos();
// The media files of the focused camera, shown without blocking.
void abrir_ftp();
