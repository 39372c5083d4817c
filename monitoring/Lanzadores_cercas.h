#pragma once
// Launchers of the fence, geofence and point-of-interest windows, the fence editor created
// hidden at sign-in (the main map's fence layer reads its rows), and the map clicks that ask
// for a geofence or a point. Call after the main window exists.
void registrar_lanzadores_cercas();
