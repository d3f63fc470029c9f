#pragma once
// Keeps every shared library loaded so far in memory until the process ends.
//
// The GL driver that a GL-capable window loads is unloaded again when the window system
// stops; the driver's memory is then only referred to from unmapped code, and the leak
// checker of the sanitizer build reports it as lost (with no frame it could name). Tests that
// open real windows call this once a window exists, so the driver's memory stays reachable.
namespace testsupport {

void KeepLoadedLibraries();

}  // namespace testsupport
