// What each benchmark program supplies to the shared main (benchmark_main.cpp).
//
// Benchmarks come in pairs named "<work>/ours" and "<work>/glm": the same work done with
// our code and with glm. After the usual table the main prints ours / glm for every pair.
#pragma once

#include <benchmark/benchmark.h>

// Run before any benchmark: true when the glm side of every pair computes the same
// matrices as ours (to rounding), so that the two sides measure the same work.
bool GlmDoesTheSameWork();

// Adds "allocations" (per iteration) to a benchmark's counters: the allocations made
// between before (taken just ahead of the timed loop) and now.
void ReportAllocations(benchmark::State& state, unsigned long long before);
