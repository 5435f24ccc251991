// Random messages into Vestrel's window procedure in every state of the window's life.
#include "message_fuzz.h"

namespace {

// Half of the million messages of both programs' fuzzing.
const int FuzzMessages = 500000;
const uint64_t FuzzSeed = 0x5645535452454C31ull;

bool NoSceneState()
{
    return true;
}
std::string NoProblem()
{
    return std::string();
}

const MessageFuzz::ProgramTraits Vestrel = {NoSceneState, NoProblem};

class VestrelMessageFuzz : public ProgramTest {};

TEST_F(VestrelMessageFuzz, InvariantsHoldForEveryMessageInEveryState)
{
    MessageFuzz::Fuzzer fuzzer(FuzzSeed, Vestrel, 60);
    fuzzer.Run(FuzzMessages);
    EXPECT_GE(fuzzer.MessagesDelivered(), FuzzMessages);
    std::printf("%d messages in %d episodes: %lld ticks, %lld paints\n", fuzzer.MessagesDelivered(), fuzzer.Episodes(),
                fuzzer.TicksDelivered(), fuzzer.PaintsDelivered());
}

}  // namespace
