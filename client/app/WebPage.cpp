/*
 * Keeps the state of the one page the scripts show over the game, while the desktop's browser,
 * reached through web::OpenPage, shows the address. Navigate passes the address on and turns a
 * failure into the client's codes. Create opens a page only when none is open and the browser took
 * the address. Move and Destroy change only the stored rectangle and flag.
 */
#include "client/app/WebPage.h"

#include <cerrno>

#include "platform/web/Browser.h"

namespace {

constexpr int kNoBrowser = -5;
constexpr int kAddressRefused = -6;

struct SWebPage {
    bool isOpen = false;
    RECT rect{};
    int lastError = 0;
};

SWebPage& Page() {
    static SWebPage page;
    return page;
}

}  // namespace

int WebPage_Navigate(const char* address) {
    const int error = web::OpenPage(address ? address : "");
    if (error == 0) return 0;
    Page().lastError = error;
    // An EINVAL from the browser becomes -6 and any other nonzero errno becomes -5, while
    // lastError keeps the errno itself.
    return error == EINVAL ? kAddressRefused : kNoBrowser;
}

bool WebPage_Create(HWND, const char* address, const RECT& rect) {
    SWebPage& page = Page();
    if (page.isOpen) return false;
    if (WebPage_Navigate(address) != 0) return false;
    page.isOpen = true;
    page.rect = rect;
    return true;
}

void WebPage_Move(const RECT& rect) {
    if (Page().isOpen) Page().rect = rect;
}

void WebPage_Destroy() {
    // The desktop's browser keeps its window; the game no longer shows a page.
    Page().isOpen = false;
    Page().rect = {};
}

bool WebPage_IsOpen() { return Page().isOpen; }
const RECT& WebPage_GetRect() { return Page().rect; }
int WebPage_GetLastError() { return Page().lastError; }
