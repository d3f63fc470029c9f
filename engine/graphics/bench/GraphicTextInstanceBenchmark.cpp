// How a chat-like screen of text costs the CPU: 40 outlined lines of DejaVu Sans 12 (names,
// colour tags, item links) drawn by their text instances on the recording device, once with
// the same picture every frame and once with every line moved each frame. The reference, in
// the same run, draws the same glyphs one quad per draw through the shared dynamic stream
// (four outline offsets, then the glyph), as text was drawn before it was batched.
// Counters per frame: draw calls and buffer uploads (locks).
// Run: build/engine/graphics/engine_graphics_benchmark
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Locale.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/RecordingDirect3D.h"

namespace {

constexpr int kLineCount = 40;
constexpr float kLineHeight = 14.0f;

struct ChatScreen {
    RecordingDirect3D* direct3D = nullptr;
    CGraphicDevice device;
    std::unique_ptr<CGraphicText> font;
    std::vector<std::unique_ptr<CGraphicTextInstance>> lines;

    ChatScreen() {
        SetDefaultCodePage(1252);
        direct3D = RecordingDirect3D::Create();
        // Each device creation asks this factory for an IDirect3D8. The AddRef gives the caller
        // its own reference, so the recording object outlives it for Device() and for the
        // destructor's last Release.
        SetDirect3DFactory([this]() -> IDirect3D8* {
            direct3D->AddRef();
            return direct3D;
        });
        device.SetBackBufferCount(2);
        if (device.Create(nullptr, 800, 600, true, 32, 0) != CGraphicDevice::CREATE_OK) {
            std::fprintf(stderr, "cannot make the recording device\n");
            std::exit(1);
        }
        // The font is referenced before it is checked, and released in the destructor before it is
        // deleted.
        font = std::make_unique<CGraphicText>("DejaVu Sans:12.fnt");
        font->AddReference();
        if (font->IsEmpty()) {
            std::fprintf(stderr, "cannot make the font DejaVu Sans 12 (fonts-dejavu-core)\n");
            std::exit(1);
        }
        const char* names[] = {"Ciro", "Mirela", "Tobias", "Ana_Luz", "Ravn", "Odalys"};
        const char* messages[] = {
            "anyone selling |cffffc700|Hitem:11290:0:9|h[Full Moon Sword+9]|h|r? paying well",
            "group for the ruins, need a healer and one more warrior",
            "|cff00ff00[Guild]|r meeting at the north gate in ten minutes",
            "thanks for the help earlier, see you tomorrow",
            "wts |cffffc700|Hitem:27002:0:0|h[Red Potion (L)]|h|r x200, 40 each, whisper me",
            "does anybody know where the blacksmith moved to?",
        };
        for (int i = 0; i < kLineCount; ++i) {
            auto line = std::make_unique<CGraphicTextInstance>();
            line->SetTextPointer(font.get());
            line->SetColor(0xFFFFFFFF);
            line->SetOutline(true);
            line->SetValue(std::string(names[i % 6]) + ": " + messages[(i * 5 + 1) % 6]);
            line->Update();
            lines.push_back(std::move(line));
        }
        Place(0.0f);
        CScreen::SetOrtho2D(800.0f, 600.0f, 400.0f);
    }
    ~ChatScreen() {
        // The lines go before the font they point to; the device goes before the factory is
        // cleared and the recording object released.
        for (auto& line : lines) line->Destroy();
        lines.clear();
        font->Release();
        font.reset();
        device.Destroy();
        SetDirect3DFactory(nullptr);
        direct3D->Release();
    }

    // Both clearing and counting act on the device made by the last Create.
    RecordingDevice& Device() { return *direct3D->LastDevice(); }

    void Place(float shift) {
        for (int i = 0; i < kLineCount; ++i)
            lines[i]->SetPosition(10.0f, 20.0f + shift + kLineHeight * static_cast<float>(i));
    }

