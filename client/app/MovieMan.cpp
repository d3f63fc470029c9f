#include "client/app/MovieMan.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/base/FilePath.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/Log.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/os/Clock.h"
#include "platform/window/Window.h"

namespace {

// A picture due later than this after the previous wait is shown after this long.
constexpr uint32_t kLongestWait = 1000;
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
        Play(*logo);
    } else {
        TraceError("CMovieMan::PlayLogo: could not open %s [%s]", fileName, error.c_str());
    }
    // What was typed or clicked while the movie played is not kept.
    if (CGraphicBase::WindowHandle) window::RemoveInputMessages(CGraphicBase::WindowHandle);
    return logo != nullptr;
}

void CMovieMan::Play(movie::IMovie& logo) {
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(CGraphicBase::Device->CreateTexture(logo.GetWidth(), logo.GetHeight(), 1, 0, D3DFMT_X8R8G8B8,
                                                   D3DPOOL_MANAGED, &texture))) {
        TraceError("CMovieMan::PlayLogo: no %ux%u picture can be made", logo.GetWidth(), logo.GetHeight());
        return;
    }
    const uint32_t start = os::GetMilliseconds();
    movie::Picture picture;
    while (logo.ReadPicture(picture)) {
        const uint32_t elapsed = os::GetMilliseconds() - start;
        if (picture.time > elapsed) os::SleepMilliseconds(std::min(picture.time - elapsed, kLongestWait));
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
