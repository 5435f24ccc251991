// Reader of the compiled-shader container (DXBC): the checks the Direct3D runtime
// makes on a shader blob, and the parts of it the stand-in platform and the tests
// look into. Plain C++, independent of the platform headers; every read is bounds
// checked, so a damaged or truncated blob is rejected, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum DxbcStatus {
    DxbcOk,
    DxbcTooShort,       // shorter than the 32-byte header
    DxbcBadMagic,       // does not start with "DXBC"
    DxbcBadVersion,     // container version is not 1
    DxbcBadSize,        // the recorded total size is not the blob's length
    DxbcBadChunkTable,  // a chunk offset or chunk size points outside the blob
    DxbcBadChecksum,    // the recorded checksum is not the one of the contents
};

// Structure and checksum, in the order the runtime checks them.
DxbcStatus DxbcCheckContainer(const void* code, size_t length);
// Structure only: header, chunk table and chunk bounds.
DxbcStatus DxbcCheckStructure(const void* code, size_t length);

// The container's checksum: a variant of MD5 over the bytes from offset 20 to the
// end, stored as four little-endian words at offset 4.
void DxbcComputeChecksum(const void* code, size_t length, uint32_t checksum[4]);

struct DxbcChunk {
    const unsigned char* Data;  // the chunk's contents, after its 8-byte header
    size_t Size;
};
// The first chunk with this four-character code ("ISGN", "SHDR", ...).
bool DxbcFindChunk(const void* code, size_t length, const char* fourCC, DxbcChunk* chunk);

// Values of DxbcSignatureElement::SystemValue (the platform's D3D_NAME).
const uint32_t DxbcSystemValueNone = 0;
const uint32_t DxbcSystemValuePosition = 1;
const uint32_t DxbcSystemValueTarget = 64;
// Values of DxbcSignatureElement::ComponentType.
const uint32_t DxbcComponentUint32 = 1;
const uint32_t DxbcComponentSint32 = 2;
const uint32_t DxbcComponentFloat32 = 3;

struct DxbcSignatureElement {
    std::string SemanticName;
    uint32_t SemanticIndex;
    uint32_t SystemValue;
    uint32_t ComponentType;
    uint32_t Register;
    uint8_t Mask;           // components present, bit 0 = x to bit 3 = w
    uint8_t ReadWriteMask;  // input: components read; output: components never written
};
// Reads an "ISGN" or "OSGN" signature chunk.
bool DxbcReadSignature(const void* code, size_t length, const char* fourCC,
                       std::vector<DxbcSignatureElement>* elements);

// Values of DxbcShaderVersion::ProgramType.
const uint32_t DxbcPixelProgram = 0;
const uint32_t DxbcVertexProgram = 1;

struct DxbcShaderVersion {
    uint32_t ProgramType;
    uint32_t Major;
    uint32_t Minor;
};
// The version token at the start of the "SHDR" (or "SHEX") program chunk; also
// checks that the program's recorded length fits its chunk.
bool DxbcReadShaderVersion(const void* code, size_t length, DxbcShaderVersion* version);

// Values of DxbcVariable::Class (the platform's D3D_SHADER_VARIABLE_CLASS).
const uint16_t DxbcClassMatrixRows = 2;
const uint16_t DxbcClassMatrixColumns = 3;
// Value of DxbcVariable::Type for float (D3D_SHADER_VARIABLE_TYPE).
const uint16_t DxbcTypeFloat = 3;
// Bit of DxbcVariable::Flags set when the program reads the variable.
const uint32_t DxbcVariableUsed = 2;
// Value of DxbcResourceBinding::Type for a constant buffer.
const uint32_t DxbcBindingConstantBuffer = 0;

struct DxbcVariable {
    std::string Name;
    uint32_t Offset;
    uint32_t Size;
    uint32_t Flags;
    uint16_t Class;
    uint16_t Type;
    uint16_t Rows;
    uint16_t Columns;
};

struct DxbcConstantBuffer {
    std::string Name;
    uint32_t Size;
    std::vector<DxbcVariable> Variables;
};

struct DxbcResourceBinding {
    std::string Name;
    uint32_t Type;
    uint32_t BindPoint;
    uint32_t BindCount;
};

struct DxbcReflection {
    uint32_t TargetVersion;  // 0xFFFE0400 for vs_4_0, 0xFFFF0400 for ps_4_0
    std::string Creator;
    std::vector<DxbcConstantBuffer> ConstantBuffers;
    std::vector<DxbcResourceBinding> Bindings;
};
// Reads the "RDEF" reflection chunk.
bool DxbcReadReflection(const void* code, size_t length, DxbcReflection* reflection);

// One input-layout element as the input-layout check needs it; Format is the
// numeric DXGI_FORMAT.
struct DxbcInputElement {
    const char* SemanticName;
    unsigned SemanticIndex;
    unsigned Format;
};

enum DxbcLayoutStatus {
    DxbcLayoutOk,
    DxbcLayoutBadContainer,      // fails DxbcCheckContainer, or has no input signature
    DxbcLayoutUnknownFormat,     // an element's format is no vertex format (or its name is null)
    DxbcLayoutMissingElement,    // a signature input has no element of its semantic and index
    DxbcLayoutDuplicateElement,  // two elements with the same semantic and index
    DxbcLayoutFormatMismatch,    // wrong component type, or fewer components than read
};

// How an input layout fits the vertex program's input signature, reporting the
// first of these in the order listed. Semantics compare without case; inputs that
// are system values (SV_VertexID, ...) need no element; a format fits an input of
// its component type (float for FLOAT, UNORM and SNORM formats) with at least as
// many components as the program reads.
// NOTE: Wine 8.0's CreateInputLayout returns E_FAIL for a bad container and
// E_INVALIDARG for an unknown format or a missing element, but accepts duplicate
// elements and mismatched formats (the Windows runtime, too, only warns about a
// mismatched format).
DxbcLayoutStatus DxbcCheckInputLayout(const void* code, size_t length, const DxbcInputElement* elements,
                                      unsigned count);

// The strict form: the layout fits in every respect above.
bool DxbcInputLayoutMatches(const void* code, size_t length, const DxbcInputElement* elements, unsigned count);
