#pragma once
// The protocol's fuzz targets post quit messages (an unknown header ends the client); each input
// takes them off the queue so the next one starts from an empty queue.
#include "platform/window/Window.h"

inline void DrainMessages() {
    window::MSG message;
    while (window::PeekMessage(&message, true)) {
    }
}
