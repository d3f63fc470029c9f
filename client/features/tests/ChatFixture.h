#pragma once
// What the chat and whisper tests run on: a recording graphics device, fonts of fixed metrics
// (cell 16 pixels, advance 9), a test font as the chat font, the game clock in fixed steps the
// test moves, and an application whose global time the test sets.
#include <gtest/gtest.h>

#include <memory>

#include "client/features/ChatFont.h"
#include "client/features/Whisper.h"
#include "engine/base/Locale.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicText.h"
#include "platform/text/FixedFont.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace chattest {

inline CGraphicText*& TestFont() {
    static CGraphicText* font = nullptr;
    return font;
}

class ChatFixture : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        SetDefaultCodePage(1252);
        m_font = std::make_unique<CGraphicText>("face:16.fnt");
        m_font->AddReference();
        TestFont() = m_font.get();
        SetChatFontSource([] { return TestFont(); });
        m_timer.SetRealTimeMode(false);
    }
    void TearDown() override {
        CWhisper::DestroySystem();  // pooled lines hold the font
        SetChatFontSource(nullptr);
        TestFont() = nullptr;
        m_font->Release();
        m_font.reset();
        SetDefaultCodePage(0);
        GraphicDeviceFixture::TearDown();
    }

    text::ScopedFixedFonts m_fonts;
    std::unique_ptr<CGraphicText> m_font;
    CTimer m_timer;
    testsupport::FakeApplication m_application;
};

}  // namespace chattest
