// The embedded shader containers, checked as the runtime checks them before it
// creates shaders and input layouts from them, and the container reader's own
// rejection of damaged containers and unfit input layouts.

#include "shader_code.h"
#include "standin/dxbc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The tests here take either one embedded program or a small container built by hand, pass its
// bytes to the Dxbc readers, and compare the answers with fixed expectations. Tests that damage
// bytes work on a vector copy, so the embedded arrays stay intact for the others.
struct EmbeddedProgram {
    const char* Name;
    const unsigned char* Code;
    size_t Length;
};

// sizeof gives the byte count only while the real arrays are visible here; a pointer would give
// the pointer's size. The order matters too: VersionTokens takes entry 0 as the vertex program and
// entry 1 as the pixel program.
const EmbeddedProgram Programs[] = {
    {"VertexShaderCode", VertexShaderCode, sizeof(VertexShaderCode)},
    {"PixelShaderCode", PixelShaderCode, sizeof(PixelShaderCode)},
};

// DXGI_FORMAT values used below.
const unsigned FormatUnknown = 0;
const unsigned FormatR32G32B32A32Typeless = 1;
const unsigned FormatR32G32B32A32Float = 2;
const unsigned FormatR32G32B32Float = 6;
// Has the same three 32-bit components as FormatR32G32B32Float, so a layout that swaps one for the
// other differs only in component type.
const unsigned FormatR32G32B32Uint = 7;
const unsigned FormatR32G32Float = 16;
const unsigned FormatR8G8B8A8Unorm = 28;
const unsigned FormatR8G8B8A8Uint = 30;

// One signature row as a test expects it. Mask has one bit per component, x = 1, y = 2, z = 4 and
// w = 8, so 0x7 is xyz and 0xf is all four. There is no component type because ExpectSignature
// requires float32 of every row.
struct ExpectedElement {
    const char* SemanticName;
    uint32_t SemanticIndex;
    uint32_t SystemValue;
    uint32_t Register;
    uint8_t Mask;
};

// Reads the signature chunk named by fourCC and compares it row by row, so expected must be in the
// chunk's own order. The ASSERT macros return from this helper only, not from the calling test:
// after a failure the caller goes on, and must check the size of read before indexing it.
// ReadWriteMask is not compared here.
void ExpectSignature(const unsigned char* code, size_t length, const char* fourCC,
                     const std::vector<ExpectedElement>& expected, std::vector<DxbcSignatureElement>* read)
{
    ASSERT_TRUE(DxbcReadSignature(code, length, fourCC, read)) << fourCC;
    ASSERT_EQ(read->size(), expected.size()) << fourCC;
    for (size_t i = 0; i < expected.size(); ++i) {
        const DxbcSignatureElement& element = (*read)[i];
        SCOPED_TRACE(std::string(fourCC) + " element " + std::to_string(i));
        EXPECT_EQ(element.SemanticName, expected[i].SemanticName);
        EXPECT_EQ(element.SemanticIndex, expected[i].SemanticIndex);
        EXPECT_EQ(element.SystemValue, expected[i].SystemValue);
        EXPECT_EQ(element.ComponentType, DxbcComponentFloat32);
        EXPECT_EQ(element.Register, expected[i].Register);
        EXPECT_EQ(element.Mask, expected[i].Mask);
    }
}

