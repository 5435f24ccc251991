// Counts every heap allocation the process makes, for the benchmarks' "no allocation on
// the paint path" figure.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Allocations (malloc, calloc, realloc, the aligned forms, and operator new, which goes
// through malloc) since the start of the process.
unsigned long long AllocationCount(void);

#ifdef __cplusplus
}
#endif
