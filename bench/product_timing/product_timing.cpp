// MatrixMultiply and MatrixTranspose timed beside glm's configurations and the limit
// (plain hand-written SSE2 kernels with the same pairing, side_limit.cpp), in two
// regimes: a dependent chain (latency) and 1,024 independent operations (throughput).
// The same program is built natively and as the shipped i686 build run under Wine,
// where Google Benchmark is not available.
//
//   product_timing [--repetitions N] [--sample-ms MS]     (defaults 31 and 10)
//
// Each repetition runs every side once in every regime, the sides in a new random order,
// so that each ratio compares runs made moments apart; a side's sample is the fastest of
// five runs of about 2 ms. Reported: the median time per operation of each side, and
// ours / limit and ours / glm's best (the fastest limit kernel and the fastest glm
// configuration of that repetition) as min, median and max over the repetitions. The
// lines starting with "cell" are the summary that bench/product_timing.sh puts together.
// Exits non-zero only when a side computes other matrices than ours.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/product_timing/regimes.h"
#include "tests/command_line.h"

TimedSide OurSide();
TimedSide LimitShufpsSide();
TimedSide LimitPshufdSide();
TimedSide GlmPlainSide();
TimedSide GlmIntrinsicsSide();
TimedSide GlmAlignedSide();

TimedOperands Operands;

namespace {

#if defined(_WIN32)
const char* const BuildName = "i686";
#else
const char* const BuildName = "x86-64";
#endif

const double LimitTarget = 1.10;
const double GlmTarget = 0.90;
const int RunsPerSample = 5;
// Where the groups of sides begin: ours is side 0.
const int FirstLimit = 1;
const int FirstGlm = 3;

// The fastest side of [first, last) in repetition r.
double Fastest(const std::vector<std::vector<double>>& times, int first, int last, int r)
{
    double fastest = times[first][r];
    for (int s = first + 1; s < last; ++s) {
        fastest = std::min(fastest, times[s][r]);
    }
    return fastest;
}

struct Regime {
    const char* Name;
    void (*TimedSide::*Run)(long rounds);
    int OperationsPerRound;
};
const Regime AllRegimes[] = {
    {"multiply latency", &TimedSide::MultiplyChain, ChainLength},
    {"multiply throughput", &TimedSide::MultiplyIndependent, IndependentCount},
    {"transpose latency", &TimedSide::TransposeChain, ChainLength},
    {"transpose throughput", &TimedSide::TransposeIndependent, IndependentCount},
};
const int RegimeCount = sizeof AllRegimes / sizeof AllRegimes[0];

void SetOperands()
{
    Operands.ChainStart = MatrixMultiply(MatrixRotationY(0.3f), MatrixRotationX(0.2f));
    // A rotation, so that a chain of products neither grows nor shrinks.
    Operands.ChainStep = MatrixMultiply(MatrixRotationY(0.01f), MatrixRotationX(0.02f));
    Matrix4x4 view = MatrixMultiply(Operands.ChainStart, MatrixTranslation(0.0f, 0.0f, 50.0f));
    Operands.Right = MatrixMultiply(view, MatrixPerspectiveFovLH(45.0f, 800.0f / 600.0f, 1.0f, 200.0f));
    for (int i = 0; i < IndependentCount; ++i) {
        int column = i % 8, row = i / 8 % 8, layer = i / 64;
        Operands.Left[i] = MatrixMultiply(MatrixRotationX(0.001f * i),
                                          MatrixTranslation(column * 3.0f - 12.0f, row * 3.0f - 12.0f, layer * 3.0f));
    }
}

bool SameBits(const Matrix4x4& a, const Matrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison): bits, not values
}

// The same matrix to rounding: every entry within 1e-5 of the largest entry's size.
bool NearlyEqual(const Matrix4x4& a, const Matrix4x4& b)
{
    float largest = 0;
    for (int i = 0; i < 16; ++i) {
        largest = std::fmax(largest, std::fabs(a.m[i / 4][i % 4]));
    }
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) <= 1e-5f * largest)) {
            return false;
        }
    }
    return true;
}