// Builds the value from single bytes, so p needs no alignment and the result does not depend on
// the host's byte order. The bytes 44 58 42 43 (hex), "DXBC", give 0x43425844. Four bytes must be
// readable at p.
uint32_t LoadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The inverse of LoadU32, lowest byte first; four bytes must be writable at p.
void StoreU32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A container with a single "TEST" chunk of a fixed byte pattern, checksum left 0.
std::vector<unsigned char> PatternContainer(uint32_t payloadSize)
{
    // 44 bytes come before the payload: the 32-byte header, one 4-byte entry in the chunk offset
    // table, and the chunk's 8-byte name and size. The zero fill also leaves the checksum at bytes
    // 4 to 19 as 0.
    std::vector<unsigned char> blob(44 + payloadSize, 0);
    std::memcpy(blob.data(), "DXBC", 4);
    StoreU32(&blob[20], 1);
    StoreU32(&blob[24], static_cast<uint32_t>(blob.size()));
    StoreU32(&blob[28], 1);
    // The only chunk starts right behind the header and its one table entry, 32 + 4 = 36.
    StoreU32(&blob[32], 36);
    std::memcpy(&blob[36], "TEST", 4);
    StoreU32(&blob[40], payloadSize);
    // The cast keeps the low byte: i = 0 gives 11, i = 1 gives 48, and i = 7 gives 270 - 256 = 14.
    // The known checksums depend on this exact pattern, so changing it invalidates all of them.
    for (uint32_t i = 0; i < payloadSize; ++i)
        blob[44 + i] = static_cast<unsigned char>(i * 37 + 11);
    return blob;
}

}  // namespace

TEST(ShaderContainer, EmbeddedContainersPassTheRuntimeChecks)
{
    for (const EmbeddedProgram& program : Programs) {
        SCOPED_TRACE(program.Name);
        // The declared array size is the container's own recorded size.
        ASSERT_GE(program.Length, 32u);
        // The size check above has to come first, as this reads bytes 24 to 27 of the array.
        EXPECT_EQ(LoadU32(program.Code + 24), program.Length);
        EXPECT_EQ(DxbcCheckContainer(program.Code, program.Length), DxbcOk);
    }
}

// Known answers for the checksum's final-block cases that the compiled programs do
// not exercise: leftover bytes that fill the last block exactly, that leave room for
// the bit count, and that do not (56 and more). Each value was accepted by a second,
// independent reader of the format.
TEST(ShaderContainer, ChecksumOfEveryFinalBlockLength)
{
    struct Case {
        uint32_t PayloadSize;
        uint32_t Checksum[4];
    };
    // The checksum covers the bytes from offset 20 on, and leftover is that length modulo 64.
    // Payload 95 makes a container of 139 bytes, so 119 are covered, and 119 - 64 = 55. Payload
    // 104 covers 128 bytes, which is two whole blocks and leaves 0.
    const Case cases[] = {
        {104, {0xae214862, 0xc5a3c5b2, 0x0690cef4, 0x5590cd80}},  // leftover 0
        {95, {0x1cc396b9, 0x3ff13f4c, 0xac5731cc, 0x0c246cc9}},   // leftover 55
        {96, {0x4222f623, 0x66e46c1d, 0xc75aaad3, 0x63e19b19}},   // leftover 56
        {103, {0xc0910596, 0x6e7c55d6, 0xcd0b870b, 0xfe13cc71}},  // leftover 63
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("payload " + std::to_string(c.PayloadSize));
        std::vector<unsigned char> blob = PatternContainer(c.PayloadSize);
        uint32_t checksum[4];
        DxbcComputeChecksum(blob.data(), blob.size(), checksum);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(checksum[i], c.Checksum[i]) << "word " << i;

        // The container is well formed apart from its zero checksum, so exactly this status is
        // due. Storing the known words must then be enough to turn it into DxbcOk.
        EXPECT_EQ(DxbcCheckContainer(blob.data(), blob.size()), DxbcBadChecksum);
        for (int i = 0; i < 4; ++i)
            StoreU32(&blob[4 + 4 * i], c.Checksum[i]);
        EXPECT_EQ(DxbcCheckContainer(blob.data(), blob.size()), DxbcOk);
    }
}

