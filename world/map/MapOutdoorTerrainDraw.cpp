#include "world/map/MapOutdoor.h"

// Terrain renderers arrive with the hardware and software patch renderers.
void CMapOutdoor::DrawTerrainHardware() {}

void CMapOutdoor::DrawTerrainSoftware() {}
