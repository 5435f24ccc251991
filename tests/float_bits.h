// The bits of floats, for tests that compare results bit for bit and report them in hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

inline uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Eight hex digits, so that two floats that print alike still show their difference.
inline std::string Hex(uint32_t bits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", (unsigned)bits);
    return text;
}

// The float stored at byte `offset` of a buffer, which need not be aligned for a float.
inline float FloatAt(const unsigned char* bytes, size_t offset)
{
    float value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}
