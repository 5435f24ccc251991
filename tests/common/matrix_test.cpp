// The four-lane matrix operations against the scalar reference, bit for bit, on many
// seeded random inputs; and the values the transforms of both programs depend on.

#include "float_bits.h"
#include "matrix_reference.h"
#include "skeleton/matrix.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

const float Infinity = std::numeric_limits<float>::infinity();

// Prints each entry twice, in decimal and as its bit pattern, because decimals alone can't tell
// one NaN payload from another. Nine significant digits are enough to tell any two different
// finite floats apart.
std::string Describe(const Matrix4x4& m)
{
    std::string text;
    for (int r = 0; r < 4; ++r) {
        text += "\n  (";
        for (int c = 0; c < 4; ++c) {
            // Without the Hex text an entry takes at most 20 characters: ", ", a number as long as
            // -1.17549435e-38, " [" and "]". With the terminator that leaves 27 for Hex, and
            // snprintf cuts a longer text instead of overrunning the buffer.
            char entry[48];
            std::snprintf(entry, sizeof entry, "%s%.9g [%s]", c == 0 ? "" : ", ", m.m[r][c],
                          Hex(Bits(m.m[r][c])).c_str());
            text += entry;
        }
        text += ")";
    }
    return text;
}

// Arithmetic may give any NaN (which operand's payload survives is the processor's
// choice), so there any NaN matches any NaN; moves must keep every bit.
enum class NaNs { AnyMatches, KeepPayload };

::testing::AssertionResult SameMatrix(const Matrix4x4& actual, const Matrix4x4& expected, NaNs nans = NaNs::AnyMatches)
{
    // Stops at the first entry that differs, but the failure text shows both matrices whole. The
    // callers stream their inputs after it.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float a = actual.m[r][c];
            float e = expected.m[r][c];
            // Comparing bits is stricter than ==, which would accept +0 for -0, and it also lets a
            // NaN equal itself when the payloads agree. AnyMatches relaxes this for a pair of NaNs
            // and nothing else: a NaN against a number still fails.
            bool same = Bits(a) == Bits(e) || (nans == NaNs::AnyMatches && std::isnan(a) && std::isnan(e));
            if (!same) {
                return ::testing::AssertionFailure()
                       << "entry (" << r << "," << c << ") is " << Hex(Bits(a)) << ", expected " << Hex(Bits(e))
                       << "\nactual:" << Describe(actual) << "\nexpected:" << Describe(expected);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Builds an expected matrix from bit patterns, so a table can state signed zeros and last-bit
// results exactly. The parameter is a reference to a 4x4 array, so a table of another shape
// doesn't compile.
Matrix4x4 FromBitRows(const uint32_t (&rows)[4][4])
{
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = FromBits(rows[r][c]);
        }
    }
    return m;
}

// Bit patterns used below.
const uint32_t Zero = 0x00000000;
const uint32_t MinusZero = 0x80000000;
const uint32_t One = 0x3F800000;

// Seeded, so every run and every platform sees the same inputs.
class RandomFloats {
public:
    // Each test seeds its own object, so its inputs don't depend on which other tests ran. Within
    // a test they depend on the order of the draws: one draw added or removed changes all the
    // inputs after it.
    explicit RandomFloats(uint32_t seed) : Engine(seed) {}

    // Mostly values of the size transforms have, often the special ones, sometimes any
    // finite bit pattern (tiny, huge and subnormal values included).
    float Finite()
    {
        // Both zeros, the smallest normal and subnormal values, the largest finite ones, and
        // values at which float addition starts to lose small terms: 16777216 + 1 rounds back to
        // 16777216.
        static const float Special[] = {0.0f,    -0.0f,    1.0f,         -1.0f,         0.5f, FLT_MIN, -FLT_MIN,
                                        FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e8f, -1e8f,   16777216.0f};
        // Kinds 0 to 3 give half of the draws to the plain range, 4 and 5 a quarter to the table,
        // and 6 and 7 the last quarter to raw bit patterns.
        uint32_t kind = Engine() % 8;
        if (kind < 4) {
            return std::uniform_real_distribution<float>(-8.0f, 8.0f)(Engine);
        }
        if (kind < 6) {
            return Special[Engine() % (sizeof Special / sizeof Special[0])];
        }
        uint32_t bits;
        // An exponent field of all ones marks an infinity or a NaN, so such patterns are drawn
        // again. That is one pattern in 256, and the loop rarely repeats.
        do {
            bits = (uint32_t)Engine();
        } while ((bits & 0x7F800000) == 0x7F800000);
        return FromBits(bits);
    }

