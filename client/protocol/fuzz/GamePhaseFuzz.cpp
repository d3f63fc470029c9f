// The Game dispatcher with its managers headless: the code-made scene of characters (recording
// device), the main player, the text tails, the guild, messenger and whisper lists, the trade,
// shop, safe box and improvement stores, and the game stream in the Game phase with main
// character VID 1, fed through the stream's feed as if the socket had delivered the bytes.
// Input: one byte, the frames run after each chunk (1 + bits 0-1) and the milliseconds between
// them (16 x bits 2-7); then chunks of one length byte and that many bytes. The scene and the
// player are made once; each input leaves the Game phase at its end, which empties the scene
// again, so every label's guild mark must be back in its pool by then.
//
// Every 0x41 byte of the input becomes 0x40 (a header the table lacks): the server change would
// open a connection to whatever address the input names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonTextTail.h"
#include "client/character/tests/CharacterWorld.h"
#include "client/features/PythonEventManager.h"
#include "client/features/PythonExchange.h"
#include "client/features/PythonGuild.h"
#include "client/features/PythonMessenger.h"
#include "client/features/PythonMiniMap.h"
#include "client/features/PythonQuest.h"
#include "client/features/PythonSafeBox.h"
#include "client/features/PythonShop.h"
#include "client/features/PythonWhisper.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSash.h"
#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/fuzz/Chunks.h"
#include "client/protocol/fuzz/DrainMessages.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicTextInstance.h"

namespace {

class FuzzStream : public CPythonNetworkStream {
public:
    FuzzStream() {
        SetRecvBufferSize(16384);
        SetSendBufferSize(4096);
        SetMainActorVID(1);
        SetGamePhase();
    }
};

struct SScene {
    charactertest::CCharacterWorld world;
    CPythonPlayer player;
    CPythonTextTail textTails;
    CPythonBackground background;
    CPythonEventManager events;
};
std::unique_ptr<SScene> g_scene;

void DestroyScene() {
    g_scene.reset();
    CGraphicTextInstance::DestroySystem();  // the text tails' lines go back to this pool
    // The labels' guild marks too: a pool's lists go with the program, and the leak checker
    // would then count every mark the pool still kept as lost.
    CGraphicMarkInstance::DestroySystem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    if (!g_scene) {
        g_scene = std::make_unique<SScene>();
        if (!g_scene->world.IsReady()) std::abort();
        // The characters' pair tables are made on first use; made now, they outlive the scene
        // that clears them at exit.
        CInstanceBase::FindPVPKey(0, 0);
        std::atexit(DestroyScene);
    }
    g_scene->player.Clear();
    const int frames = 1 + (data[0] & 3);
    const uint32_t step = 16u * (data[0] >> 2);

    std::vector<uint8_t> input(data + 1, data + size);
    for (uint8_t& byte : input)
        if (byte == 0x41) byte = 0x40;

    // The guild, the messenger and the whisper lists start empty for every input.
    CPythonGuild guild;
    CPythonMessenger messenger;
    CPythonWhisper whisper;
    // So do the trade, the shop, the safe box and mall, and the improvement windows.
    CPythonExchange exchange;
    CPythonShop shop;
    CPythonSafeBox safeBox;
    CPythonSash sash;
    CPythonChangeLook changeLook;
    CPythonQuest quests;
    CPythonMiniMap miniMap;
    FuzzStream stream;
    ForEachChunk(input.data(), input.size(), 0, [&](const uint8_t* bytes, size_t count) {
        stream.FeedReceived(bytes, count);
        // Answers pile up unsent; a full send buffer is one more refusal to survive.
        for (int frame = 0; frame < frames; ++frame) {
            g_scene->world.Tick(step);
            stream.OnProcess();
        }
    });
    stream.SetOffLinePhase();
    g_scene->events.Destroy();
    DrainMessages();
    // With the scene empty every label is gone, and its guild mark with it. The pool keeps every
    // mark listed, so the leak checker cannot see one that is never given back: this does.
    if (CGraphicMarkInstance::GetTakenCount() != 0) {
        std::fprintf(stderr, "game_phase_fuzz: %zu guild marks not given back\n",
                     CGraphicMarkInstance::GetTakenCount());
        std::abort();
    }
    return 0;
}
