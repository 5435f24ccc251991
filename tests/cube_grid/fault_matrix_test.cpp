// Quorlen through every fault point, one whole session per fault.
#include "fault_matrix.h"

namespace {

// The caption's Polish letters are the Windows-1250 bytes 0xB3 and 0xF3.
const FaultMatrix::ProgramTraits Quorlen = {"\"Quorlen (skalowanie strza\\xB3kami g\\xF3ra i d\\xF3\\xB3)\"", 125};

class QuorlenFaultMatrix : public ProgramTest, public testing::WithParamInterface<FaultMatrix::FaultCase> {};

TEST_P(QuorlenFaultMatrix, SessionShowsWhatTheFaultCallsForAndEndsCleanly)
{
    FaultMatrix::ExpectSoundSession(GetParam(), Quorlen);
}

INSTANTIATE_TEST_SUITE_P(EachFaultAlone, QuorlenFaultMatrix, testing::ValuesIn(FaultMatrix::FaultCases),
                         FaultMatrix::RowName);

}  // namespace