    // Finite values, now and then an infinity of either sign.
    float WithInfinities()
    {
        // One draw in sixteen for each sign, so an eighth of the values are infinite and a matrix
        // of sixteen entries holds two on average.
        uint32_t kind = Engine() % 16;
        if (kind == 0) {
            return Infinity;
        }
        if (kind == 1) {
            return -Infinity;
        }
        return Finite();
    }

    // Any bit pattern at all: infinities and NaNs of every sign and payload included.
    float AnyBits()
    {
        uint32_t kind = Engine() % 4;
        if (kind == 0) {
            // With an exponent of all ones a zero fraction would be an infinity, so a payload of 0
            // becomes 1 and the result is 0x7F800001 or its negative. The sign bit comes from a
            // further draw.
            uint32_t payload = (uint32_t)Engine() & 0x007FFFFF;
            return FromBits(0x7F800000 | (payload == 0 ? 1u : payload) | ((uint32_t)Engine() & 0x80000000));
        }
        if (kind == 1) {
            return WithInfinities();
        }
        return FromBits((uint32_t)Engine());
    }

    // Angles as the programs make them (a few turns either way, and the unbounded spin),
    // and the signed zeros, infinities and a NaN.
    float Angle()
    {
        // Of sixteen kinds, one is a NaN, two come from WithInfinities, three span the wide range
        // of the spin, and the other ten stay within 7 radians, a little more than a full turn
        // either way.
        uint32_t kind = Engine() % 16;
        if (kind == 0) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (kind < 3) {
            return WithInfinities();
        }
        if (kind < 6) {
            return std::uniform_real_distribution<float>(-20000.0f, 20000.0f)(Engine);
        }
        return std::uniform_real_distribution<float>(-7.0f, 7.0f)(Engine);
    }

    // Fills the matrix row by row from the member function passed in, so a test chooses the kind
    // of entries: Finite, WithInfinities or AnyBits.
    Matrix4x4 Matrix(float (RandomFloats::*entry)())
    {
        Matrix4x4 m;
        for (auto& row : m.m) {
            for (float& value : row) {
                value = (this->*entry)();
            }
        }
        return m;
    }

private:
    // The one state behind all the draws; each method advances it, by a number of steps that
    // depends on the values drawn.
    std::mt19937 Engine;
};

const int RandomCases = 20000;

// Gives the inputs as bits, so that a failing case can be rebuilt exactly with FromBits. Arguments
// left out are printed as +0: after a single angle the three further values mean nothing.
std::string Inputs(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f)
{
    return Hex(Bits(a)) + " " + Hex(Bits(b)) + " " + Hex(Bits(c)) + " " + Hex(Bits(d));
}

TEST(MatrixRandom, RotationsMatchTheReference)
{
    RandomFloats random(2001);
    for (int i = 0; i < RandomCases; ++i) {
        // An infinite or NaN angle makes the turning entries NaN on both sides, which the default
        // AnyMatches accepts. For finite angles the sine and cosine must agree to the last bit
        // with the double functions rounded once.
        float angle = random.Angle();
        ASSERT_TRUE(SameMatrix(MatrixRotationX(angle), Reference::RotationX(angle))) << "X, angle " << Inputs(angle);
        ASSERT_TRUE(SameMatrix(MatrixRotationY(angle), Reference::RotationY(angle))) << "Y, angle " << Inputs(angle);
    }
}

