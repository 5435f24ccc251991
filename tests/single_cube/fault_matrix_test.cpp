// Vestrel through every fault point, one whole session per fault.
#include "fault_matrix.h"

namespace {

const FaultMatrix::ProgramTraits Vestrel = {"\"Vestrel\"", 1};

class VestrelFaultMatrix : public ProgramTest, public testing::WithParamInterface<FaultMatrix::FaultCase> {};

TEST_P(VestrelFaultMatrix, SessionShowsWhatTheFaultCallsForAndEndsCleanly)
{
    FaultMatrix::ExpectSoundSession(GetParam(), Vestrel);
}

INSTANTIATE_TEST_SUITE_P(EachFaultAlone, VestrelFaultMatrix, testing::ValuesIn(FaultMatrix::FaultCases),
                         FaultMatrix::RowName);

}  // namespace
