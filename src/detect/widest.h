// The loops over a whole frame or level, compiled for the machine's widest vectors: the frame's
// bytes lie three to a pixel, and only with the wider instruction sets does the compiler take
// them apart in vectors. A function so marked is made once for each set and once plain, and the
// first call picks the one the processor runs; every other machine or compiler gets the plain one
// (as does a build with ZELVARO_PLAIN_VECTORS defined, to measure or test it).
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(ZELVARO_PLAIN_VECTORS)
#define ZELVARO_WIDEST [[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]]
#else
#define ZELVARO_WIDEST
#endif