TEST(MatrixRandom, TranslationsMatchTheReference)
{
    RandomFloats random(2002);
    for (int i = 0; i < RandomCases; ++i) {
        // Drawn in separate statements because the order in which function arguments are evaluated
        // is unspecified; drawing them inside the call could swap the values between compilers.
        float x = random.WithInfinities();
        float y = random.WithInfinities();
        float z = random.WithInfinities();
        ASSERT_TRUE(SameMatrix(MatrixTranslation(x, y, z), Reference::Translation(x, y, z))) << Inputs(x, y, z);
    }
}

TEST(MatrixRandom, ProjectionsMatchTheReference)
{
    RandomFloats random(2003);
    for (int i = 0; i < RandomCases; ++i) {
        // Degenerate input is wanted here. A field of view of 0 has sine 0 and cosine 1, so the y
        // scale is 1 / 0, an infinity, and both sides must carry it through the later divisions
        // alike.
        float fov = random.Angle();
        float aspect = random.WithInfinities();
        float nearZ = random.WithInfinities();
        float farZ = random.WithInfinities();
        ASSERT_TRUE(SameMatrix(MatrixPerspectiveFovLH(fov, aspect, nearZ, farZ),
                               Reference::PerspectiveFovLH(fov, aspect, nearZ, farZ)))
            << "fov, aspect, near, far " << Inputs(fov, aspect, nearZ, farZ);
    }
}

TEST(MatrixRandom, ProductsMatchTheReference)
{
    RandomFloats random(2004);
    for (int i = 0; i < RandomCases; ++i) {
        // Infinite entries produce NaNs through 0 times infinity and infinity minus infinity, and
        // large ones overflow. The finite results must still match bit for bit, so fusing a
        // multiply with an add on one side alone could fail this test.
        Matrix4x4 a = random.Matrix(&RandomFloats::WithInfinities);
        Matrix4x4 b = random.Matrix(&RandomFloats::WithInfinities);
        ASSERT_TRUE(SameMatrix(MatrixMultiply(a, b), Reference::Multiply(a, b)))
            << "case " << i << "\na:" << Describe(a) << "\nb:" << Describe(b);
    }
}

TEST(MatrixRandom, ProductsOfTransformsMatchTheReference)
{
    // The products the scenes form: rotations, translations and projections chained.
    RandomFloats random(2005);
    // A quarter of the usual count, as each case chains three products on both sides.
    for (int i = 0; i < RandomCases / 4; ++i) {
        float spin = random.Angle();
        float rocking = random.Angle();
        float distance = random.Finite();
        float aspect = random.Finite();
        Matrix4x4 world = MatrixMultiply(MatrixRotationY(spin), MatrixRotationX(rocking));
        Matrix4x4 combined = MatrixMultiply(MatrixMultiply(world, MatrixTranslation(0.0f, 0.0f, distance)),
                                            MatrixPerspectiveFovLH(45.0f, aspect, 1.0f, 100.0f));
        // Grouped as the combined matrix is, ((Y x X) x T) x P. Rounded products are not
        // associative, so another grouping could differ in the last bits.
        Matrix4x4 expected = Reference::Multiply(Reference::Multiply(Reference::Multiply(Reference::RotationY(spin),
                                                                                         Reference::RotationX(rocking)),
                                                                     Reference::Translation(0.0f, 0.0f, distance)),
                                                 Reference::PerspectiveFovLH(45.0f, aspect, 1.0f, 100.0f));
        ASSERT_TRUE(SameMatrix(combined, expected))
            << "spin, rocking, distance, aspect " << Inputs(spin, rocking, distance, aspect);
    }
}

TEST(MatrixRandom, TransposesKeepEveryBit)
{
    // Signed zeros and every NaN payload, quiet or signalling, are only moved.
    RandomFloats random(2006);
    for (int i = 0; i < RandomCases; ++i) {
        Matrix4x4 m = random.Matrix(&RandomFloats::AnyBits);
        Matrix4x4 transposed = MatrixTranspose(m);
        // The comparison with the reference is needed beside the round trip below, which a
        // function that returned its argument unchanged would pass too.
        ASSERT_TRUE(SameMatrix(transposed, Reference::Transpose(m), NaNs::KeepPayload)) << "m:" << Describe(m);
        ASSERT_TRUE(SameMatrix(MatrixTranspose(transposed), m, NaNs::KeepPayload)) << "m:" << Describe(m);
    }
}

