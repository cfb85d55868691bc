/*
 * Runs the SHA-1 compression function over whole 64-byte blocks and picks its fastest form at run
 * time. The portable form keeps the 80-word message schedule in a ring of 16 words. On x86 builds,
 * a second form uses the CPU's SHA instructions: it is compiled for that instruction set, and
 * CpuHasShaNi decides once, through cpuid, whether it may run. BestCompress caches the choice in a
 * function-local static, so callers can fetch it once and call it for every block run.
 */
#include "Sha1Kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define LUMIO_SHA_NI 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace lumio::vidora::sha1 {
namespace {

// Callers pass n of 1, 5 or 30; n must stay within 1 to 31, because a shift of x by 32 is
// undefined.
inline std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Bytes 01 02 03 04 give 0x01020304: SHA-1 reads its message words big-endian, whatever the host's
// order.
inline std::uint32_t LoadBigEndian(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

#ifdef LUMIO_SHA_NI
// Only this function is built for the SHA instruction set, so the rest of the file runs on any x86
// CPU; it is reached only after CpuHasShaNi has said yes.
#define LUMIO_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds per group; the message schedule of the later groups is prepared up to three groups
// ahead (sha1msg1, the xor, sha1msg2) in the four registers msg0..msg3, in turn.
LUMIO_SHA_TARGET void CompressShaNi(std::uint32_t state[5], const unsigned char* blocks,
                                    std::size_t count) {
    // Reverses all 16 bytes of a load, so each word becomes big-endian and the block's first word
    // lands in the highest lane, the order sha1rnds4 reads.
    const __m128i kByteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    // Reverses the lanes so that a sits in the highest lane and d in the lowest.
    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    // e goes in the highest lane; the other lanes are ignored by sha1nexte and sha1rnds4.
    __m128i E0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    __m128i E1, msg0, msg1, msg2, msg3;

    for (; count > 0; --count, blocks += 64) {
        // Kept for the feed-forward at the end of the block, which adds the block's input state to
        // its output.
        const __m128i abcdSaved = abcd;
        const __m128i e0Saved = E0;

        // rounds 0-3
        msg0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 0)),
                                kByteSwap);
        // In the first group, e is added directly; in later groups, sha1nexte derives e from the
        // previous abcd.
        E0 = _mm_add_epi32(E0, msg0);
        E1 = abcd;
        // The immediate selects the round function and constant: 0 for rounds 0-19, 1 for 20-39, 2
        // for 40-59 and 3 for 60-79.
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 0);
        // rounds 4-7
        msg1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16)),
                                kByteSwap);
        // Takes a from the abcd before the last four rounds, rotates it left by 30 and adds it to
        // the top word of msg1, giving the next group's e plus its words.
        E1 = _mm_sha1nexte_epu32(E1, msg1);
        E0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 0);
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        // rounds 8-11
        msg2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 32)),
                                kByteSwap);
        E0 = _mm_sha1nexte_epu32(E0, msg2);
        E1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 0);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 12-15
        msg3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 48)),
                                kByteSwap);
        E1 = _mm_sha1nexte_epu32(E1, msg3);
        E0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 0);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 16-19
        E0 = _mm_sha1nexte_epu32(E0, msg0);
        E1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 0);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 20-23
        E1 = _mm_sha1nexte_epu32(E1, msg1);
        E0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 1);
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 24-27
        E0 = _mm_sha1nexte_epu32(E0, msg2);
        E1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 1);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 28-31
        E1 = _mm_sha1nexte_epu32(E1, msg3);
        E0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 1);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 32-35
        E0 = _mm_sha1nexte_epu32(E0, msg0);
        E1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 1);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 36-39
        E1 = _mm_sha1nexte_epu32(E1, msg1);
        E0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 1);
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 40-43
        E0 = _mm_sha1nexte_epu32(E0, msg2);
        E1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 2);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 44-47
        E1 = _mm_sha1nexte_epu32(E1, msg3);
        E0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 2);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 48-51
        E0 = _mm_sha1nexte_epu32(E0, msg0);
        E1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 2);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 52-55
        E1 = _mm_sha1nexte_epu32(E1, msg1);
        E0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 2);
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 56-59
        E0 = _mm_sha1nexte_epu32(E0, msg2);
        E1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 2);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 60-63
        E1 = _mm_sha1nexte_epu32(E1, msg3);
        E0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 3);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 64-67
        E0 = _mm_sha1nexte_epu32(E0, msg0);
        E1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 3);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 68-71
        E1 = _mm_sha1nexte_epu32(E1, msg1);
        E0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 3);
        // Schedule words beyond round 79 are not needed, so the sha1msg1 steps end here and the
        // last sha1msg2 steps follow.
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 72-75
        E0 = _mm_sha1nexte_epu32(E0, msg2);
        E1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, E0, 3);
        // rounds 76-79
        E1 = _mm_sha1nexte_epu32(E1, msg3);
        E0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, E1, 3);

        // Rotates the final group's a to form e and adds the saved e: the feed-forward for e.
        E0 = _mm_sha1nexte_epu32(E0, e0Saved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }

    // Puts a back in the lowest lane, so that state[0..3] is stored as a, b, c, d.
    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
    // Lane 3 holds e, after the feed-forward.
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(E0, 3));
}

