// Vestrel's paint: the matrix it writes, bit for bit, the order of its frame
// operations, and what it leaves out when drawing is off or the constant buffer is missing.

#include "common/matrix_reference.h"
#include "float_bits.h"
#include "program_fixture.h"
#include "scene_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ShaderMatrix {
    float Entries[16];
};

ShaderMatrix FromBytes(const std::vector<unsigned char>& bytes)
{
    ShaderMatrix m = {};
    if (bytes.size() == sizeof m.Entries) {
        std::memcpy(m.Entries, bytes.data(), sizeof m.Entries);
    }
    return m;
}

ShaderMatrix FromMatrix(const Matrix4x4& matrix)
{
    ShaderMatrix m;
    std::memcpy(m.Entries, matrix.m, sizeof m.Entries);
    return m;
}

// Bit for bit; any NaN matches any NaN, since arithmetic may pick either operand's.
::testing::AssertionResult SameEntries(const ShaderMatrix& actual, const ShaderMatrix& expected)
{
    for (int i = 0; i < 16; ++i) {
        float a = actual.Entries[i];
        float e = expected.Entries[i];
        if (Bits(a) != Bits(e) && !(std::isnan(a) && std::isnan(e))) {
            char text[160];
            std::snprintf(text, sizeof text, "row %d, column %d: %.9g [%s], expected %.9g [%s]", i / 4, i % 4, a,
                          Hex(Bits(a)).c_str(), e, Hex(Bits(e)).c_str());
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// The whole transform built from the scalar reference operations, for inputs that have
// no listed values.
ShaderMatrix ReferenceShaderMatrix(double sceneTime, LONG width, LONG height, float spin)
{
    float rocking = (float)(0.5 * std::sin(sceneTime));
    float aspect = (float)((double)width / (double)height);
    Matrix4x4 world = Reference::Multiply(Reference::RotationY(spin), Reference::RotationX(rocking));
    Matrix4x4 worldView = Reference::Multiply(world, Reference::Translation(0.0f, 0.0f, 4.0f));
    Matrix4x4 combined = Reference::Multiply(worldView, Reference::PerspectiveFovLH(45.0f, aspect, 1.0f, 100.0f));
    return FromMatrix(Reference::Transpose(combined));
}

ShaderMatrix ReferenceShaderMatrix(double sceneTime, LONG width, LONG height)
{
    return ReferenceShaderMatrix(sceneTime, width, height, (float)(sceneTime * 2.5));
}

std::vector<SceneCases::DrawnMatrix> ReferenceDraws(double sceneTime, LONG width, LONG height)
{
    const ShaderMatrix m = ReferenceShaderMatrix(sceneTime, width, height);
    return {SceneCases::DrawnMatrix(m.Entries, m.Entries + 16)};
}

// The client area is read, and the matrix handed over, only with the constant buffer.
std::vector<std::string> DrawingPaintCalls(bool withConstantBuffer)
{
    std::vector<std::string> calls;
    if (withConstantBuffer) {
        calls = {"GetClientRect", "ID3D11DeviceContext::Map", "ID3D11DeviceContext::Unmap"};
    }
    calls.insert(calls.end(),
                 {"ID3D11DeviceContext::ClearRenderTargetView", "ID3D11DeviceContext::ClearDepthStencilView",
                  "ID3D11DeviceContext::Draw", "IDXGISwapChain::Present"});
    return calls;
}

// Drawing off, Vestrel's paint calls nothing at all; 64 ticks make one unit of time.
const SceneCases::SceneTraits Vestrel = {ReferenceDraws, DrawingPaintCalls, {}, 64};

class SingleCubeScene : public ProgramTest {
protected:
    // The device is made for an 800 x 600 client area; paints may see another one.
    void OpenWindow(LONG width = 800, LONG height = 600)
    {
        Standin::SetClientSize(width, height);
        Window = OpenProgramWindow();
        ASSERT_NE(Window, (HWND)NULL);
        ASSERT_EQ(CreateResult, 0);
    }

    // One paint at the given time and client size; the journal then holds only its calls.
    void PaintAt(double sceneTime, LONG width, LONG height)
    {
        SceneTime = sceneTime;
        Standin::SetClientSize(width, height);
        Standin::ClearJournal();
        PaintScene(Window);
    }

    // What the one draw of the paint read from the vertex stage's constant buffer.
    ShaderMatrix DrawnMatrix()
    {
        std::vector<const Standin::Call*> draws = Standin::CallsNamed("ID3D11DeviceContext::Draw");
        EXPECT_EQ(draws.size(), 1u);
        if (draws.empty()) {
            return ShaderMatrix{};
        }
        EXPECT_EQ(draws[0]->Data.size(), 64u);
        return FromBytes(draws[0]->Data);
    }

    HWND Window = NULL;
};

struct ListedFrame {
    double SceneTime;
    LONG Width, Height;
    const char* Entries[16];  // row by row of the shader matrix, as decimals
};

const ListedFrame ListedFrames[] = {
    {0.0,
     800,
     600,
     {"1.3444433", "0", "0", "0", "0", "1.7925911", "0", "0", "0", "0", "1.010101", "3.030303", "0", "0", "1", "4"}},
    {1.0,
     800,
     600,
     {"-1.0770922", "0", "0.80461186", "0", "0.43817219", "1.6362571", "0.5865584", "0", "-0.55179662", "0.41255745",
      "-0.73866147", "3.030303", "-0.54627866", "0.40843189", "-0.7312749", "4"}},
    {2.0,
     640,
     480,
     {"0.38136774", "0", "-1.2892194", "0", "-0.75487524", "1.6104913", "-0.22330187", "0", "0.8702144", "0.44358253",
      "0.25742066", "3.030303", "0.8615123", "0.43914673", "0.25484645", "4"}},
};

// The listed values round to their single-precision neighbours; the signs of the zeros
// are not listed, so a zero matches either sign.
::testing::AssertionResult MatchesListed(const ShaderMatrix& actual, const ListedFrame& frame)
{
    for (int i = 0; i < 16; ++i) {
        float expected = std::strtof(frame.Entries[i], nullptr);
        float a = actual.Entries[i];
        bool same = expected == 0.0f ? a == 0.0f : Bits(a) == Bits(expected);
        if (!same) {
            char text[160];
            std::snprintf(text, sizeof text, "row %d, column %d: %.9g [%s], expected %s [%s]", i / 4, i % 4, a,
                          Hex(Bits(a)).c_str(), frame.Entries[i], Hex(Bits(expected)).c_str());
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SingleCubeScene, TheClockStepIsOneSixtyFourth)
{
    SceneCases::ExpectTheTicksToMakeTheClock(Vestrel);
}

TEST_F(SingleCubeScene, WritesTheListedMatrices)
{
    OpenWindow();
    for (const ListedFrame& frame : ListedFrames) {
        SCOPED_TRACE("SceneTime " + std::to_string(frame.SceneTime) + ", " + std::to_string(frame.Width) + " x " +
                     std::to_string(frame.Height));
        PaintAt(frame.SceneTime, frame.Width, frame.Height);

        ShaderMatrix drawn = DrawnMatrix();
        EXPECT_TRUE(MatchesListed(drawn, frame));
        EXPECT_TRUE(SameEntries(drawn, ReferenceShaderMatrix(frame.SceneTime, frame.Width, frame.Height)));
        std::vector<const Standin::Call*> unmaps = Standin::CallsNamed("ID3D11DeviceContext::Unmap");
        ASSERT_EQ(unmaps.size(), 1u);
        EXPECT_TRUE(SameEntries(FromBytes(unmaps[0]->Data), drawn));
        EXPECT_EQ(ClientRect.right, frame.Width);
        EXPECT_EQ(ClientRect.bottom, frame.Height);
    }
    // 4 x 1.010101 - 1.010101 in single precision, not the nearest float to 3.030303.
    PaintAt(0.0, 800, 600);
    EXPECT_EQ(Hex(Bits(DrawnMatrix().Entries[11])), "4041F07C");
}

TEST_F(SingleCubeScene, ANewClientSizeChangesOnlyTheProjection)
{
    OpenWindow();
    PaintAt(2.0, 640, 480);
    EXPECT_TRUE(MatchesListed(DrawnMatrix(), ListedFrames[2]));
    // The viewport keeps the size the device was made for.
    EXPECT_EQ(Standin::BoundPipeline().Viewport.Width, 800.0f);
    EXPECT_EQ(Standin::BoundPipeline().Viewport.Height, 600.0f);
    EXPECT_EQ(Standin::CallsNamed("ID3D11DeviceContext::RSSetViewports").size(), 0u);
}

TEST_F(SingleCubeScene, PaintsAfterAltEnterBuildTheirAspectFromTheModeAndBackFromTheWindow)
{
    SceneCases::ExpectPaintsAfterAltEnterToTakeTheirAspectFromTheClientArea(Vestrel);
}

TEST_F(SingleCubeScene, UpdatesThenClearsDrawsAndPresents)
{
    OpenWindow();
    PaintAt(0.5, 800, 600);

    const std::string buffer = Standin::NameOf(ConstantBuffer);
    std::vector<std::string> texts;
    for (const Standin::Call& call : Standin::Journal()) {
        texts.push_back(call.Name == "ID3D11DeviceContext::ClearRenderTargetView" ||
                                call.Name == "ID3D11DeviceContext::ClearDepthStencilView"
                            ? call.Name
                            : call.Text());
    }
    const std::vector<std::string> expected = {
        "GetClientRect(window)",
        "ID3D11DeviceContext::Map(" + buffer + ", 0, 4, 0, out)",
        "ID3D11DeviceContext::Unmap(" + buffer + ", 0)",
        "ID3D11DeviceContext::ClearRenderTargetView",
        "ID3D11DeviceContext::ClearDepthStencilView",
        "ID3D11DeviceContext::Draw(36, 0)",
        "IDXGISwapChain::Present(0, 0)",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(SingleCubeScene, MakesNoCallAtAllWhileCreationHasFailed)
{
    SceneCases::ExpectNoDeviceCallWhileDrawingIsOff(Vestrel);
}

TEST_F(SingleCubeScene, WithoutAConstantBufferOnlyClearsDrawsAndPresents)
{
    SceneCases::ExpectAPaintWithoutTheConstantBufferToClearDrawAndPresent(Vestrel);
}

TEST_F(SingleCubeScene, AClientAreaOfHeightZeroIsDrawnWithWhatItGives)
{
    SceneCases::ExpectAFlatClientAreaToBeDrawnWithWhatItGives(Vestrel);
}

TEST_F(SingleCubeScene, TheSpinAngleIsNotWrapped)
{
    // At SceneTime 4096 the spin is 10240 radians, held in single precision 2^-10 apart.
    OpenWindow();
    PaintAt(4096.0, 800, 600);

    ShaderMatrix drawn = DrawnMatrix();
    EXPECT_TRUE(SameEntries(drawn, ReferenceShaderMatrix(4096.0, 800, 600, 10240.0f)));
    const float wrapped = (float)std::fmod(10240.0, 2.0 * 3.14159265358979323846);
    EXPECT_FALSE(SameEntries(drawn, ReferenceShaderMatrix(4096.0, 800, 600, wrapped)));
}

}  // namespace