TEST(MatrixRandom, IdentityProductsGiveTheOtherFactor)
{
    // Only the sign of a zero may change: -0 + +0 is +0.
    RandomFloats random(2007);
    const Matrix4x4 identity = MatrixIdentity();
    for (int i = 0; i < RandomCases; ++i) {
        // Finite entries only: the zeros of the identity times an infinity are NaN, and would
        // spoil other entries of the product.
        Matrix4x4 m = random.Matrix(&RandomFloats::Finite);
        const Matrix4x4 products[2] = {MatrixMultiply(identity, m), MatrixMultiply(m, identity)};
        for (int side = 0; side < 2; ++side) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    float entry = m.m[r][c];
                    float product = products[side].m[r][c];
                    // A -0 entry is summed with three products that are zeros of either sign, and
                    // stays -0 only if all of them are -0, so either zero is accepted. A +0 entry
                    // has no such freedom, since its own +0 term makes the sum +0.
                    bool same = Bits(entry) == MinusZero ? product == 0.0f : Bits(entry) == Bits(product);
                    ASSERT_TRUE(same) << (side == 0 ? "identity x m" : "m x identity") << ", entry (" << r << "," << c
                                      << "): " << Hex(Bits(product)) << " for " << Hex(Bits(entry));
                }
            }
        }
    }
}

TEST(MatrixValues, Identity)
{
    const uint32_t expected[4][4] = {{One, Zero, Zero, Zero},
                                     {Zero, One, Zero, Zero},
                                     {Zero, Zero, One, Zero},
                                     {Zero, Zero, Zero, One}};
    EXPECT_TRUE(SameMatrix(MatrixIdentity(), FromBitRows(expected), NaNs::KeepPayload));
}

// One row of the table below. The function pointer lets a single loop run both axes, and Expected
// is laid out as the matrix is, row by row.
struct RotationCase {
    const char* Name;
    Matrix4x4 (*Operation)(float);
    float Angle;
    uint32_t Expected[4][4];
};

// Bits of the rounded sines and cosines in radians. The entries that hold -s are written as the
// sine with its top bit flipped by ^ 0x80000000, which negates it exactly.
const uint32_t CosOf2p5 = 0xBF4D17BF, SinOf2p5 = 0x3F193578;
const uint32_t CosOf22p5 = 0xBF5F90E5, SinOf22p5 = 0xBEF96EF0;

// The rows for 0 and -0 pin down where the minus sign goes. For X of -0 the sine itself is -0 and
// lands at (1,2), while its negation at (2,1) is +0.
const RotationCase RotationCases[] = {
    // The sine of +0 is +0, and -s is s times -1: the one entry that differs from the identity.
    {"X of 0",
     MatrixRotationX,
     0.0f,
     {{One, Zero, Zero, Zero}, {Zero, One, Zero, Zero}, {Zero, MinusZero, One, Zero}, {Zero, Zero, Zero, One}}},
    {"Y of 0",
     MatrixRotationY,
     0.0f,
     {{One, Zero, MinusZero, Zero}, {Zero, One, Zero, Zero}, {Zero, Zero, One, Zero}, {Zero, Zero, Zero, One}}},
    {"X of -0",
     MatrixRotationX,
     -0.0f,
     {{One, Zero, Zero, Zero}, {Zero, One, MinusZero, Zero}, {Zero, Zero, One, Zero}, {Zero, Zero, Zero, One}}},
    {"Y of 2.5",
     MatrixRotationY,
     2.5f,
     {{CosOf2p5, Zero, SinOf2p5 ^ 0x80000000, Zero},
      {Zero, One, Zero, Zero},
      {SinOf2p5, Zero, CosOf2p5, Zero},
      {Zero, Zero, Zero, One}}},
    // Half of the programs' 45-radian field of view: both sine and cosine are negative.
    {"X of 22.5",
     MatrixRotationX,
     22.5f,
     {{One, Zero, Zero, Zero},
      {Zero, CosOf22p5, SinOf22p5, Zero},
      {Zero, SinOf22p5 ^ 0x80000000, CosOf22p5, Zero},
      {Zero, Zero, Zero, One}}},
};

