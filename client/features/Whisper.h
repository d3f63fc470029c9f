#pragma once
// The lines of one private conversation, drawn in a box the dialog script scrolls: lines stack
// upward from the box's bottom, each as tall as its wrapped text, and the first one reaching
// above the top edge is the last drawn (clipped to the box). Windows and their lines are
// pooled; a reused window keeps the step, size and scroll position it had.
#include <cstddef>
#include <deque>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/GraphicTextInstance.h"

class CWhisper {
public:
    enum EWhisperType { WHISPER_TYPE_CHAT = 0, WHISPER_TYPE_GM = 5, WHISPER_TYPE_SYSTEM = 255 };

    struct SChatLine {
        CGraphicTextInstance text;
        virtual ~SChatLine() { text.Destroy(); }
    };

    CWhisper() = default;
    virtual ~CWhisper() { Clear(); }
    CWhisper(const CWhisper&) = delete;
    CWhisper& operator=(const CWhisper&) = delete;

    static CWhisper* New() { return ms_pool.Alloc(); }
    // Clear, then back to the pool.
    void Delete();
    // Deletes every window and line of the two pools.
    static void DestroySystem();

    // Refused without the default font ("CWhisper::AppendChat - CANNOT_FIND_DEFAULT_FONT").
    void AppendChat(int type, const char* text);
    // The lines wrap at the new width from their next layout.
    void SetBoxSize(float width, float height);
    // Stored as given (1.0 shows the newest lines); the lines are laid out again.
    void SetPosition(float position);
    void Render(float x, float y);
    void Clear();

    // The newest line Render draws, -1 for none: with more lines than fit, the scroll position
    // picks it; it is never past the newest line.
    int GetRenderStartIndex() const;
    size_t GetLineCount() const { return m_lines.size(); }
    const SChatLine& GetLine(size_t index) const { return *m_lines[index]; }
    static uint32_t GetLineColor(int type);

private:
    static inline CDynamicPool<CWhisper> ms_pool;
    static inline CDynamicPool<SChatLine> ms_linePool;

    float m_lineStep = 15.0f;
    float m_width = 300.0f;
    float m_height = 120.0f;
    float m_endPosition = 1.0f;
    std::deque<SChatLine*> m_lines;
};
