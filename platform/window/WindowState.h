#pragma once
// Inside the window layer: the one state object its files share. Not for other libraries.
#include <bitset>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"

namespace window::detail {

struct WindowRecord {
    WNDPROC procedure = nullptr;
    intptr_t userData = 0;
    bool shownOnce = false;
    bool visible = false;
    bool destroying = false;  // WM_DESTROY is being sent
    bool active = false;      // what the last WM_ACTIVATEAPP said
    bool maximized = false;
    bool minimized = false;
    uint64_t serial = 0;               // order of creation
    bool composing = false;            // between WM_IME_STARTCOMPOSITION and WM_IME_ENDCOMPOSITION
    WPARAM buttons = 0;                // MK_ bits of the mouse buttons held
    WPARAM reportedType = ~WPARAM(0);  // the last WM_SIZE sent
    SIZE reportedSize{-1, -1};
    std::bitset<kScancodeCount> pressedSinceRead;  // scan codes pressed since the keyboard device read
};

struct QueuedMessage {
    MSG message;
    std::optional<ImeText> ime;  // what GetImeText answers once this message is taken
};

struct CursorState {
    std::set<HCURSOR> loaded;
    HCURSOR current = nullptr;
    int displayCount = 0;
    bool controlled = false;  // the program has set a cursor or moved the counter
};

struct State {
    std::unique_ptr<Backend> backend;
    HWND capture = nullptr;
    CursorState cursor;
    std::map<std::string, WNDPROC> classes;
    std::unordered_map<HWND, WindowRecord> windows;
    std::deque<QueuedMessage> queue;
    ImeText ime;
    uint64_t windowsMade = 0;
    uint32_t codePage = 1252;
    std::string lastError;
};

State& GetState();
// The installed backend, null when none is.
Backend* CurrentBackend();
WindowRecord* FindWindow(HWND window);

// The message queue's side of window operations.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, WPARAM character = 0,
          std::optional<ImeText> ime = std::nullopt);
// Moves every event the backend holds into the queue as messages.
void PumpEvents();
void ReportSize(HWND window, WindowRecord& record, WPARAM type, SIZE size);
void ReportActivation(HWND window, WindowRecord& record, bool active);
void DropMessagesOf(HWND window);

}  // namespace window::detail
