// The interpreter has two shortcuts: a mov that reads a register as stored and writes
// all of another is a straight copy, and a step of plain sources that writes one
// component computes only that one. Everything else goes through the swizzle, the
// modifiers, the saturation and the write mask. The embedded programs hold only the
// shortcut kinds, so these hand-made movs check that each difference keeps a mov off
// the shortcut it would break.

#include "shader_interpreter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct MovCase {
    const char* What;
    uint32_t Mask;
    uint32_t Swizzle[4];
    bool Negate;
    bool Absolute;
    bool Saturate;
    float Expected[4];  // o0 after the mov, from v0 = (-0.5, 2, 0.25, -3) and o0 = (9, 9, 9, 9)
};

const MovCase MovCases[] = {
    {"plain copy", 0xf, {0, 1, 2, 3}, false, false, false, {-0.5f, 2, 0.25f, -3}},
    {"write mask xz", 0x5, {0, 1, 2, 3}, false, false, false, {-0.5f, 9, 0.25f, 9}},
    {"swizzle wzyx", 0xf, {3, 2, 1, 0}, false, false, false, {-3, 0.25f, 2, -0.5f}},
    {"negated", 0xf, {0, 1, 2, 3}, true, false, false, {0.5f, -2, -0.25f, 3}},
    {"absolute", 0xf, {0, 1, 2, 3}, false, true, false, {0.5f, 2, 0.25f, 3}},
    {"saturated", 0xf, {0, 1, 2, 3}, false, false, true, {0, 1, 0.25f, 0}},
    {"y from w", 0x2, {3, 3, 3, 3}, false, false, false, {9, -3, 9, 9}},
    {"y negated", 0x2, {0, 1, 2, 3}, true, false, false, {9, -2, 9, 9}},
    {"y absolute", 0x2, {0, 0, 0, 0}, false, true, false, {9, 0.5f, 9, 9}},
    {"y saturated", 0x2, {0, 1, 2, 3}, false, false, true, {9, 1, 9, 9}},
};

TEST(ShaderInterpreter, MovHonoursSwizzleModifiersSaturationAndMask)
{
    using namespace shader_interpreter;
    for (const MovCase& c : MovCases) {
        Instruction mov;
        mov.Opcode = OpMov;
        mov.Saturate = c.Saturate;
        mov.SourceCount = 1;
        mov.Destination.Type = TypeOutput;
        mov.Destination.Mask = c.Mask;
        mov.Sources[0].Type = TypeInput;
        std::memcpy(mov.Sources[0].Swizzle, c.Swizzle, sizeof c.Swizzle);
        mov.Sources[0].Negate = c.Negate;
        mov.Sources[0].Absolute = c.Absolute;
        DecodedShader program;
        program.Instructions = {mov};

        ShaderRegisters registers = {};
        const float input[4] = {-0.5f, 2, 0.25f, -3};
        std::memcpy(registers.Inputs[0], input, sizeof input);
        for (float& component : registers.Outputs[0])
            component = 9;
        ASSERT_EQ(RunDecodedShader(program, &registers), "") << c.What;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(registers.Outputs[0][i], c.Expected[i]) << c.What << ", component " << i;
    }
}

}  // namespace
