// The regimes every side of product_timing is timed in, written once for all sides so
// that each side runs the very same loops around its own matrix type and operations.
//
// A side supplies Ops: a Matrix type, Multiply(a, b) meaning our MatrixMultiply(a, b)
// (a applied first), Transpose(m), and From/To for our 16 floats row after row.
#pragma once

#include <cstring>

#include "skeleton/matrix.h"

// Products and transposes per round in each regime.
constexpr int ChainLength = 1024;
constexpr int IndependentCount = 1024;

// The work of one side: each function runs `rounds` rounds of its regime.
struct TimedSide {
    const char* Name;
    void (*MultiplyChain)(long rounds);
    void (*MultiplyIndependent)(long rounds);
    void (*TransposeChain)(long rounds);
    void (*TransposeIndependent)(long rounds);
    // One product and one transpose on our matrices, for the check that every side
    // computes what ours does.
    Matrix4x4 (*Multiply)(const Matrix4x4& a, const Matrix4x4& b);
    Matrix4x4 (*Transpose)(const Matrix4x4& m);
};

// The operands every side starts from, set once by the main before anything runs.
struct TimedOperands {
    Matrix4x4 ChainStart;              // the first left operand of a chain
    Matrix4x4 ChainStep;               // the right operand of every product in a chain
    Matrix4x4 Left[IndependentCount];  // the left operands of the independent products
    Matrix4x4 Right;                   // their one right operand, as a paint's frame matrix
};
extern TimedOperands Operands;

// Tells the compiler that the results at where may be read and memory may have changed,
// so that it can neither drop a round's results nor reuse them for the next round. An
// empty statement: no instruction.
inline void KeepResults(const void* where)
{
    asm volatile("" : : "r"(where) : "memory");
}

template <class Ops>
struct Regimes {
    using Matrix = typename Ops::Matrix;

    // Each side's copies of the operands, in its own type, and where its results go.
    static inline Matrix ChainStart, ChainStep, Right, Result;
    static inline Matrix Left[IndependentCount], Out[IndependentCount];

    static void Load()
    {
        ChainStart = Ops::From(Operands.ChainStart);
        ChainStep = Ops::From(Operands.ChainStep);
        Right = Ops::From(Operands.Right);
        for (int i = 0; i < IndependentCount; ++i) {
            Left[i] = Ops::From(Operands.Left[i]);
        }
    }

    // Latency: each product's result is the left operand of the next, as a paint chains
    // rotation, translation and projection. flatten inlines every call into the loop,
    // whichever side's header it comes from, so all sides are timed inlined.
    __attribute__((noinline, flatten)) static void MultiplyChain(long rounds)
    {
        for (long round = 0; round < rounds; ++round) {
            Matrix p = ChainStart;
            for (int i = 0; i < ChainLength; ++i) {
                p = Ops::Multiply(p, ChainStep);
            }
            Result = p;
            KeepResults(&Result);
        }
    }

    // Throughput: independent products of many left operands by one right operand, as a
    // paint of Quorlen places each cube in its frame.
    __attribute__((noinline, flatten)) static void MultiplyIndependent(long rounds)
    {
        for (long round = 0; round < rounds; ++round) {
            for (int i = 0; i < IndependentCount; ++i) {
                Out[i] = Ops::Multiply(Left[i], Right);
            }
            KeepResults(Out);
        }
    }

    // The result of each transpose goes through memory before the next one, so that the
    // compiler cannot cancel two transposes in a row: the latency of a store, a load and
    // the lane moves.
    __attribute__((noinline, flatten)) static void TransposeChain(long rounds)
    {
        for (long round = 0; round < rounds; ++round) {
            Result = ChainStart;
            for (int i = 0; i < ChainLength; ++i) {
                Result = Ops::Transpose(Result);
                KeepResults(&Result);
            }
        }
    }

    __attribute__((noinline, flatten)) static void TransposeIndependent(long rounds)
    {
        for (long round = 0; round < rounds; ++round) {
            for (int i = 0; i < IndependentCount; ++i) {
                Out[i] = Ops::Transpose(Left[i]);
            }
            KeepResults(Out);
        }
    }

    static Matrix4x4 OneMultiply(const Matrix4x4& a, const Matrix4x4& b)
    {
        return Ops::To(Ops::Multiply(Ops::From(a), Ops::From(b)));
    }
    static Matrix4x4 OneTranspose(const Matrix4x4& m) { return Ops::To(Ops::Transpose(Ops::From(m))); }

    static TimedSide Side(const char* name)
    {
        Load();
        return {name,        MultiplyChain, MultiplyIndependent, TransposeChain, TransposeIndependent,
                OneMultiply, OneTranspose};
    }
};

// The 16 floats of one matrix type copied into another of the same layout.
template <class To, class From>
inline To SameBytes(const From& from)
{
    static_assert(sizeof(To) == sizeof(From), "the same 16 floats");
    To to;
    std::memcpy(static_cast<void*>(&to), &from, sizeof to);
    return to;
}
