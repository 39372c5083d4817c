#pragma once
// Launchers of the multimap (created hidden at sign-in), the follow links, the map tool windows
// (ruler, nearby vehicles, devices in the drawn area, custom layers) and the device photo,
// waiting-time and command-log windows. Call after the main window exists.
void registrar_lanzadores_mapas();
