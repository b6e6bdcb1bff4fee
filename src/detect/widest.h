// The loops over a whole frame or level, compiled for the machine's widest vectors: the frame's
// bytes lie three to a pixel, and only with the wider instruction sets does the compiler take
// them apart in vectors. A function so marked is made once for each set and once plain, and the
// first call picks the one the processor runs; every other machine or compiler gets the plain one.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define ZELVARO_WIDEST [[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]]
#else
#define ZELVARO_WIDEST
#endif
