// One frame of the grid through the render device: the one constant buffer is rewritten
// 125 times, and each draw must read the matrix of its own cube, not the last one written.
#include <set>

#include "cube_grid/cube_grid_scene.h"
#include "device_journal.h"
#include "program_fixture.h"

namespace {

void Paint()
{
    WndProc(Standin::Window(), WM_PAINT, 0, 0);
}
void CloseWindow()
{
    WndProc(Standin::Window(), WM_CLOSE, 0, 0);
}

// Cube n of a frame, in the grid's order: x slowest, then z, y fastest.
std::vector<unsigned char> CubeMatrixBytes(int n)
{
    int xIndex = n / 25, zIndex = n / 5 % 5, yIndex = n % 5;
    float x = (float)(3 * xIndex - 6), z = (float)(3 * zIndex - 6), y = (float)(3 * yIndex - 6);
    return BytesOf(MatrixTranspose(MatrixMultiply(MatrixTranslation(x, y, z), FrameMatrix)).m);
}

std::vector<std::vector<unsigned char>> DataOf(const std::string& callName)
{
    std::vector<std::vector<unsigned char>> data;
    for (const Standin::Call* call : Standin::CallsNamed(callName)) {
        data.push_back(call->Data);
    }
    return data;
}

class GridDrawsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_NE(OpenProgramWindow(), (HWND)NULL);
        ASSERT_EQ(CreateResult, S_OK);
        // Some way into the animation, so the frame matrix is neither plain nor symmetric.
        for (int tick = 0; tick < 37; ++tick) {
            WndProc(Standin::Window(), WM_TIMER, FrameTimerId, 0);
        }
        Standin::ClearJournal();
    }

    void TearDown() override
    {
        if (Standin::Window() != NULL) {
            CloseWindow();
        }
        EXPECT_EQ(Standin::LiveObjects(), 0) << ::testing::PrintToString(Standin::LiveObjectNames());
        EXPECT_EQ(Standin::ExtraReleases(), 0);
        ProgramTest::TearDown();
    }
};

TEST_F(GridDrawsTest, EachOfTheHundredAndTwentyFiveDrawsReadsItsOwnCubesMatrix)
{
    Paint();

    std::vector<std::string> expected = {"ID3D11DeviceContext::ClearRenderTargetView",
                                         "ID3D11DeviceContext::ClearDepthStencilView"};
    for (int n = 0; n < 125; ++n) {
        expected.insert(expected.end(),
                        {"ID3D11DeviceContext::Map", "ID3D11DeviceContext::Unmap", "ID3D11DeviceContext::Draw"});
    }
    expected.push_back("IDXGISwapChain::Present");
    ASSERT_EQ(DeviceCallNames(), expected);

    const std::vector<std::vector<unsigned char>> drawn = DataOf("ID3D11DeviceContext::Draw");
    const std::vector<std::vector<unsigned char>> written = DataOf("ID3D11DeviceContext::Unmap");
    std::set<std::vector<unsigned char>> distinct;
    for (int n = 0; n < 125; ++n) {
        EXPECT_EQ(drawn[n], written[n]) << "draw " << n << " does not read the matrix written just before it";
        EXPECT_EQ(drawn[n], CubeMatrixBytes(n)) << "draw " << n;
        distinct.insert(drawn[n]);
    }
    EXPECT_EQ(distinct.size(), 125u) << "some draws read another cube's matrix";
}

TEST_F(GridDrawsTest, AMapFailingMidFrameLeavesThatCubeWithThePreviousCubesMatrix)
{
    // The 50th update of the frame (cube 49) fails; its draw reads cube 48's matrix and
    // every other draw its own.
    Standin::FailCall("ID3D11DeviceContext::Map", 50, E_OUTOFMEMORY);
    Paint();

    const std::vector<std::vector<unsigned char>> drawn = DataOf("ID3D11DeviceContext::Draw");
    ASSERT_EQ(drawn.size(), 125u);
    EXPECT_EQ(Standin::CallsNamed("ID3D11DeviceContext::Unmap").size(), 124u);
    for (int n = 0; n < 125; ++n) {
        EXPECT_EQ(drawn[n], CubeMatrixBytes(n == 49 ? 48 : n)) << "draw " << n;
    }
    EXPECT_EQ(Standin::CallsNamed("IDXGISwapChain::Present").size(), 1u);
}

}  // namespace
