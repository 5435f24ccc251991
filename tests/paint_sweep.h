// Sweeps of a scene over many paints through the real paint path: the stand-in delivers
// each timer tick and paint as the message loop does, with its journal off (a journal of a
// Quorlen paint's 250 calls would take most of a sweep's time), and every draw's constant
// buffer, as the draw reads it, is watched. A sweep reports how many paints differ from
// the reference, and the first and the last of them, so that a fault of some moments or
// distances shows where it lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "float_bits.h"
#include "skeleton/matrix.h"
#include "standin/test_control.h"

// The 64-byte matrices the draws of the paints since Clear read, in draw order.
class DrawnMatrices {
public:
    DrawnMatrices()
    {
        Standin::SetRecording(false);
        Standin::SetDrawWatcher([this](const std::vector<unsigned char>& constants) {
            Sizes.push_back(constants.size());
            Bytes.insert(Bytes.end(), constants.begin(), constants.end());
        });
    }
    ~DrawnMatrices()
    {
        Standin::SetDrawWatcher(nullptr);
        Standin::SetRecording(true);
    }
    DrawnMatrices(const DrawnMatrices&) = delete;
    DrawnMatrices& operator=(const DrawnMatrices&) = delete;

    void Clear()
    {
        Sizes.clear();
        Bytes.clear();
    }
    size_t Count() const { return Sizes.size(); }
    // "" when draw `index` read exactly the 16 floats of `expected` (the matrix as the
    // shader gets it), else where and how it differs.
    std::string Difference(size_t index, const Matrix4x4& expected) const
    {
        if (Sizes[index] != sizeof expected.m) {
            return "draw " + std::to_string(index) + " read " + std::to_string(Sizes[index]) + " bytes";
        }
        const unsigned char* drawn = Bytes.data() + index * sizeof expected.m;
        unsigned char wantedBytes[sizeof expected.m];
        std::memcpy(wantedBytes, expected.m, sizeof wantedBytes);
        if (std::memcmp(drawn, wantedBytes, sizeof wantedBytes) == 0) {
            return "";
        }
        for (size_t i = 0; i < 16; ++i) {
            float seen = FloatAt(drawn, 4 * i);
            float wanted = expected.m[i / 4][i % 4];
            if (Bits(seen) != Bits(wanted)) {
                char text[160];
                std::snprintf(text, sizeof text, "draw %zu, row %zu, column %zu: %.9g [%s], expected %.9g [%s]", index,
                              i / 4, i % 4, seen, Hex(Bits(seen)).c_str(), wanted, Hex(Bits(wanted)).c_str());
                return text;
            }
        }
        return "";
    }

private:
    std::vector<size_t> Sizes;
    std::vector<unsigned char> Bytes;  // every draw's bytes, one after the other (each 64 when right)
};

// The paints of a sweep that differ from the reference.
class SweepFailures {
public:
    void Add(const std::string& paint, const std::string& difference)
    {
        if (Failed == 0) {
            First = paint + ": " + difference;
        }
        Last = paint + ": " + difference;
        ++Failed;
    }
    ::testing::AssertionResult Of(long paints) const
    {
        if (Failed == 0) {
            return ::testing::AssertionSuccess() << paints << " paints as the reference";
        }
        return ::testing::AssertionFailure() << Failed << " of " << paints << " paints differ from the reference;\n"
                                             << "first " << First << "\nlast  " << Last;
    }

private:
    long Failed = 0;
    std::string First, Last;
};

// A number as a report shows it: as short as it is exact (2.5, 31, 6.015625).
inline std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The ticks of an hour of the 15 ms frame timer.
const long TicksInAnHour = 3600L * 1000 / 15;

// Every tick of the first hour, unless the build sweeps fewer (SWEPT_TICKS: the sanitized
// build, many times slower, sweeps the start of the hour, where its checks of memory and
// of undefined behaviour see the same paths as at any other time).
#ifdef SWEPT_TICKS
const long SweptTicks = SWEPT_TICKS;
#else
const long SweptTicks = TicksInAnHour;
#endif
