#pragma once
// The system's fonts: the installed fonts as the font configuration sees them, drawn by
// FreeType. Font.h's GetSystemFontBackend makes them; this header adds the font-availability
// query the locale helpers ask, answered from the same configuration.
#include "platform/os/FontQuery.h"

namespace text {

// Yes when fonts for the character set's language are installed (any font for the default set),
// whatever the face name: the configuration resolves every name to an installed face.
const os::IFontQuery& GetSystemFontQuery();
// Makes it the query the locale helpers use (os::SetFontQuery), and starts reading the font
// configuration on a worker thread (tens of milliseconds), which the first query or font waits
// for. Start-up calls it.
void InstallSystemFontQuery();

}  // namespace text
