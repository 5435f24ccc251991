// Random messages into Quorlen's window procedure in every state of the window's life,
// with the arrow keys going up and down at random.
#include <cmath>

#include "cube_grid/cube_grid_scene.h"
#include "message_fuzz.h"

namespace {

// Half of the million messages of both programs' fuzzing.
const int FuzzMessages = 500000;
const uint64_t FuzzSeed = 0x51554F524C454E31ull;

bool DistanceIsSound()
{
    return CameraDistance == std::floor(CameraDistance) && CameraDistance >= 14.0 && CameraDistance <= 86.0;
}
std::string DistanceText()
{
    return "CameraDistance is " + std::to_string(CameraDistance);
}

const MessageFuzz::ProgramTraits Quorlen = {DistanceIsSound, DistanceText};

class QuorlenMessageFuzz : public ProgramTest {};

TEST_F(QuorlenMessageFuzz, InvariantsHoldForEveryMessageInEveryState)
{
    // Fewer paints than for Vestrel: each one is 125 updates and draws.
    MessageFuzz::Fuzzer fuzzer(FuzzSeed, Quorlen, 5);
    fuzzer.Run(FuzzMessages);
    EXPECT_GE(fuzzer.MessagesDelivered(), FuzzMessages);
    std::printf("%d messages in %d episodes: %lld ticks, %lld paints\n", fuzzer.MessagesDelivered(), fuzzer.Episodes(),
                fuzzer.TicksDelivered(), fuzzer.PaintsDelivered());
}

}  // namespace
