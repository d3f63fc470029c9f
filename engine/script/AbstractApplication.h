#pragma once
// The application object as the lower layers see it: the front end implements it, and the
// text input editor's script binding reaches it through the singleton.
#include "engine/base/Singleton.h"

class IAbstractApplication : public TAbstractSingleton<IAbstractApplication> {
public:
    // The application's other operations (mouse position, clocks, camera) come before these
    // with the application itself. Each forwards the editor event to the window manager.
    virtual void RunIMEUpdate() = 0;
    virtual void RunIMETabEvent() = 0;
    virtual void RunIMEReturnEvent() = 0;
    virtual void RunIMEChangeCodePage() = 0;
    virtual void RunIMEOpenCandidateList() = 0;
    virtual void RunIMECloseCandidateList() = 0;
    virtual void RunIMEOpenReadingWnd() = 0;
    virtual void RunIMECloseReadingWnd() = 0;
};