// Leaf 7 is required for the SHA flag: leaf 1 ECX bit 9 is SSSE3, bit 19 is SSE4.1, and leaf 7 EBX
// bit 29 is SHA. All three are needed by CompressShaNi.
bool CpuHasShaNi() {
    unsigned a, b, c, d;
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid(1, a, b, c, d);
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    __cpuid_count(7, 0, a, b, c, d);
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
}
#endif

}  // namespace

// Any count is accepted; 0 leaves state unchanged.
void CompressPortable(std::uint32_t state[5], const unsigned char* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBigEndian(blocks + 4 * i);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        // The schedule is kept as a ring of 16 words.
        auto schedule = [&w](int t) {
            // W[t] = rotl(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16], 1), read modulo 16; for t = 16 the
            // slots are 13, 8, 2 and 0.
            std::uint32_t x = w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15];
            // Overwrites the slot of W[t-16], which no later round reads.
            return w[t & 15] = Rotl(x, 1);
        };
        auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t wt) {
            std::uint32_t temp = Rotl(a, 5) + f + e + k + wt;
            e = d;
            d = c;
            c = Rotl(b, 30);
            b = a;
            a = temp;
        };
        // The first 16 rounds use the loaded words unchanged. The round functions are choose
        // (rounds 0-19), parity (20-39 and 60-79) and majority (40-59).
        for (int t = 0; t < 16; ++t)
            step((b & c) | (~b & d), 0x5A827999u, w[t]);
        for (int t = 16; t < 20; ++t)
            step((b & c) | (~b & d), 0x5A827999u, schedule(t));
        for (int t = 20; t < 40; ++t)
            step(b ^ c ^ d, 0x6ED9EBA1u, schedule(t));
        for (int t = 40; t < 60; ++t)
            step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, schedule(t));
        for (int t = 60; t < 80; ++t)
            step(b ^ c ^ d, 0xCA62C1D6u, schedule(t));
        // Feed-forward: the block's output is added to its input, modulo 2^32.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

CompressFunction AcceleratedCompress() {
#ifdef LUMIO_SHA_NI
    // The cpuid test runs once per process; later calls read the cached flag.
    static const bool available = CpuHasShaNi();
    return available ? &CompressShaNi : nullptr;
#else
    return nullptr;
#endif
}

CompressFunction BestCompress() {
    static const CompressFunction best =
        AcceleratedCompress() ? AcceleratedCompress() : &CompressPortable;
    return best;
}

}  // namespace lumio::vidora::sha1
