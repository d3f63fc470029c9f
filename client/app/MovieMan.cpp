#include "client/app/MovieMan.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/FilePath.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/Log.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/sound/SoundFeed.h"
#include "platform/os/Clock.h"
#include "platform/window/Window.h"

namespace {

// A picture due later than this after the previous wait is shown after this long.
constexpr uint32_t kLongestWait = 1000;
// The sound is queued this far ahead of the clock, topped up when less than half of it is left.
constexpr uint32_t kSoundAhead = 500;
// A clock waiting for the sound looks again this often.
constexpr uint32_t kSoundPoll = 5;
// The sound that has not moved on for this long (a stalled device) no longer holds the
// pictures back.
constexpr uint32_t kSoundStall = 250;
constexpr D3DCOLOR kBandColor = 0xFF000000;

struct SMovieVertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr DWORD kMovieVertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;

// The render and stage states the picture is drawn with, set for the draw and given back after.
struct SState {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
constexpr SState kRenderStates[] = {
    {D3DRS_LIGHTING, FALSE},         {D3DRS_ZENABLE, FALSE},         {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_FOGENABLE, FALSE},
};
struct SStageState {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};
constexpr SStageState kStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},  {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},  {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},   {0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP}, {0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},     {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

// The movie's sound and the clock the pictures follow: the frames heard of the sound while it
// plays, the wall clock on from where the sound ended, stalled or never was.
class CMovieClock {
public:
    CMovieClock(movie::IMovie& movie, const char* fileName) : m_movie(movie) {
        const movie::SoundFormat format = movie.GetSoundFormat();
        if (format.rate == 0) {
            const std::string error = movie.GetSoundError();
            if (!error.empty())
                TraceError("CMovieMan::PlayLogo: %s plays without its sound [%s]", fileName, error.c_str());
            return;
        }
        if (!m_feed.Open(format.rate, format.channels)) return;  // logged there
        m_format = format;
        m_fileName = fileName;
        Feed(0);
    }

    bool HasSound() const { return m_feed.IsOpen(); }

    // Starts the clock (and the sound).
    void Start() {
        m_wallStart = m_wallAnchor = os::GetMilliseconds();
        if (HasSound()) m_feed.Start();
    }

    // Milliseconds of the movie now; never goes back.
    uint32_t Now() {
        const uint32_t wall = os::GetMilliseconds();
        if (!HasSound()) return m_now = std::max(m_now, wall - m_wallStart);
        Feed(m_now);
        const uint64_t played = m_feed.GetPlayedFrames();
        if (played != m_played) {
            m_played = played;
            m_anchor = static_cast<uint32_t>(std::min<uint64_t>(played * 1000 / m_format.rate, UINT32_MAX));
            m_wallAnchor = wall;
        }
        const uint32_t since = wall - m_wallAnchor;
        const bool heardAll = m_soundTaken && played >= m_queued;
        const uint32_t now = m_anchor + (heardAll || since >= kSoundStall ? since : 0);
        return m_now = std::max(m_now, now);
    }

private:
    // Tops the queued sound up to kSoundAhead past the clock.
    void Feed(uint32_t now) {
        if (m_soundTaken) return;
        const uint64_t queuedUntil = m_queued * 1000 / m_format.rate;
        if (queuedUntil >= now + kSoundAhead / 2) return;
        m_samples.clear();
        m_soundTaken = !m_movie.ReadSound(m_samples, now + kSoundAhead);
        const uint64_t frames = m_samples.size() / m_format.channels;
        if (frames > 0 && !m_feed.Queue(m_samples.data(), frames)) {
            m_soundTaken = true;
            return;
        }
        m_queued += frames;
        if (m_soundTaken && !m_movie.GetSoundError().empty())
            TraceError("CMovieMan::PlayLogo: the sound of %s stops early [%s]", m_fileName,
                       m_movie.GetSoundError().c_str());
    }

    movie::IMovie& m_movie;
    const char* m_fileName = "";
    CSoundFeed m_feed;
    movie::SoundFormat m_format;
    std::vector<int16_t> m_samples;
    uint64_t m_queued = 0;
    bool m_soundTaken = false;  // all of the sound is queued (or no more can be)
    uint64_t m_played = 0;
    uint32_t m_anchor = 0;  // the sound's time at m_played
    uint32_t m_wallStart = 0;
    uint32_t m_wallAnchor = 0;  // when the sound last moved on
    uint32_t m_now = 0;
};

}  // namespace

RECT FitMovieRect(uint32_t movieWidth, uint32_t movieHeight, const RECT& client) {
    const int64_t clientWidth = static_cast<int64_t>(client.right) - client.left;
    const int64_t clientHeight = static_cast<int64_t>(client.bottom) - client.top;
    if (movieWidth == 0 || movieHeight == 0 || clientWidth <= 0 || clientHeight <= 0)
        return {client.left, client.top, client.left, client.top};
    int64_t width = clientWidth, height = clientHeight;
    if (static_cast<int64_t>(movieWidth) * clientHeight > static_cast<int64_t>(movieHeight) * clientWidth)
        height = static_cast<int64_t>(movieHeight) * clientWidth / movieWidth;
    else
        width = static_cast<int64_t>(movieWidth) * clientHeight / movieHeight;
    const int64_t left = client.left + (clientWidth - width) / 2;
    const int64_t top = client.top + (clientHeight - height) / 2;
    return {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
            static_cast<LONG>(top + height)};
}

movie::Container GetLogoContainer(const char* fileName) {
    std::string extension;
    GetFileExtension(fileName ? fileName : "", extension);
    if (EqualNoCaseASCII(extension, "mpg")) return movie::Container::MpegProgramStream;
    if (EqualNoCaseASCII(extension, "mp43")) return movie::Container::Avi;
    return movie::Container::Probe;
}

bool CMovieMan::PlayLogo(const char* fileName) {
    if (!CGraphicBase::Device || !fileName) {
        TraceError("CMovieMan::PlayLogo: there is no device to show %s on", fileName ? fileName : "");
        return false;
    }
    // A movie the manifest lists is read through the installation check's own open file. The
    // manifest cannot list files at the top of the program folder, so any other movie is opened
    // here once (a regular file, never a link's target folder or a device) and the decoder reads
    // only through that descriptor.
    std::string path;
    NormalizePathCopy(fileName, path);
    std::string error;
    std::unique_ptr<movie::IMovie> logo;
    os::File file = OpenInstallationFile(path.c_str());
    if (!file.IsOpen()) file.Open(path, os::FileAccess::Read, os::FileCreation::OpenExisting);
    if (file.IsOpen())
        logo = movie::OpenMovie(std::move(file), GetLogoContainer(fileName), error);
    else
        error = "no such file";
    if (logo) {
        Play(*logo, fileName);
    } else {
        TraceError("CMovieMan::PlayLogo: could not open %s [%s]", fileName, error.c_str());
    }
    // What was typed or clicked while the movie played is not kept.
    if (CGraphicBase::WindowHandle) window::RemoveInputMessages(CGraphicBase::WindowHandle);
    return logo != nullptr;
}

void CMovieMan::Play(movie::IMovie& logo, const char* fileName) {
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(CGraphicBase::Device->CreateTexture(logo.GetWidth(), logo.GetHeight(), 1, 0, D3DFMT_X8R8G8B8,
                                                   D3DPOOL_MANAGED, &texture))) {
        TraceError("CMovieMan::PlayLogo: no %ux%u picture can be made", logo.GetWidth(), logo.GetHeight());
        return;
    }
    CMovieClock clock(logo, fileName);
    clock.Start();
    movie::Picture picture;
    while (logo.ReadPicture(picture)) {
        // Waits for the picture's time (on the sound's clock, looking again as it moves on), at
        // most kLongestWait.
        const uint32_t waitStart = os::GetMilliseconds();
        for (uint32_t now = clock.Now(); picture.time > now; now = clock.Now()) {
            const uint32_t waited = os::GetMilliseconds() - waitStart;
            if (waited >= kLongestWait) break;
            uint32_t step = std::min(picture.time - now, kLongestWait - waited);
            if (clock.HasSound()) step = std::min(step, kSoundPoll);
            os::SleepMilliseconds(step);
        }
        ShowPicture(texture, picture);
    }
    texture->Release();
}

