#pragma once
// The web page the scripts open over the game. The desktop's browser shows it (see
// platform/web/Browser.h); the client keeps the page's state: open or not, and the rectangle the
// scripts gave it. One page at a time. Main thread only.
#include "platform/os/WinTypes.h"

// Opens the page when none is open: true once the browser took the address. False when a page
// is already open or the address could not be shown (WebPage_GetLastError tells why).
bool WebPage_Create(HWND parent, const char* address, const RECT& rect);
// Shows the address: 0, -5 when no browser could be started, -6 when the address is no http or
// https address.
int WebPage_Navigate(const char* address);
void WebPage_Move(const RECT& rect);
void WebPage_Destroy();
bool WebPage_IsOpen();
// The open page's rectangle.
const RECT& WebPage_GetRect();
// The errno of the last failed Create or Navigate.
int WebPage_GetLastError();
