#include "alphaview/grey_levels.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "alphaview/grey_levels_avx2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

namespace {

// The formula's numbers, each in all eight 16-bit lanes.
struct Lanes {
  __m128i flip, start, bias, top, magic, shift;
};

// Eight levels from eight alpha values in 16-bit lanes; the inversion and
// the corrections are left out of the loop when they do nothing.
template <bool kFlip, bool kCorrected>
inline __m128i levels_of(__m128i alpha, const Lanes& f) {
  if constexpr (kFlip) alpha = _mm_xor_si128(alpha, f.flip);
  const __m128i t = _mm_subs_epu16(alpha, f.start);
  __m128i x = _mm_mullo_epi16(t, _mm_set1_epi16(255));
  if constexpr (kCorrected) x = _mm_subs_epu16(x, f.bias);
  __m128i level = _mm_srl_epi16(_mm_mulhi_epu16(x, f.magic), f.shift);
  // The comparison's all-ones lanes are -1.
  if constexpr (kCorrected) level = _mm_add_epi16(level, _mm_cmpeq_epi16(t, f.top));
  return level;
}

template <bool kFlip, bool kCorrected>
std::size_t write_levels(uint32_t* dst, const uint32_t* src, std::size_t n, const LevelFormula& formula) {
  const Lanes f{_mm_set1_epi16(static_cast<short>(formula.flip)),  _mm_set1_epi16(static_cast<short>(formula.start)),
                _mm_set1_epi16(static_cast<short>(formula.bias)),  _mm_set1_epi16(static_cast<short>(formula.top)),
                _mm_set1_epi16(static_cast<short>(formula.magic)), _mm_cvtsi32_si128(formula.shift)};
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // Alpha is byte 3 of each pixel: the top byte of each 32-bit lane.
    const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 24);
    const __m128i a1 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)), 24);
    const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)), 24);
    const __m128i a3 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12)), 24);
    const __m128i low = levels_of<kFlip, kCorrected>(_mm_packs_epi32(a0, a1), f);
    const __m128i high = levels_of<kFlip, kCorrected>(_mm_packs_epi32(a2, a3), f);
    // Sixteen levels, those above 255 made 255, each then spread over its pixel's four bytes.
    const __m128i levels = _mm_packus_epi16(low, high);
    const __m128i pairs_low = _mm_unpacklo_epi8(levels, levels), pairs_high = _mm_unpackhi_epi8(levels, levels);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi16(pairs_low, pairs_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_unpackhi_epi16(pairs_low, pairs_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpacklo_epi16(pairs_high, pairs_high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), _mm_unpackhi_epi16(pairs_high, pairs_high));
  }
  return i;
}

std::size_t write_sse2(uint32_t* dst, const uint32_t* src, std::size_t n, const LevelFormula& f) {
  const bool corrected = f.bias != 0 || f.top != 0xFFFF;
  if (f.flip != 0)
    return corrected ? write_levels<true, true>(dst, src, n, f) : write_levels<true, false>(dst, src, n, f);
  return corrected ? write_levels<false, true>(dst, src, n, f) : write_levels<false, false>(dst, src, n, f);
}

// Whether every way the formula may be written in gives the lookup's pixel
// for every alpha value, each as byte 3 of a pixel.
bool gives_lookup(const LevelFormula& f, const uint32_t* lookup) {
  uint32_t probe[256], out[256];
  for (uint32_t a = 0; a < 256; ++a) probe[a] = a << 24;
  const auto same = [&] {
    for (uint32_t a = 0; a < 256; ++a)
      if (out[a] != lookup[a]) return false;
    return true;
  };
  if (!f.points && (write_sse2(out, probe, 256, f) != 256 || !same())) return false;
  return !has_avx2() || (write_levels_avx2(out, probe, 256, f) == 256 && same());
}

