/*
 * Lays out and draws one conversation's pooled lines. AppendChat and SetBoxSize give each text its
 * width and colour, and GetRenderStartIndex turns box height, line step and scroll position into
 * the newest line to draw. Render then walks from that line toward older ones.
 */
#include "client/features/Whisper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/features/ChatFont.h"

namespace {

// Truncation toward zero, held to the int range (NaN gives 0).
int TruncateToInt(double value) {
    // NaN is tested first because converting NaN to int is undefined.
    if (std::isnan(value)) return 0;
    // Clamping happens before the cast because converting an out-of-range double to int is
    // undefined.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

uint32_t CWhisper::GetLineColor(int type) {
    switch (type) {
        case WHISPER_TYPE_GM:
            return 0xFFFFA100;
        case WHISPER_TYPE_SYSTEM:
            return 0xFFFFC8C8;
        default:
            return 0xFFFFFFFF;
    }
}

void CWhisper::Delete() {
    // Clearing first returns every line to the line pool before the window itself goes back.
    Clear();
    ms_pool.Free(this);
}

void CWhisper::DestroySystem() {
    ms_pool.Destroy();
    ms_linePool.Destroy();
}

void CWhisper::AppendChat(int type, const char* text) {
    CGraphicText* font = GetChatFont("CWhisper::AppendChat");
    if (!font) return;
    SChatLine* line = ms_linePool.Alloc();
    line->text.SetValue(text);
    line->text.SetTextPointer(font);
    line->text.SetLimitWidth(m_width);
    line->text.SetMultiLine(true);
    line->text.SetColor(GetLineColor(type));
    m_lines.push_back(line);
    // After each append every line is laid out again, not only the new one.
    for (SChatLine* each : m_lines) each->text.Update();
}

void CWhisper::SetBoxSize(float width, float height) {
    m_width = width;
    m_height = height;
    for (SChatLine* line : m_lines) line->text.SetLimitWidth(width);
}

void CWhisper::SetPosition(float position) {
    m_endPosition = position;
    for (SChatLine* line : m_lines) line->text.Update();
}

int CWhisper::GetRenderStartIndex() const {
    const int count = static_cast<int>(m_lines.size());
    if (count == 0) return -1;
    // For example, height 120 and step 15 give 8 rows, minus one, so fit is 7.
    const int fit = TruncateToInt(static_cast<double>(m_height) / m_lineStep) - 1;
    // With seven lines or fewer, drawing starts at the newest one.
    if (count <= fit) return count - 1;
    const int start =
        TruncateToInt(static_cast<double>(fit) - 1.0 + std::trunc((static_cast<double>(count) - fit) * m_endPosition));
    // A position outside 0..1 is held in range; for example 2.0 would give 32, which clamps to 19.
    return std::clamp(start, -1, count - 1);
}

void CWhisper::Render(float x, float y) {
    const int start = GetRenderStartIndex();
    if (start < 0) return;
    const RECT clip{TruncateToInt(x), TruncateToInt(y), TruncateToInt(static_cast<double>(x) + m_width),
                    TruncateToInt(static_cast<double>(y) + m_height)};
    float bottom = y + m_height;
    for (int i = start; i >= 0; --i) {
        CGraphicTextInstance& text = m_lines[static_cast<size_t>(i)]->text;
        // Each line takes its wrapped line count times the step, moving the bottom edge upward.
        bottom -= static_cast<float>(text.GetTextLineCount()) * m_lineStep;
        text.SetPosition(x, bottom, 0.0f);
        text.Render(&clip);
        // This stops after drawing the first line whose top lies above the box; the clip rectangle
        // cuts off the overhang.
        if (y > bottom) break;
    }
}

void CWhisper::Clear() {
    for (SChatLine* line : m_lines) {
        // Each text is destroyed before its line returns to the pool.
        line->text.Destroy();
        ms_linePool.Free(line);
    }
    m_lines.clear();
}
