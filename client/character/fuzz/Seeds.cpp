// Seeds of the character targets. `NetworkActors` holds call sequences in the shape the network
// actor target reads (fuzz/NetworkActorsInput.h), written field by field here.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "client/character/fuzz/NetworkActorsInput.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace networkactorsfuzz;
using testsupport::SeedBytes;

// Writes inputs in the exact shape CInput reads. Each method returns the writer, so fields chain
// in reading order.
class CWriter {
public:
    // The byte is written as is; the reader takes it modulo kOperationCount.
    CWriter& Op(EOperation op) { return U8(op); }
    CWriter& U8(uint8_t value) { return Put(value, 1); }
    CWriter& U16(uint16_t value) { return Put(value, 2); }
    CWriter& U32(uint32_t value) { return Put(value, 4); }
    // Copies the bits, so NaN and infinities reach the input unchanged.
    CWriter& F32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return U32(bits);
    }
    // A coordinate near the origin (a multiple of 4 up to 131068), or any 32-bit one.
    CWriter& Near(int32_t value) { return U8(0).U16(static_cast<uint16_t>(static_cast<int16_t>(value / 4))); }
    // Flag byte 1 makes the reader take a full 32-bit value; use it for coordinates that Near
    // cannot express.
    CWriter& Far(int32_t value) { return U8(1).U32(static_cast<uint32_t>(value)); }

    // A record: vid, race pick, type, position, rotation, on foot or mounted, no affects.
    CWriter& Append(uint8_t vid, uint8_t racePick, uint8_t type, int32_t x, int32_t y, float rotation = 0.0f,
                    bool mounted = false) {
        // The mount byte is 0 when mounted, because the reader treats any byte divisible by 3 as
        // mounted; 1 means on foot.
        Op(OP_APPEND).U8(vid).U8(racePick).U8(type).Near(x).Near(y).F32(rotation).U8(mounted ? 0 : 1);
        // Affects both 0, state flags 0, armor and weapon 0, hair 0, move and attack speed 100,
        // level 10.
        return U32(0).U32(0).U8(0).U32(0).U32(0).U8(0).U16(100).U16(100).U32(10);
    }
    CWriter& Move(uint8_t vid, uint32_t time, int32_t x, int32_t y, float rotation, uint32_t duration) {
        // The function byte is 1 and the argument byte 0 for every move written here.
        return Op(OP_MOVE).U8(vid).U32(time).Near(x).Near(y).F32(rotation).U8(1).U8(0).U32(duration);
    }
    CWriter& Frame(uint16_t milliseconds) { return Op(OP_FRAME).U16(milliseconds); }

    const SeedBytes& Bytes() const { return m_bytes; }

private:
    // Writes the low byte first, matching the little-endian order CInput::Read assembles.
    CWriter& Put(uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    SeedBytes m_bytes;
};

// Picks index the race table in the target's Race(): 0 is race 0, 2 the fixture monster, 3 the
// guild object, 5 the last entry.
constexpr uint8_t kPlayerPick = 0, kMonsterPick = 2, kGuildObjectPick = 3, kMissingRacePick = 5;
// Written raw; the reader reduces the type modulo 12.
constexpr uint8_t kPlayer = 6, kEnemy = 0, kBuilding = 5;