TEST(ShaderContainer, VersionTokens)
{
    struct Case {
        const EmbeddedProgram& Program;
        uint32_t ProgramType;
        uint32_t ReflectionTarget;
    };
    // The reflection target carries the same version in its low half, 0x0400 for 4.0, and the
    // program type in its high half, 0xFFFE for vertex and 0xFFFF for pixel.
    const Case cases[] = {
        {Programs[0], DxbcVertexProgram, 0xFFFE0400},
        {Programs[1], DxbcPixelProgram, 0xFFFF0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Program.Name);
        DxbcShaderVersion version;
        ASSERT_TRUE(DxbcReadShaderVersion(c.Program.Code, c.Program.Length, &version));
        EXPECT_EQ(version.ProgramType, c.ProgramType);
        EXPECT_EQ(version.Major, 4u);
        EXPECT_EQ(version.Minor, 0u);

        DxbcReflection reflection;
        ASSERT_TRUE(DxbcReadReflection(c.Program.Code, c.Program.Length, &reflection));
        EXPECT_EQ(reflection.TargetVersion, c.ReflectionTarget);
    }
}

TEST(ShaderContainer, VertexProgramSignatures)
{
    std::vector<DxbcSignatureElement> inputs, outputs;
    ExpectSignature(VertexShaderCode, sizeof(VertexShaderCode), "ISGN",
                    {{"POSITION", 0, DxbcSystemValueNone, 0, 0x7}, {"COLOR", 0, DxbcSystemValueNone, 1, 0xf}}, &inputs);
    ExpectSignature(VertexShaderCode, sizeof(VertexShaderCode), "OSGN",
                    {{"SV_POSITION", 0, DxbcSystemValuePosition, 0, 0xf}, {"COLOR", 0, DxbcSystemValueNone, 1, 0xf}},
                    &outputs);
    // Repeated here because a failed ASSERT inside ExpectSignature does not end this test, and the
    // indexing below would then run past an empty vector.
    ASSERT_EQ(inputs.size(), 2u);
    ASSERT_EQ(outputs.size(), 2u);
    // Every input component is read and every output component is written.
    EXPECT_EQ(inputs[0].ReadWriteMask, 0x7);
    EXPECT_EQ(inputs[1].ReadWriteMask, 0xf);
    // For outputs the mask has the opposite sense: it marks components that are not written, so 0
    // means all of them are.
    EXPECT_EQ(outputs[0].ReadWriteMask, 0x0);
    EXPECT_EQ(outputs[1].ReadWriteMask, 0x0);
}

TEST(ShaderContainer, PixelProgramSignatures)
{
    std::vector<DxbcSignatureElement> inputs, outputs;
    ExpectSignature(PixelShaderCode, sizeof(PixelShaderCode), "ISGN",
                    {{"SV_POSITION", 0, DxbcSystemValuePosition, 0, 0xf}, {"COLOR", 0, DxbcSystemValueNone, 1, 0xf}},
                    &inputs);
    // SV_TARGET is expected with no system value although its name has the SV_ prefix; in this
    // signature only the name marks it as a render target.
    ExpectSignature(PixelShaderCode, sizeof(PixelShaderCode), "OSGN", {{"SV_TARGET", 0, DxbcSystemValueNone, 0, 0xf}},
                    &outputs);
    ASSERT_EQ(inputs.size(), 2u);
    ASSERT_EQ(outputs.size(), 1u);
    // Only the colour's read mask is pinned down; the test leaves open whether the program reads
    // its position input.
    EXPECT_EQ(inputs[1].ReadWriteMask, 0xf);
    EXPECT_EQ(outputs[0].ReadWriteMask, 0x0);
}

