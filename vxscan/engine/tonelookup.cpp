#include "tonelookup.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// dst[i] = lut[src[i]]. A scalar table walk costs more than encoding the
// page, so the table is looked up a vector at a time where the processor
// can: with AVX-512 VBMI two 128-byte halves by vpermi2b, chosen by the top
// bit; with AVX2 pshufb on each sixteenth, kept where the high nibble picks it.
void lookUpScalar(const unsigned char *src, unsigned char *dst, size_t n, const unsigned char *lut)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = lut[src[i]];
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void lookUpAvx2(const unsigned char *src, unsigned char *dst, size_t n,
                                                const unsigned char *lut)
{
    __m256i part[16];
    for (int k = 0; k < 16; ++k)
        part[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(lut + 16 * k)));
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        const __m256i low = _mm256_and_si256(x, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
        __m256i out = _mm256_setzero_si256();
        for (int k = 0; k < 16; ++k) {
            const __m256i hit = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(char(k)));
            out = _mm256_or_si256(out, _mm256_and_si256(hit, _mm256_shuffle_epi8(part[k], low)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), out);
    }
    lookUpScalar(src + i, dst + i, n - i, lut);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lookUpVbmi(const unsigned char *src,
                                                                         unsigned char *dst, size_t n,
                                                                         const unsigned char *lut)
{
    const __m512i t0 = _mm512_loadu_si512(lut);
    const __m512i t1 = _mm512_loadu_si512(lut + 64);
    const __m512i t2 = _mm512_loadu_si512(lut + 128);
    const __m512i t3 = _mm512_loadu_si512(lut + 192);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(src + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    lookUpScalar(src + i, dst + i, n - i, lut);
}

} // namespace

void lookUp(const unsigned char *src, unsigned char *dst, size_t n, const unsigned char *lut)
{
    static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (vbmi)
        lookUpVbmi(src, dst, n, lut);
    else if (avx2)
        lookUpAvx2(src, dst, n, lut);
    else
        lookUpScalar(src, dst, n, lut);
}
#else
} // namespace

void lookUp(const unsigned char *src, unsigned char *dst, size_t n, const unsigned char *lut)
{
    lookUpScalar(src, dst, n, lut);
}
#endif
