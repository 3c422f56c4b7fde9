// The grey levels' formula 32 pixels at a time, for machines with AVX2: the
// same 16-bit arithmetic as the SSE2 way, in lanes twice as wide, and the
// only way that takes per-point corrections. Found at run time, so that the
// library still loads and renders on a machine without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "alphaview/grey_levels.h"

// True when this machine and its system run AVX2 code.
bool has_avx2();

// dst[i] = the grey pixel of level(alpha of src[i]) for the first n - n % 32
// pixels; returns how many it wrote. Only called where has_avx2().
std::size_t write_levels_avx2(uint32_t* dst, const uint32_t* src, std::size_t n, const LevelFormula& formula);