// The rasteriser stage hands values over by register, so a change to one program's interface needs
// the same change in the other. ReadWriteMask is left out because it means "read" on one side and
// "not written" on the other.
TEST(ShaderContainer, PixelInputsMatchVertexOutputsRegisterForRegister)
{
    std::vector<DxbcSignatureElement> vertexOutputs, pixelInputs;
    ASSERT_TRUE(DxbcReadSignature(VertexShaderCode, sizeof(VertexShaderCode), "OSGN", &vertexOutputs));
    ASSERT_TRUE(DxbcReadSignature(PixelShaderCode, sizeof(PixelShaderCode), "ISGN", &pixelInputs));
    // Equal counts are required, so a vertex output that the pixel program does not declare fails
    // as well.
    ASSERT_EQ(pixelInputs.size(), vertexOutputs.size());
    for (size_t i = 0; i < pixelInputs.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(pixelInputs[i].SemanticName, vertexOutputs[i].SemanticName);
        EXPECT_EQ(pixelInputs[i].SemanticIndex, vertexOutputs[i].SemanticIndex);
        EXPECT_EQ(pixelInputs[i].SystemValue, vertexOutputs[i].SystemValue);
        EXPECT_EQ(pixelInputs[i].ComponentType, vertexOutputs[i].ComponentType);
        EXPECT_EQ(pixelInputs[i].Register, vertexOutputs[i].Register);
        EXPECT_EQ(pixelInputs[i].Mask, vertexOutputs[i].Mask);
    }
}

TEST(ShaderContainer, ConstantBufferReflection)
{
    DxbcReflection reflection;
    ASSERT_TRUE(DxbcReadReflection(VertexShaderCode, sizeof(VertexShaderCode), &reflection));
    ASSERT_EQ(reflection.ConstantBuffers.size(), 1u);
    const DxbcConstantBuffer& buffer = reflection.ConstantBuffers[0];
    EXPECT_EQ(buffer.Name, "VS_CONSTANT_BUFFER");
    // Four constant registers of 16 bytes each, which the single 4x4 float matrix fills
    // completely.
    EXPECT_EQ(buffer.Size, 64u);
    ASSERT_EQ(buffer.Variables.size(), 1u);
    const DxbcVariable& matrix = buffer.Variables[0];
    EXPECT_EQ(matrix.Name, "matWorldViewProj");
    EXPECT_EQ(matrix.Offset, 0u);
    EXPECT_EQ(matrix.Size, 64u);
    // Flags is a bit set, so only the one bit is tested and others may be set beside it.
    EXPECT_NE(matrix.Flags & DxbcVariableUsed, 0u);
    // float4x4 packed column_major: constant register c holds column c.
    EXPECT_EQ(matrix.Class, DxbcClassMatrixColumns);
    EXPECT_EQ(matrix.Type, DxbcTypeFloat);
    EXPECT_EQ(matrix.Rows, 4);
    EXPECT_EQ(matrix.Columns, 4);

    // The binding, not the buffer description, says which slot the buffer is bound to: slot 0, and
    // one slot only. The two entries are tied together by the shared name.
    ASSERT_EQ(reflection.Bindings.size(), 1u);
    EXPECT_EQ(reflection.Bindings[0].Name, "VS_CONSTANT_BUFFER");
    EXPECT_EQ(reflection.Bindings[0].Type, DxbcBindingConstantBuffer);
    EXPECT_EQ(reflection.Bindings[0].BindPoint, 0u);
    EXPECT_EQ(reflection.Bindings[0].BindCount, 1u);

    DxbcReflection pixelReflection;
    ASSERT_TRUE(DxbcReadReflection(PixelShaderCode, sizeof(PixelShaderCode), &pixelReflection));
    EXPECT_TRUE(pixelReflection.ConstantBuffers.empty());
    EXPECT_TRUE(pixelReflection.Bindings.empty());
}

// Flips the lowest bit of one byte at a time and flips it back before moving on. Any status but
// DxbcOk is accepted, because damage to a header field may be reported as something other than a
// bad checksum. The last check shows that every flip was undone.
TEST(ShaderContainer, EverySingleByteCorruptionIsRejected)
{
    for (const EmbeddedProgram& program : Programs) {
        std::vector<unsigned char> blob(program.Code, program.Code + program.Length);
        for (size_t offset = 0; offset < blob.size(); ++offset) {
            blob[offset] ^= 0x01;
            EXPECT_NE(DxbcCheckContainer(blob.data(), blob.size()), DxbcOk)
                << program.Name << ": flipped bit 0 of byte " << offset;
            blob[offset] ^= 0x01;
        }
        EXPECT_EQ(DxbcCheckContainer(blob.data(), blob.size()), DxbcOk) << program.Name;
    }
}