bool CMovieMan::ShowPicture(IDirect3DTexture8* texture, const movie::Picture& picture) {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return false;
    for (uint32_t row = 0; row < picture.height; ++row) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(row) * static_cast<size_t>(locked.Pitch),
                    picture.pixels + static_cast<size_t>(row) * picture.pitch, static_cast<size_t>(picture.width) * 4);
    }
    texture->UnlockRect(0);

    // The window's whole picture: the fitted movie and black around it, placed anew each time
    // (the window may have changed).
    uint32_t width = 0, height = 0;
    CGraphicBase::GetBackBufferSize(&width, &height);
    const RECT rect =
        FitMovieRect(picture.width, picture.height, {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)});
    m_lastPictureRect = rect;
    if (!CScreen::Begin()) return false;
    CGraphicBase::Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBandColor, 1.0f, 0);
    for (const SState& s : kRenderStates) states->SaveRenderState(s.state, s.value);
    for (const SStageState& s : kStageStates) states->SaveTextureStageState(s.stage, s.type, s.value);
    states->SetTexture(0, texture);
    states->SaveVertexShader(kMovieVertexFormat);
    // Pixel centres: Direct3D puts a pixel's centre at its integer coordinates.
    const float left = static_cast<float>(rect.left) - 0.5f, top = static_cast<float>(rect.top) - 0.5f;
    const float right = static_cast<float>(rect.right) - 0.5f, bottom = static_cast<float>(rect.bottom) - 0.5f;
    const SMovieVertex vertices[4] = {
        {left, top, 0.0f, 1.0f, 0.0f, 0.0f},
        {right, top, 0.0f, 1.0f, 1.0f, 0.0f},
        {left, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
        {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    states->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(SMovieVertex));
    states->SetTexture(0, nullptr);
    states->RestoreVertexShader();
    for (const SStageState& s : kStageStates) states->RestoreTextureStageState(s.stage, s.type);
    for (const SState& s : kRenderStates) states->RestoreRenderState(s.state);
    CScreen::End();
    CScreen::Show(CGraphicBase::WindowHandle);
    return true;
}
