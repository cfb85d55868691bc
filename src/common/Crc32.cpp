/*
 * Computes the reflected CRC-32 in two ways that give the same result. One way uses the
 * slicing-by-8 tables, built at compile time. The other folds data with carry-less multiplies,
 * which is used only when the build targets x86 and the CPU supports the instructions. Both
 * helpers work on the inverted running value, so the public functions invert on entry and on exit,
 * and their output can be passed back in to continue over more bytes. Crc32Update gives the
 * largest multiple of 16 bytes to ClmulUpdate and the remainder to TableUpdate.
 */
#include "Crc32.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
// This only says the compiler can emit the intrinsics; HaveClmul still checks at run time whether
// the CPU has them.
#define LUMIO_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace lumio {
namespace {

// Eight tables for slicing by 8 bytes; table 0 is the classic byte-at-a-time table.
struct Tables {
    // t[s][i] is the CRC effect of byte i followed by s zero bytes, so eight bytes can be looked
    // up at once.
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    constexpr Tables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            // Eight shift-and-xor steps with the reflected polynomial, one for each bit of the
            // byte.
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Each table advances the previous one by one zero byte: shift out eight bits and feed
            // the dropped low byte through table 0.
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        }
    }
};
// A constexpr object, so the tables exist before any code runs and need no locking.
constexpr Tables kTables;

// Works on the inverted running value.
std::uint32_t TableUpdate(std::uint32_t c, const unsigned char* p, std::size_t n) {
    const auto& t = kTables.t;
    while (n >= 8) {
        // The reflected CRC consumes the low bits first, so the first four bytes are xored into
        // the running value in little-endian order.
        std::uint32_t lo = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        // A byte with j bytes after it in the block uses table j: the first byte uses t[7] and the
        // last uses t[0].
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    // The tail of fewer than 8 bytes goes one byte at a time through table 0.
    while (n--)
        c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

#ifdef LUMIO_CRC_CLMUL
// Folds 64 bytes at a time with carry-less multiplication, then reduces to 32 bits (Barrett).
// Constants are the bit-reflected x^n mod P values for the IEEE polynomial. Needs n >= 64 and a
// multiple of 16; works on the inverted running value.
#define LUMIO_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

// This is an unaligned load, so the caller's buffer needs no particular alignment.
LUMIO_CLMUL_TARGET inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One 128-bit fold of acc over the next 16 bytes, with the fold constants in k.
LUMIO_CLMUL_TARGET inline __m128i Fold(__m128i acc, __m128i next, __m128i k) {
    __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// Crc32Update ensures that len is at least 64 and a multiple of 16. With fewer than 64 bytes, the
// four initial loads would read past the buffer.
LUMIO_CLMUL_TARGET std::uint32_t ClmulUpdate(std::uint32_t crc, const unsigned char* buf,
                                             std::size_t len) {
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};

    __m128i x1 = Load(buf + 0x00), x2 = Load(buf + 0x10), x3 = Load(buf + 0x20),
            x4 = Load(buf + 0x30);
    // The incoming running value enters as data by being xored into the low 32 bits of the first
    // block.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    buf += 64;
    len -= 64;

    // Four independent accumulators each fold 64 bytes ahead per round. This keeps the multiplies
    // from waiting on one another.
    while (len >= 64) {
        __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), Load(buf + 0x00));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), Load(buf + 0x10));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), Load(buf + 0x20));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), Load(buf + 0x30));
        buf += 64;
        len -= 64;
    }

    // The four lanes are merged into one, and then single 16-byte blocks are folded. For 90 bytes,
    // bulk is 80: 64 bytes are loaded first, the loop is skipped, three folds merge the lanes, one
    // fold takes the last 16 bytes, and TableUpdate handles the remaining 10.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold(x1, x2, x0);
    x1 = Fold(x1, x3, x0);
    x1 = Fold(x1, x4, x0);
    while (len >= 16) {
        x1 = Fold(x1, Load(buf), x0);
        buf += 16;
        len -= 16;
    }

    // 128 bits to 64.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    __m128i x3mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3mask);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    // Barrett reduction to 32 bits.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, x3mask);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3mask);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // After the Barrett step the 32-bit remainder sits in lane 1.
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HaveClmul() {
    // A static local is initialised once and thread-safely, so the CPU is queried only on the
    // first call.
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}
#endif

}  // namespace

std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const void* data, std::size_t size) {
    return ~TableUpdate(~crc, static_cast<const unsigned char*>(data), size);
}

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // With crc 0 the running value starts at 0xFFFFFFFF. The final inversion restores the usual
    // convention.
    std::uint32_t c = ~crc;
#ifdef LUMIO_CRC_CLMUL
    if (size >= 64 && HaveClmul()) {
        // The bulk is rounded down to a multiple of 16: 100 bytes give 96 for ClmulUpdate and 4
        // for the table.
        std::size_t bulk = size & ~static_cast<std::size_t>(15);
        c = ClmulUpdate(c, p, bulk);
        p += bulk;
        size -= bulk;
    }
#endif
    return ~TableUpdate(c, p, size);
}

}  // namespace lumio