TEST(ShaderContainer, DamagedHeadersAreRejectedForTheirReason)
{
    struct Case {
        const char* Damage;
        size_t Offset;  // word to overwrite, or SIZE_MAX for none
        uint32_t Value;
        size_t Length;  // bytes handed to the check, 0 for all
        DxbcStatus Expected;
    };
    // Offset 0 cannot serve as the "no write" mark, since the magic case overwrites the word
    // there.
    const size_t NoWrite = SIZE_MAX;
    const size_t full = sizeof(PixelShaderCode);
    // The stored checksum is not updated after a write, so these expectations also fix an order:
    // header and chunk table faults must be reported ahead of the checksum mismatch they cause. In
    // the chunk count case, 0x40000000 entries of 4 bytes come to 2^32, which wraps to 0 in 32-bit
    // arithmetic and would then seem to fit.
    const Case cases[] = {
        {"shorter than the header", NoWrite, 0, 31, DxbcTooShort},
        {"truncated by one byte", NoWrite, 0, full - 1, DxbcBadSize},
        {"magic", 0, 0x43425844 ^ 0x20, 0, DxbcBadMagic},
        {"container version 2", 20, 2, 0, DxbcBadVersion},
        {"recorded size one too large", 24, uint32_t(full + 1), 0, DxbcBadSize},
        {"more chunks than the table holds", 28, 0x40000000, 0, DxbcBadChunkTable},
        {"first chunk past the end", 32, uint32_t(full), 0, DxbcBadChunkTable},
        // Its size word would be the container version, 1: only the offset is wrong.
        {"first chunk inside the header", 32, 16, 0, DxbcBadChunkTable},
        {"checksum word", 4, 0, 0, DxbcBadChecksum},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> blob(PixelShaderCode, PixelShaderCode + full);
        if (c.Offset != NoWrite)
            StoreU32(&blob[c.Offset], c.Value);
        size_t length = c.Length ? c.Length : blob.size();
        EXPECT_EQ(DxbcCheckContainer(blob.data(), length), c.Expected) << c.Damage;
    }

    // A chunk whose recorded size runs past the end is caught by every reader.
    std::vector<unsigned char> blob(PixelShaderCode, PixelShaderCode + full);
    // The count at offset 28 picks the last entry of the offset table that starts at 32.
    uint32_t lastChunk = LoadU32(&blob[32 + 4 * (LoadU32(&blob[28]) - 1)]);
    // From the chunk's start, 8 bytes go to its name and size, so full - lastChunk - 8 is the
    // largest payload that fits; one more crosses the end by a single byte.
    StoreU32(&blob[lastChunk + 4], uint32_t(full - lastChunk - 8 + 1));
    EXPECT_EQ(DxbcCheckStructure(blob.data(), blob.size()), DxbcBadChunkTable);
    DxbcShaderVersion version;
    std::vector<DxbcSignatureElement> elements;
    EXPECT_FALSE(DxbcReadShaderVersion(blob.data(), blob.size(), &version));
    EXPECT_FALSE(DxbcReadSignature(blob.data(), blob.size(), "ISGN", &elements));
}

