#pragma once
// The logo movie: played over the whole window before the game starts, to its end, inside one
// call (the main loop does not run meanwhile). Pictures are fitted into the window keeping the
// movie's shape, centred, with black bands beside or above and below. Its sound plays on the
// sound managers' driver, and the pictures follow the sound's clock; a movie whose sound cannot
// be played (or without a driver) plays silent on the wall clock, with one log line. Keyboard
// and mouse input given while it plays is dropped. Main thread only.
#include <cstdint>

#include "engine/base/Singleton.h"
#include "platform/movie/Movie.h"
#include "platform/os/WinTypes.h"

class IDirect3DTexture8;

// The largest rectangle of the movie's shape inside the client rectangle, centred; empty when
// either has no area.
RECT FitMovieRect(uint32_t movieWidth, uint32_t movieHeight, const RECT& client);

// How a logo file is read, by its extension without regard to case: "mpg" as an MPEG program
// stream, "mp43" as AVI, anything else as the decoder finds it.
movie::Container GetLogoContainer(const char* fileName);

class CMovieMan : public CSingleton<CMovieMan> {
public:
    // Plays the movie file (relative to the current folder) to its end; true when it could be
    // opened. The file is opened once (through the installation check when the manifest lists
    // it) and the decoder reads only through that descriptor. A movie that cannot be opened is
    // logged ("could not open") and nothing is shown.
    bool PlayLogo(const char* fileName);

    // The rectangle the last picture was shown in (tests).
    const RECT& GetLastPictureRect() const { return m_lastPictureRect; }

private:
    void Play(movie::IMovie& movie, const char* fileName);
    bool ShowPicture(IDirect3DTexture8* texture, const movie::Picture& picture);

    RECT m_lastPictureRect{};
};