    // The states a UI frame draws text in.
    static void SetFrameStates() {
        CStateManager& states = CStateManager::Instance();
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        states.SetRenderState(D3DRS_ZENABLE, FALSE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    struct FrameCounts {
        size_t draws = 0;
        size_t uploads = 0;
    };
    FrameCounts Count() {
        RecordingDevice& recording = Device();
        FrameCounts counts;
        // All four draw calls are summed, so the reference's DrawPrimitive quads and the
        // instances' draws are compared on the same count.
        counts.draws = recording.Count(D3DCall::DrawPrimitive) + recording.Count(D3DCall::DrawIndexedPrimitive) +
                       recording.Count(D3DCall::DrawPrimitiveUP) + recording.Count(D3DCall::DrawIndexedPrimitiveUP);
        counts.uploads = recording.Count(D3DCall::Lock);
        return counts;
    }
};

ChatScreen& GetScreen() {
    // A single screen serves both benchmarks and both arguments. It is built on first use and
    // never rebuilt between runs.
    static ChatScreen screen;
    return screen;
}

void DrawGlyphQuad(const CGraphicFontTexture::SCharacterInfo& glyph, CGraphicFontTexture* fontTexture, float x, float y,
                   DWORD color) {
    // The half-pixel shift lines texel centres up with pixel centres under Direct3D 8
    // rasterization: x 10 gives x0 9.5 and x1 9.5 + width.
    const float x0 = x - 0.5f, y0 = y - 0.5f;
    const float x1 = x0 + glyph.width, y1 = y0 + glyph.height;
    const SPDTVertex vertices[4] = {
        {{x0, y0, 0.0f}, color, {glyph.left, glyph.top}},
        {{x0, y1, 0.0f}, color, {glyph.left, glyph.bottom}},
        {{x1, y0, 0.0f}, color, {glyph.right, glyph.top}},
        {{x1, y1, 0.0f}, color, {glyph.right, glyph.bottom}},
    };
    // Only the low 16 bits of the glyph index choose the texture that is bound next.
    fontTexture->SelectTexture(static_cast<uint32_t>(static_cast<uint16_t>(glyph.index)));
    CStateManager::Instance().SetTexture(0, fontTexture->GetD3DTexture());
    // The quad is not drawn when the stream cannot take its four vertices.
    if (CGraphicBase::SetPDTStream(vertices, 4)) CStateManager::Instance().DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// One quad per draw, in the states text is drawn with.
void RenderPerGlyph(const CGraphicTextInstance& line, CGraphicFontTexture* fontTexture) {
    CStateManager& states = CStateManager::Instance();
    // Only the blend factors are saved and put back. The shader and stage states stay set for the
    // next line and the next frame.
    states.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states.SetVertexShader(CGraphicBase::PDT_VERTEX_FVF);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    const float sx = line.GetPosition().x;
    // Every quad sits one pixel lower than the line's position. The outline copies then sit one
    // pixel left, right, up and down of that point.
    const float sy = line.GetPosition().y + 1.0f;
    const auto& glyphs = line.GetGlyphs();
    float cx = sx;
    // All outline copies of a line come before any glyph face, so no outline covers a neighbouring
    // face. Both passes restart at sx and add each glyph's advance.
    for (const auto* glyph : glyphs) {
        DrawGlyphQuad(*glyph, fontTexture, cx - 1.0f, sy, line.GetOutLineColor());
        DrawGlyphQuad(*glyph, fontTexture, cx + 1.0f, sy, line.GetOutLineColor());
        DrawGlyphQuad(*glyph, fontTexture, cx, sy - 1.0f, line.GetOutLineColor());
        DrawGlyphQuad(*glyph, fontTexture, cx, sy + 1.0f, line.GetOutLineColor());
        cx += glyph->advance;
    }
    cx = sx;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // GetGlyphColors is indexed in step with GetGlyphs, so the colour tags show in the
        // reference too.
        DrawGlyphQuad(*glyphs[i], fontTexture, cx, sy, line.GetGlyphColors()[i]);
        cx += glyphs[i]->advance;
    }
    states.RestoreRenderState(D3DRS_SRCBLEND);
    states.RestoreRenderState(D3DRS_DESTBLEND);
}

template <typename DrawLine>
void RunFrames(benchmark::State& state, bool moving, DrawLine drawLine) {
    ChatScreen& screen = GetScreen();
    ChatScreen::FrameCounts counts;
    int64_t frame = 0;
    const auto drawFrame = [&]() {
        // The shift alternates between 0 and 1, so with moving set, every line changes position
        // from one frame to the next.
        if (moving) screen.Place(static_cast<float>(frame % 2));
        if (!CScreen::Begin()) state.SkipWithError("no scene");
        // The states are set inside each frame, after Begin, so both kinds of drawing start from
        // the same states.
        ChatScreen::SetFrameStates();
        for (auto& line : screen.lines) drawLine(*line);
        CScreen::End();
        ++frame;
    };
    // The first frame copies the glyphs into the font page and grows the device's records; it
    // is not what a frame costs.
    drawFrame();
    for (auto _ : state) {
        // Clearing the records and reading the counts run with the timer paused, so only drawing
        // is timed. The counters report the last frame.
        state.PauseTiming();
        screen.Device().ClearCalls();
        state.ResumeTiming();
        drawFrame();
        state.PauseTiming();
        counts = screen.Count();
        state.ResumeTiming();
    }
    // Shift 0 is restored so the next benchmark starts from the same picture.
    screen.Place(0.0f);
    state.counters["draws/frame"] = static_cast<double>(counts.draws);
    state.counters["locks/frame"] = static_cast<double>(counts.uploads);
}

void BM_ChatScreen(benchmark::State& state) {
    // Argument 0 draws the same picture every frame; 1 moves every line every frame.
    RunFrames(state, state.range(0) != 0, [](CGraphicTextInstance& line) { line.Render(); });
}

void BM_ChatScreenPerGlyphReference(benchmark::State& state) {
    // The font texture is fetched once, outside the timed frames, and captured by the drawing
    // lambda.
    CGraphicFontTexture* fontTexture = GetScreen().font->GetFontTexturePointer();
    RunFrames(state, state.range(0) != 0,
              [fontTexture](CGraphicTextInstance& line) { RenderPerGlyph(line, fontTexture); });
}

BENCHMARK(BM_ChatScreen)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatScreenPerGlyphReference)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