// Whether a side computes our products (bit for bit where it keeps our pairing) and our
// transposes (always bit for bit: lane moves only).
bool DoesOurWork(const TimedSide& side, bool samePairing)
{
    const Matrix4x4 samples[] = {Operands.ChainStart, Operands.ChainStep, Operands.Right, Operands.Left[77],
                                 Operands.Left[1000]};
    for (const Matrix4x4& a : samples) {
        for (const Matrix4x4& b : samples) {
            Matrix4x4 ours = MatrixMultiply(a, b);
            Matrix4x4 theirs = side.Multiply(a, b);
            if (samePairing ? !SameBits(ours, theirs) : !NearlyEqual(ours, theirs)) {
                std::fprintf(stderr, "%s: its product is not ours\n", side.Name);
                return false;
            }
        }
        if (!SameBits(MatrixTranspose(a), side.Transpose(a))) {
            std::fprintf(stderr, "%s: its transpose is not ours\n", side.Name);
            return false;
        }
    }
    return true;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Rounds of a regime that take at least sampleSeconds on this side.
long CalibratedRounds(const TimedSide& side, const Regime& regime, double sampleSeconds)
{
    long rounds = 1;
    for (;;) {
        auto start = std::chrono::steady_clock::now();
        (side.*regime.Run)(rounds);
        double elapsed = Seconds(start);
        if (elapsed >= sampleSeconds / 4) {
            return std::max(1L, (long)(rounds * sampleSeconds / RunsPerSample / elapsed));
        }
        rounds *= 2;
    }
}

// The fastest of a few runs: on a shared machine a run that lost the processor for a
// while is slower, never faster.
double NanosecondsPerOperation(const TimedSide& side, const Regime& regime, long rounds)
{
    double fastest = 0;
    for (int run = 0; run < RunsPerSample; ++run) {
        auto start = std::chrono::steady_clock::now();
        (side.*regime.Run)(rounds);
        double elapsed = Seconds(start);
        fastest = run == 0 ? elapsed : std::min(fastest, elapsed);
    }
    return fastest * 1e9 / ((double)rounds * regime.OperationsPerRound);
}

struct Spread {
    double Min, Median, Max;
};
Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    int repetitions = 31;
    double sampleMilliseconds = 10;
    const char* const Description = "MatrixMultiply and MatrixTranspose timed beside glm and the limit.";
    // The table of options, one a line; each stores its value when given (tests/command_line.h).
    CommandLine options("product_timing", Description);
    options.Number("--repetitions", &repetitions, 1, 100000, "the rounds of every side in every regime (default 31)");
    // A sample shorter than a microsecond is mostly the clock's own reading.
    options.Number("--sample-ms", &sampleMilliseconds, 0.001, 60000.0, "the time one sample lasts (default 10)");
    int status = options.Read(argc, argv);
    if (status >= 0)
        return status;
    double sampleSeconds = sampleMilliseconds / 1000;

    SetOperands();
    // Ours first, then the limit's kernels, then glm's configurations; of each group the
    // fastest in a repetition counts.
    std::vector<TimedSide> sides = {OurSide(),      LimitShufpsSide(),   LimitPshufdSide(),
                                    GlmPlainSide(), GlmIntrinsicsSide(), GlmAlignedSide()};
    const int sideCount = (int)sides.size();
    for (int s = 0; s < sideCount; ++s) {
        if (!DoesOurWork(sides[s], s < FirstGlm)) {
            std::fprintf(stderr, "the sides would not measure the same work\n");
            return 1;
        }
    }

    // times[regime][side][repetition], in nanoseconds per operation.
    std::vector<std::vector<std::vector<double>>> times(RegimeCount, std::vector<std::vector<double>>(sideCount));
    std::vector<std::vector<long>> rounds(RegimeCount, std::vector<long>(sideCount));
    for (int g = 0; g < RegimeCount; ++g) {
        for (int s = 0; s < sideCount; ++s) {
            rounds[g][s] = CalibratedRounds(sides[s], AllRegimes[g], sampleSeconds);
        }
    }
    std::mt19937 shuffler(14);  // NOLINT(cert-msc51-cpp): the same order on every run
    std::vector<int> order(sideCount);
    for (int r = 0; r < repetitions; ++r) {
        for (int g = 0; g < RegimeCount; ++g) {
            for (int s = 0; s < sideCount; ++s) {
                order[s] = s;
            }
            std::shuffle(order.begin(), order.end(), shuffler);
            for (int s : order) {
                times[g][s].push_back(NanosecondsPerOperation(sides[s], AllRegimes[g], rounds[g][s]));
            }
        }
    }

    std::printf("%s build, %d interleaved repetitions of about %.0f ms per side and regime\n", BuildName, repetitions,
                sampleSeconds * 1000);
    for (int g = 0; g < RegimeCount; ++g) {
        const Regime& regime = AllRegimes[g];
        std::printf("\n%s, median ns per operation:", regime.Name);
        for (int s = 0; s < sideCount; ++s) {
            std::printf("  %s %.2f", sides[s].Name, SpreadOf(times[g][s]).Median);
        }
        std::printf("\n");
        std::vector<double> limitBest, glmBest, toLimit, toGlmBest;
        for (int r = 0; r < repetitions; ++r) {
            limitBest.push_back(Fastest(times[g], FirstLimit, FirstGlm, r));
            glmBest.push_back(Fastest(times[g], FirstGlm, sideCount, r));
            toLimit.push_back(times[g][0][r] / limitBest.back());
            toGlmBest.push_back(times[g][0][r] / glmBest.back());
        }
        Spread limit = SpreadOf(toLimit), glm = SpreadOf(toGlmBest);
        const char* limitVerdict = limit.Median <= LimitTarget ? "met" : "MISSED";
        const char* glmVerdict = glm.Median <= GlmTarget ? "met" : "MISSED";
        std::printf("  ours / limit    min %.2f  median %.2f  max %.2f   (target median <= %.2f)\n", limit.Min,
                    limit.Median, limit.Max, LimitTarget);
        std::printf("  ours / glm best min %.2f  median %.2f  max %.2f   (target median <= %.2f)\n", glm.Min,
                    glm.Median, glm.Max, GlmTarget);
        std::printf("cell | %-6s | %-20s | %5.2f | %5.2f | %8.2f | %4.2f %4.2f %4.2f | %4.2f %4.2f %4.2f | %-6s | %s\n",
                    BuildName, regime.Name, SpreadOf(times[g][0]).Median, SpreadOf(limitBest).Median,
                    SpreadOf(glmBest).Median, limit.Min, limit.Median, limit.Max, glm.Min, glm.Median, glm.Max,
                    limitVerdict, glmVerdict);
    }
    return 0;
}
