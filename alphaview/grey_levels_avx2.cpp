#include "alphaview/grey_levels_avx2.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define ML_AVX2 __attribute__((target("avx2")))

namespace {

// The formula's numbers, each in all sixteen 16-bit lanes.
struct Lanes {
  __m256i flip, start, bias, top, magic, key_mask, lowered;
  __m128i shift, key_shift;
};

// Per-point corrections: x less lowered[(x >> key_shift) & 15]. That lowers
// the level of an exact point of the ramp (x a multiple of the span), and,
// no more than the least remainder there, changes no other. The key's high
// byte is 0, so each lane's high byte is entry 0, which is 0: the lane is
// the entry.
ML_AVX2 inline __m256i lowered_points(__m256i x, const Lanes& f) {
  const __m256i key = _mm256_and_si256(_mm256_srl_epi16(x, f.key_shift), f.key_mask);
  return _mm256_subs_epu16(x, _mm256_shuffle_epi8(f.lowered, key));
}

template <bool kFlip, bool kCorrected, bool kPoints>
ML_AVX2 inline __m256i levels_of(__m256i alpha, const Lanes& f) {
  if constexpr (kFlip) alpha = _mm256_xor_si256(alpha, f.flip);
  const __m256i t = _mm256_subs_epu16(alpha, f.start);
  __m256i x = _mm256_mullo_epi16(t, _mm256_set1_epi16(255));
  if constexpr (kCorrected) x = _mm256_subs_epu16(x, f.bias);
  if constexpr (kPoints) x = lowered_points(x, f);
  __m256i level = _mm256_srl_epi16(_mm256_mulhi_epu16(x, f.magic), f.shift);
  // The comparison's all-ones lanes are -1.
  if constexpr (kCorrected) level = _mm256_add_epi16(level, _mm256_cmpeq_epi16(t, f.top));
  return level;
}

// 128-bit lanes keep to themselves in every step below: the low lanes of
// the four loads are pixels 0-3, 8-11, 16-19 and 24-27, they come out in the
// low lanes of the four stores in the same order, and so do the high lanes,
// so that each store holds eight pixels in order.
template <bool kFlip, bool kCorrected, bool kPoints>
ML_AVX2 std::size_t write_levels(uint32_t* dst, const uint32_t* src, std::size_t n, const Lanes& f) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const auto* in = reinterpret_cast<const __m256i*>(src + i);
    // Alpha is byte 3 of each pixel: the top byte of each 32-bit lane.
    const __m256i a0 = _mm256_srli_epi32(_mm256_loadu_si256(in), 24);
    const __m256i a1 = _mm256_srli_epi32(_mm256_loadu_si256(in + 1), 24);
    const __m256i a2 = _mm256_srli_epi32(_mm256_loadu_si256(in + 2), 24);
    const __m256i a3 = _mm256_srli_epi32(_mm256_loadu_si256(in + 3), 24);
    const __m256i low = levels_of<kFlip, kCorrected, kPoints>(_mm256_packs_epi32(a0, a1), f);
    const __m256i high = levels_of<kFlip, kCorrected, kPoints>(_mm256_packs_epi32(a2, a3), f);
    // The levels, those above 255 made 255, each then spread over its pixel's four bytes.
    const __m256i levels = _mm256_packus_epi16(low, high);
    const __m256i pairs_low = _mm256_unpacklo_epi8(levels, levels), pairs_high = _mm256_unpackhi_epi8(levels, levels);
    auto* out = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(out, _mm256_unpacklo_epi16(pairs_low, pairs_low));
    _mm256_storeu_si256(out + 1, _mm256_unpackhi_epi16(pairs_low, pairs_low));
    _mm256_storeu_si256(out + 2, _mm256_unpacklo_epi16(pairs_high, pairs_high));
    _mm256_storeu_si256(out + 3, _mm256_unpackhi_epi16(pairs_high, pairs_high));
  }
  return i;
}

ML_AVX2 inline __m256i lane(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }

ML_AVX2 Lanes lanes_of(const LevelFormula& f) {
  const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.lowered));
  return Lanes{lane(f.flip),
               lane(f.start),
               lane(f.bias),
               lane(f.top),
               lane(f.magic),
               lane(15),
               _mm256_broadcastsi128_si256(table),
               _mm_cvtsi32_si128(f.shift),
               _mm_cvtsi32_si128(f.key_shift)};
}

}  // namespace

bool has_avx2() {
  // Initialised here, not left to a constructor whose order in a DLL's
  // start-up nobody promises; it asks the system, too, whether it saves the
  // AVX registers.
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}

ML_AVX2 std::size_t write_levels_avx2(uint32_t* dst, const uint32_t* src, std::size_t n, const LevelFormula& f) {
  const Lanes lanes = lanes_of(f);
  // Per-point corrections come without the others: the search never joins them.
  if (f.points)
    return f.flip != 0 ? write_levels<true, false, true>(dst, src, n, lanes)
                       : write_levels<false, false, true>(dst, src, n, lanes);
  const bool corrected = f.bias != 0 || f.top != 0xFFFF;
  if (f.flip != 0)
    return corrected ? write_levels<true, true, false>(dst, src, n, lanes)
                     : write_levels<true, false, false>(dst, src, n, lanes);
  return corrected ? write_levels<false, true, false>(dst, src, n, lanes)
                   : write_levels<false, false, false>(dst, src, n, lanes);
}

#else

bool has_avx2() { return false; }

std::size_t write_levels_avx2(uint32_t*, const uint32_t*, std::size_t, const LevelFormula&) { return 0; }

#endif