// The per-point corrections that lower the ramp's exact points where the
// lookup has them one less, keyed by (x >> key_shift) & 15, x lowered there
// by depth; false when that key does not tell those lowered from those not,
// or when a level differs otherwise.
bool set_lowered_points(const uint32_t* lookup, uint32_t span, int key_shift, uint8_t depth, LevelFormula& f) {
  const uint32_t last = std::min<uint32_t>(span, 255u - f.start);
  int lowered[16];
  std::fill(std::begin(lowered), std::end(lowered), -1);
  lowered[0] = 0;
  for (uint32_t t = 0; t <= last; ++t) {
    const uint32_t x = 255 * t, plain = x / span, want = lookup[(t + f.start) ^ f.flip] & 0xFFu;
    if (x % span != 0) {
      if (want != plain) return false;
      continue;
    }
    const uint32_t key = (x >> key_shift) & 15u;
    const int lower = static_cast<int>(plain) - static_cast<int>(want);
    if ((lower != 0 && lower != 1) || (lowered[key] != -1 && lowered[key] != lower)) return false;
    lowered[key] = lower;
  }
  f.points = true;
  f.key_shift = key_shift;
  for (size_t k = 0; k < 16; ++k) f.lowered[k] = lowered[k] == 1 ? depth : 0;
  return true;
}

// The magic and the shift that, with f's corrections, give the lookup, set
// in f; false when none does.
bool find_magic(const uint32_t* lookup, uint32_t span, LevelFormula& f) {
  for (int shift = 0; shift <= 8; ++shift) {
    // floor(x / span) as (x * magic) >> (16 + shift): the magic rounded up, or one more.
    const uint32_t rounded_up = ((1u << (16 + shift)) + span - 1) / span;
    for (uint32_t magic = rounded_up; magic <= rounded_up + 1 && magic <= 0xFFFF; ++magic) {
      f.magic = static_cast<uint16_t>(magic);
      f.shift = shift;
      if (gives_lookup(f, lookup)) return true;
    }
  }
  return false;
}

}  // namespace

std::size_t write_computed_levels(uint32_t* dst, const uint32_t* src, std::size_t n, const LevelFormula& f) {
  const std::size_t done = has_avx2() ? write_levels_avx2(dst, src, n, f) : 0;
  // Only the AVX2 way corrects points: the few pixels after it take the lookup.
  if (f.points) return done;
  return done + write_sse2(dst + done, src + done, n - done, f);
}

bool find_level_formula(const uint32_t* lookup, int32_t start, int32_t end, bool inverted, LevelFormula& formula) {
  // The 16-bit lanes hold 255 t for t up to 255, and the levels of a span of
  // at least 2 stay below the signed packing's limit.
  if (start < 0 || start > 255 || end <= start + 1 || end > 255) return false;
  const auto span = static_cast<uint32_t>(end - start);
  LevelFormula f;
  f.start = static_cast<uint16_t>(start);
  f.flip = inverted ? 255 : 0;
  // Plain, its exact points but 0 lowered, or its end alone lowered.
  const uint16_t corrections[3][2] = {{0, 0xFFFF}, {1, 0xFFFF}, {0, static_cast<uint16_t>(span)}};
  for (const auto& [bias, top] : corrections) {
    f.bias = bias;
    f.top = top;
    if (find_magic(lookup, span, f)) {
      formula = f;
      return true;
    }
  }
  // With AVX2, the exact points the lookup has lowered, each by its key.
  // The magic rounds up, so an exact point may need x lowered by more than
  // one; any depth up to the least remainder of the others, the gcd of 255
  // and the span, leaves them their level. Each key and depth is tried.
  if (!has_avx2()) return false;
  f.bias = 0;
  f.top = 0xFFFF;
  const auto deepest = static_cast<uint8_t>(std::gcd(255u, span));
  // The counter is wider than the depth: with clips 0 and 255 the deepest is 255.
  for (int depth = 1; depth <= deepest; ++depth)
    for (int key_shift = 0; key_shift <= 12; ++key_shift)
      if (set_lowered_points(lookup, span, key_shift, static_cast<uint8_t>(depth), f) && find_magic(lookup, span, f)) {
        formula = f;
        return true;
      }
  return false;
}

#else

std::size_t write_computed_levels(uint32_t*, const uint32_t*, std::size_t, const LevelFormula&) { return 0; }

bool find_level_formula(const uint32_t*, int32_t, int32_t, bool, LevelFormula&) { return false; }

#endif