void WriteNetworkActors(testsupport::SeedCorpora& seeds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    CWriter walk;
    // Sets the main VID before any actor exists, so vid 1 is main when appended.
    walk.Op(OP_MAIN).U8(1).Append(1, kPlayerPick, kPlayer, 0, 0).Append(2, kMonsterPick, kEnemy, 400, 400);
    // Vid 3 is placed at x 100000, which still fits Near: 100000 / 4 = 25000 is within int16. It
    // is then moved to 800 over 1000 ms.
    walk.Append(3, kMonsterPick, kEnemy, 100000, 0).Move(3, 50000, 800, 0, 90.0f, 1000).Frame(16).Frame(300);
    // Update of vid 2: armor, weapon, hair, sash and arrow type 0, move speed 150, attack speed
    // 120, level 20.
    walk.Op(OP_PASS).Op(OP_UPDATE).U8(2).U32(0).U32(0).U8(0).U32(0).U8(0).U16(150).U16(120).U32(20);
    // PK mode 0, guild 7, role 3, state flags 16, then affect words with only flag 4 set.
    walk.U8(0).U8(7).U8(3).U8(16).U32(1u << 4).U32(0);
    walk.Op(OP_SYNC).U8(2).Near(200).Near(-200).Op(OP_ATTACKER).U8(1).U8(2).Frame(500);
    // Removes the main actor too, with frames run after each removal.
    walk.Op(OP_REMOVE).U8(2).Frame(700).Op(OP_REMOVE).U8(1).Frame(16);
    seeds.Add("NetworkActors", "walk_in", walk.Bytes());

    CWriter wild;
    wild.Op(OP_MAIN).U8(1).Append(1, kPlayerPick, kPlayer, 0, 0, nan).Append(4, kMonsterPick, kEnemy, 40, 40, infinity);
    // A command time near the top of u32, negative infinity rotation and the largest duration,
    // then a NaN move with zero duration.
    wild.Move(4, 0xFFFFFFF0u, 120, 0, -infinity, 0xFFFFFFFFu).Move(4, 0, 0, 0, nan, 0).Frame(1999).Frame(1);
    // Far is required here, since the 32-bit extremes are outside Near's range.
    wild.Op(OP_SYNC).U8(4).Far(std::numeric_limits<int32_t>::min()).Far(std::numeric_limits<int32_t>::max());
    wild.Frame(16).Op(OP_PASS);
    seeds.Add("NetworkActors", "wild_values", wild.Bytes());

    // The campaign's smallest input of the characters that arrive with a rotation of NaN: their
    // movement and their distance to the main character turned NaN in the frames after it.
    seeds.Add(
        "NetworkActors", "nan_arrivals",
        SeedBytes{
            0x06, 0x01, 0x00, 0x01, 0x00, 0xbd, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x7f, 0x01, 0x00,
            0x00, 0x00, 0x00, 0x30, 0x31, 0xcf, 0xcf, 0xcf, 0xcf, 0xcf, 0xcf, 0xcf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x5f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00, 0x0a, 0x02, 0x00, 0x00, 0x0a, 0x00,
            0x00, 0x0a, 0x00, 0x00, 0x00, 0x80, 0x7f, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x20, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xc8, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x80, 0xff, 0x01, 0x00, 0xff, 0xff, 0xff, 0x01, 0x00, 0xff, 0xff, 0xff, 0xff, 0x02, 0x04, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xff, 0x01, 0x00, 0xff, 0xff, 0xff, 0xff,
            0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x7f, 0x01, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x08, 0xcf, 0x07, 0x08, 0x01, 0x00, 0x04, 0x04, 0x01, 0x00, 0xe1, 0x00, 0x00, 0x80,
            0x01, 0xff, 0xff, 0xff, 0x7f, 0x08, 0x10, 0x00, 0x07,
        });

    CWriter mount;
    mount.Op(OP_MAIN).U8(1).Append(1, kPlayerPick, kPlayer, 0, 0).Append(5, kMonsterPick, kEnemy, 100, 0);
    // Re-appends vid 1 mounted while it already exists. The object at x 120000 (30000 after /4)
    // still fits Near.
    mount.Append(6, kGuildObjectPick, kBuilding, 120000, 0).Append(1, kPlayerPick, kPlayer, 0, 0, 0.0f, true);
    // A second mounted re-append after a frame, then OP_DESTROY, then a frame over the emptied
    // managers.
    mount.Frame(16).Append(1, kPlayerPick, kPlayer, 0, 0, 0.0f, true).Frame(16).Op(OP_DESTROY).Frame(16);
    seeds.Add("NetworkActors", "mount_and_reappend", mount.Bytes());

    CWriter failing;
    // Pick 5 chooses the race marked as not loading, both near the main character and far from it.
    failing.Op(OP_MAIN).U8(1).Append(1, kPlayerPick, kPlayer, 0, 0).Append(7, kMissingRacePick, kEnemy, 10, 10);
    failing.Append(8, kMissingRacePick, kEnemy, 100000, 0).Move(8, 0, 20, 20, 0.0f, 500).Op(OP_PASS).Frame(40);
    seeds.Add("NetworkActors", "failed_creations", failing.Bytes());

    // An empty input: the operation loop never runs.
    seeds.Add("NetworkActors", "empty", SeedBytes{});
}

}  // namespace

// Hands the corpus writer to the shared seed-generator runner.
int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteNetworkActors); }