TEST(MatrixValues, Rotations)
{
    for (const RotationCase& row : RotationCases) {
        EXPECT_TRUE(SameMatrix(row.Operation(row.Angle), FromBitRows(row.Expected), NaNs::KeepPayload)) << row.Name;
    }
}

TEST(MatrixValues, RotationsOfNaNOrInfiniteAnglesAreNaNWhereTheyTurn)
{
    const float angles[] = {Infinity, -Infinity, std::numeric_limits<float>::quiet_NaN()};
    for (float angle : angles) {
        Matrix4x4 x = MatrixRotationX(angle);
        Matrix4x4 y = MatrixRotationY(angle);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // Only the four entries where the two turning axes cross hold a sine or cosine.
                // The others must keep the exact bits of the identity, which fails if a NaN
                // spreads there through a product such as 0 times NaN.
                bool turnsInX = (r == 1 || r == 2) && (c == 1 || c == 2);
                bool turnsInY = (r == 0 || r == 2) && (c == 0 || c == 2);
                float identity = r == c ? 1.0f : 0.0f;
                // Adds the angle and the entry to the message of whichever check below fails, for
                // this pass of the loop only.
                SCOPED_TRACE("angle " + Hex(Bits(angle)) + ", entry (" + std::to_string(r) + "," + std::to_string(c) +
                             ")");
                if (turnsInX) {
                    EXPECT_TRUE(std::isnan(x.m[r][c]));
                } else {
                    EXPECT_EQ(Bits(x.m[r][c]), Bits(identity));
                }
                if (turnsInY) {
                    EXPECT_TRUE(std::isnan(y.m[r][c]));
                } else {
                    EXPECT_EQ(Bits(y.m[r][c]), Bits(identity));
                }
            }
        }
    }
}

TEST(MatrixValues, TranslationPlacesItsOffsetsInRowThree)
{
    const uint32_t expected[4][4] = {{One, Zero, Zero, Zero},
                                     {Zero, One, Zero, Zero},
                                     {Zero, Zero, One, Zero},
                                     {Bits(-6.0f), MinusZero, Bits(3.0e-5f), One}};
    // The y offset is -0 on purpose: it has to be placed as it is, since adding it to a zero of
    // the identity would give +0.
    EXPECT_TRUE(SameMatrix(MatrixTranslation(-6.0f, -0.0f, 3.0e-5f), FromBitRows(expected), NaNs::KeepPayload));
}

// Inputs of one projection and the bits of the four entries that depend on them; the other twelve
// are the same in every case and are filled in by the test.
struct ProjectionCase {
    const char* Name;
    float Fov, Aspect, Near, Far;
    uint32_t XScale, YScale, Range, ZOffset;
};

// The cosine of 22.5 radians over its sine. Both are negative, so the scale is positive, about
// 1.79.
const uint32_t YScaleOf45 = 0x3FE573A0;
const uint32_t PlusInfinity = 0x7F800000, MinusInfinity = 0xFF800000;

// With near 1 and far 100 the range is 100 / 99, about 1.0101, and the offset is its negative.
// With near and far both 5 the depth is 0, so the range is 5 / 0, plus infinity, and the offset is
// minus infinity.
const ProjectionCase ProjectionCases[] = {
    {"Vestrel at 800 x 600", 45.0f, 4.0f / 3.0f, 1.0f, 100.0f, 0x3FAC16B8, YScaleOf45, 0x3F814AFD, 0xBF814AFD},
    {"Quorlen at 800 x 600", 45.0f, 4.0f / 3.0f, 1.0f, 200.0f, 0x3FAC16B8, YScaleOf45, 0x3F80A4AA, 0xBF80A4AA},
    {"square view", 45.0f, 1.0f, 1.0f, 100.0f, YScaleOf45, YScaleOf45, 0x3F814AFD, 0xBF814AFD},
    // Nothing is guarded: IEEE 754 results go straight into the matrix.
    {"aspect 0", 45.0f, 0.0f, 1.0f, 100.0f, PlusInfinity, YScaleOf45, 0x3F814AFD, 0xBF814AFD},
    {"aspect -0", 45.0f, -0.0f, 1.0f, 100.0f, MinusInfinity, YScaleOf45, 0x3F814AFD, 0xBF814AFD},
    {"infinite aspect", 45.0f, Infinity, 1.0f, 100.0f, Zero, YScaleOf45, 0x3F814AFD, 0xBF814AFD},
    {"near equal to far", 45.0f, 4.0f / 3.0f, 5.0f, 5.0f, 0x3FAC16B8, YScaleOf45, PlusInfinity, MinusInfinity},
};