TEST(ShaderContainer, InputLayoutCheck)
{
    struct Case {
        const char* Description;
        std::vector<DxbcInputElement> Elements;
        DxbcLayoutStatus Expected;
    };
    // Together the cases set these rules: elements match by name, ignoring case, and by index;
    // order and extra elements do not matter; a normalised format can feed a float input but an
    // integer one cannot; and a format may have more components than the program reads, not fewer.
    const Case cases[] = {
        {"the programs' own layout",
         {{"POSITION", 0, FormatR32G32B32Float}, {"COLOR", 0, FormatR32G32B32A32Float}},
         DxbcLayoutOk},
        {"elements in the other order, semantics in lower case",
         {{"color", 0, FormatR32G32B32A32Float}, {"position", 0, FormatR32G32B32Float}},
         DxbcLayoutOk},
        {"wider position, normalised colour, an extra element",
         {{"POSITION", 0, FormatR32G32B32A32Float},
          {"COLOR", 0, FormatR8G8B8A8Unorm},
          {"TEXCOORD", 0, FormatR32G32Float}},
         DxbcLayoutOk},
        {"wrong semantic name",
         {{"POSITIONS", 0, FormatR32G32B32Float}, {"COLOR", 0, FormatR32G32B32A32Float}},
         DxbcLayoutMissingElement},
        {"wrong semantic index",
         {{"POSITION", 0, FormatR32G32B32Float}, {"COLOR", 1, FormatR32G32B32A32Float}},
         DxbcLayoutMissingElement},
        {"colour missing", {{"POSITION", 0, FormatR32G32B32Float}}, DxbcLayoutMissingElement},
        {"unknown format",
         {{"POSITION", 0, FormatUnknown}, {"COLOR", 0, FormatR32G32B32A32Float}},
         DxbcLayoutUnknownFormat},
        {"typeless colour",
         {{"POSITION", 0, FormatR32G32B32Float}, {"COLOR", 0, FormatR32G32B32A32Typeless}},
         DxbcLayoutUnknownFormat},
        {"the same semantic twice",
         {{"POSITION", 0, FormatR32G32B32Float},
          {"COLOR", 0, FormatR32G32B32A32Float},
          {"Position", 0, FormatR32G32B32Float}},
         DxbcLayoutDuplicateElement},
        {"position as integers",
         {{"POSITION", 0, FormatR32G32B32Uint}, {"COLOR", 0, FormatR32G32B32A32Float}},
         DxbcLayoutFormatMismatch},
        {"colour as integers",
         {{"POSITION", 0, FormatR32G32B32Float}, {"COLOR", 0, FormatR8G8B8A8Uint}},
         DxbcLayoutFormatMismatch},
        {"position with two components",
         {{"POSITION", 0, FormatR32G32Float}, {"COLOR", 0, FormatR32G32B32A32Float}},
         DxbcLayoutFormatMismatch},
        {"colour with three components",
         {{"POSITION", 0, FormatR32G32B32Float}, {"COLOR", 0, FormatR32G32B32Float}},
         DxbcLayoutFormatMismatch},
        {"a missing element is reported before a mismatched one",
         {{"POSITION", 0, FormatR32G32B32Uint}},
         DxbcLayoutMissingElement},
    };
    for (const Case& c : cases) {
        unsigned count = static_cast<unsigned>(c.Elements.size());
        EXPECT_EQ(DxbcCheckInputLayout(VertexShaderCode, sizeof(VertexShaderCode), c.Elements.data(), count),
                  c.Expected)
            << c.Description;
        // The yes-or-no form must agree with the detailed status in every case, true for
        // DxbcLayoutOk alone.
        EXPECT_EQ(DxbcInputLayoutMatches(VertexShaderCode, sizeof(VertexShaderCode), c.Elements.data(), count),
                  c.Expected == DxbcLayoutOk)
            << c.Description;
    }
}

