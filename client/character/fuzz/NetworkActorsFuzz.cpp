// The server drives the network actor manager: the input becomes a sequence of its calls (any
// VIDs, races, positions, durations, NaN or infinite rotations), with frames of the character
// manager between them, over the code-made scene of characters. The scene is made once; each
// input starts from an empty manager.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/character/NetworkActorManager.h"
#include "client/character/fuzz/NetworkActorsInput.h"
#include "client/character/tests/CharacterWorld.h"
#include "engine/base/fuzz/QuietLog.h"

namespace {

using namespace networkactorsfuzz;

// Kept across inputs so the scene is built only once; the atexit handler registered below releases
// it.
std::unique_ptr<charactertest::CCharacterWorld> g_world;

void DestroyWorld() { g_world.reset(); }

// The races worth reaching: players, the fixture monster, a fixed-position guild object, the
// mount, one that does not load; any other number comes from the input.
uint32_t Race(CInput& input) {
    // Picks 0 to 5 index this table: pick 2 gives the fixture monster and pick 5 gives 9999. Any
    // pick of 6 or more reads the next four bytes as the race instead.
    static const uint32_t kRaces[] = {0, 3, charactertest::kMonsterRace, 14201, charactertest::kMountRace, 9999};
    const uint8_t pick = input.U8();
    return pick < 6 ? kRaces[pick] : input.U32();
}

// Fills flags 0 to 31 from the first word and flags 32 to 63 from the second. Each CopyData copies
// the four bytes of a word as they lie in memory.
CAffectFlagContainer Affects(CInput& input) {
    CAffectFlagContainer flags;
    const uint32_t low = input.U32(), high = input.U32();
    flags.CopyData(0, 4, &low);
    flags.CopyData(32, 4, &high);
    return flags;
}

SNetworkActorRecord Record(CInput& input) {
    SNetworkActorRecord record;
    record.vid = input.Vid();
    record.race = Race(input);
    // Keeps the type within 0 to 11, whatever the byte.
    record.type = input.U8() % 12;
    record.SetPosition(input.Coordinate(), input.Coordinate());
    record.rotation = input.F32();
    // Any pick divisible by 3 rides the fixture mount, so the seed writer writes 0 for mounted and
    // 1 for on foot.
    record.mountVnum = input.U8() % 3 == 0 ? charactertest::kMountRace : 0;
    record.affectFlags = Affects(input);
    record.stateFlags = input.U8();
    record.armor = input.U32();
    record.weapon = input.U32();
    record.hair = input.U8();
    record.moveSpeed = input.U16();
    record.attackSpeed = input.U16();
    record.level = static_cast<int32_t>(input.U32());
    record.name = "fuzz";
    return record;
}

void Frame(CInput& input) {
    // Advances the clock by 0 to 1999 ms, then runs one full character-manager frame.
    g_world->Tick(input.U16() % 2000);
    CPythonCharacterManager& characters = g_world->Manager();
    characters.Update();
    characters.Deform();
    characters.Render();
    // Drops the calls recorded during the frame, so the record does not grow with the input's
    // length.
    g_world->Device()->ClearCalls();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (!g_world) {
        g_world = std::make_unique<charactertest::CCharacterWorld>();
        // A scene that fails to build would make every input test nothing, so the run stops at
        // once.
        if (!g_world->IsReady()) std::abort();
        std::atexit(DestroyWorld);
    }
    CPythonCharacterManager& characters = g_world->Manager();
    // A fresh manager for each input; it is destroyed when this call returns.
    CNetworkActorManager actors;
    CInput input(data, size);
    // A truncated operation still completes, because reads past the end give zeros.
    while (!input.Empty()) {
        switch (input.U8() % kOperationCount) {
            case OP_APPEND:
                actors.AppendActor(Record(input));
                break;
            case OP_UPDATE: {
                SNetworkUpdateActorData update;
                update.vid = input.Vid();
                update.armor = input.U32();
                update.weapon = input.U32();
                update.hair = input.U8();
                update.sash = input.U32();
                update.arrowType = input.U8();
                update.moveSpeed = input.U16();
                update.attackSpeed = input.U16();
                update.level = static_cast<int32_t>(input.U32());
                update.pkMode = input.U8();
                update.guildId = input.U8();
                update.guildRole = input.U8();
                update.stateFlags = input.U8();
                update.affectFlags = Affects(input);
                actors.UpdateActor(update);
                break;
            }
            case OP_MOVE: {
                SNetworkMoveActorData move;
                move.vid = input.Vid();
                move.commandTime = input.U32();
                move.x = input.Coordinate();
                move.y = input.Coordinate();
                move.rotation = input.F32();
                move.function = input.U8();
                move.argument = input.U8();
                move.duration = input.U32();
                actors.MoveActor(move);
                break;
            }
            case OP_REMOVE:
                actors.RemoveActor(input.Vid());
                break;
            case OP_SYNC: {
                const uint32_t vid = input.Vid();
                // x is read into a local first, because C++ does not fix the order in which call
                // arguments are evaluated. Without it, x and y could swap between compilers.
                const int32_t x = input.Coordinate();
                actors.SyncActor(vid, x, input.Coordinate());
                break;
            }
            case OP_ATTACKER: {
                // Read before the call for the same reason: the attacker VID must come from the
                // bytes before the target's.
                const uint32_t attacker = input.Vid();
                actors.SetAttackerVID(attacker, input.Vid());
                break;
            }
            case OP_MAIN:
                actors.SetMainActorVID(input.Vid());
                break;
            case OP_PASS:
                actors.Update();
                break;
            case OP_FRAME:
                Frame(input);
                break;
            case OP_DESTROY:
                actors.Destroy();
                // The character manager lives in the shared world, so it is emptied separately
                // from the actor manager.
                characters.Destroy();
                break;
        }
    }
    // The world persists between inputs, so its characters are cleared here. The next input then
    // starts from an empty character manager.
    characters.Destroy();
    return 0;
}