TEST(MatrixValues, Projections)
{
    for (const ProjectionCase& row : ProjectionCases) {
        // For a row vector the 1 at (2,3) copies the view depth z into w, and the third column
        // gives z x range + offset. With near 1 and far 100, z = 1 gives 0, and z = 100 gives 100,
        // which is 1 after the division by w.
        const uint32_t expected[4][4] = {{row.XScale, Zero, Zero, Zero},
                                         {Zero, row.YScale, Zero, Zero},
                                         {Zero, Zero, row.Range, One},
                                         {Zero, Zero, row.ZOffset, Zero}};
        EXPECT_TRUE(SameMatrix(MatrixPerspectiveFovLH(row.Fov, row.Aspect, row.Near, row.Far), FromBitRows(expected),
                               NaNs::KeepPayload))
            << row.Name;
    }
}

TEST(MatrixValues, ProjectionWithNaNAspectHasNaNXScale)
{
    Matrix4x4 projection = MatrixPerspectiveFovLH(45.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 100.0f);
    // The aspect enters the x scale alone, so the NaN must stay in this entry. Its payload isn't
    // fixed, which is why this is tested apart from the table of bits.
    EXPECT_TRUE(std::isnan(projection.m[0][0]));
    EXPECT_EQ(Bits(projection.m[1][1]), YScaleOf45);
    EXPECT_EQ(Bits(projection.m[2][2]), 0x3F814AFDu);
}

TEST(MatrixValues, ProductPairsEntriesZeroAndTwoThenOneAndThree)
{
    // (1e8 + -1e8) + (1 + 1) is 2; a sum from left to right loses both ones to 1e8 + 1
    // and gives 1, and any other pairing gives 0 or 1 as well.
    Matrix4x4 a = {};
    // A row of ones turns entry (0,0) of the product into the plain sum of column 0 of b, so only
    // the order of the additions matters. Near 1e8 neighbouring floats are 8 apart, which is why a
    // lone 1 added there vanishes.
    a.m[0][0] = a.m[0][1] = a.m[0][2] = a.m[0][3] = 1.0f;
    Matrix4x4 b = {};
    b.m[0][0] = 100000000.0f;
    b.m[1][0] = 1.0f;
    b.m[2][0] = -100000000.0f;
    b.m[3][0] = 1.0f;
    EXPECT_EQ(MatrixMultiply(a, b).m[0][0], 2.0f);
}

TEST(MatrixValues, ProductAppliesTheFirstFactorFirst)
{
    // A row vector moved by (1, 0, 0) and then turned by 2.5 radians about y goes from
    // the origin to (c, 0, -s): the translation row of the product is row 3 of T times R.
    Matrix4x4 product = MatrixMultiply(MatrixTranslation(1.0f, 0.0f, 0.0f), MatrixRotationY(2.5f));
    // Row 3 of the product is (1, 0, 0, 1) times R, that is row 0 of R plus its row 3. With the
    // factors swapped, row 3 would be (1, 0, 0, 1) and this check would fail. The other terms are
    // zeros, so the cosine arrives with its bits unchanged.
    EXPECT_EQ(Bits(product.m[3][0]), CosOf2p5);
    EXPECT_EQ(Bits(product.m[3][2]), SinOf2p5 ^ 0x80000000);
    EXPECT_EQ(product.m[3][3], 1.0f);
}

}  // namespace