// A vertex program that reads only the y of a TEXCOORD and takes SV_VertexID: the
// element needs two components, and the system value needs no element.
TEST(ShaderContainer, InputLayoutCheckCountsComponentsUpToTheLastOneRead)
{
    // Header, one "ISGN" chunk: count, table offset, two 24-byte elements, names.
    std::vector<unsigned char> blob(36 + 8 + 8 + 2 * 24 + 24, 0);
    std::memcpy(blob.data(), "DXBC", 4);
    StoreU32(&blob[20], 1);
    StoreU32(&blob[24], static_cast<uint32_t>(blob.size()));
    StoreU32(&blob[28], 1);
    StoreU32(&blob[32], 36);
    std::memcpy(&blob[36], "ISGN", 4);
    StoreU32(&blob[40], static_cast<uint32_t>(blob.size() - 44));
    // Points into blob, as do texcoord and vertexId below, so the vector must not be resized from
    // here on.
    unsigned char* chunk = &blob[44];
    StoreU32(chunk, 2);
    StoreU32(chunk + 4, 8);
    // Name offsets count from the start of the chunk's payload: 8 + 48 = 56 for the first, and 56
    // + 12 = 68 for the second. "TEXCOORD" takes 9 of its 12 bytes with its terminator;
    // "SV_VertexID" takes exactly 12 and ends at 80, the payload size.
    const uint32_t texcoordName = 8 + 2 * 24, vertexIdName = texcoordName + 12;
    unsigned char* texcoord = chunk + 8;
    // The semantic index at +4 and the system value at +8 keep their zero fill, so this is
    // TEXCOORD0, an ordinary input that a layout has to supply.
    StoreU32(texcoord, texcoordName);
    StoreU32(texcoord + 12, DxbcComponentFloat32);
    StoreU32(texcoord + 16, 0);
    texcoord[20] = 0x3;  // x and y present
    texcoord[21] = 0x2;  // y read
    unsigned char* vertexId = chunk + 8 + 24;
    StoreU32(vertexId, vertexIdName);
    StoreU32(vertexId + 8, 6);  // SV_VertexID
    StoreU32(vertexId + 12, DxbcComponentUint32);
    StoreU32(vertexId + 16, 1);
    vertexId[20] = 0x1;
    vertexId[21] = 0x1;
    std::memcpy(chunk + texcoordName, "TEXCOORD", 9);
    std::memcpy(chunk + vertexIdName, "SV_VertexID", 12);
    uint32_t checksum[4];
    // Comes after the last write to the contents, since any later change would make the stored
    // checksum wrong.
    DxbcComputeChecksum(blob.data(), blob.size(), checksum);
    for (int i = 0; i < 4; ++i)
        StoreU32(&blob[4 + 4 * i], checksum[i]);
    ASSERT_EQ(DxbcCheckContainer(blob.data(), blob.size()), DxbcOk);

    const unsigned FormatR32Float = 41;
    // The read mask 0x2 has a single bit set, but y is the second component, so the format must
    // supply two. Counting set bits would give one and wrongly accept the format with x alone.
    // Neither layout lists SV_VertexID, so the first one passing shows that it needs no element.
    const DxbcInputElement twoComponents[] = {{"TEXCOORD", 0, FormatR32G32Float}};
    const DxbcInputElement oneComponent[] = {{"TEXCOORD", 0, FormatR32Float}};
    EXPECT_EQ(DxbcCheckInputLayout(blob.data(), blob.size(), twoComponents, 1), DxbcLayoutOk);
    EXPECT_EQ(DxbcCheckInputLayout(blob.data(), blob.size(), oneComponent, 1), DxbcLayoutFormatMismatch);
}

TEST(ShaderContainer, InputLayoutCheckRejectsADamagedContainer)
{
    const DxbcInputElement elements[] = {{"POSITION", 0, FormatR32G32B32Float}, {"COLOR", 0, FormatR32G32B32A32Float}};
    std::vector<unsigned char> blob(VertexShaderCode, VertexShaderCode + sizeof(VertexShaderCode));
    // Shows that the layout and the copied container are accepted first, so the later rejection
    // can come only from the flipped bit.
    ASSERT_EQ(DxbcCheckInputLayout(blob.data(), blob.size(), elements, 2), DxbcLayoutOk);
    // A byte of the program, far from the signature: only the checksum can notice.
    blob[blob.size() - 8] ^= 0x80;
    EXPECT_EQ(DxbcCheckInputLayout(blob.data(), blob.size(), elements, 2), DxbcLayoutBadContainer);
}
