/*
 * Implements a block-buffered digest, and on it the MD4-style padding and SHA-1. Transform hands
 * whole blocks to TransformBlocks and keeps any remainder in FBuffer. The base TransformBlocks
 * only counts blocks, so an override compresses them and then calls it. TMD4Family::Complete pads,
 * appends the bit length, runs the final one or two blocks, writes the chaining values as the
 * digest and marks it complete. After that HexDigest may be read, and Transform refuses data until
 * Initialize is called.
 */
#include "MessageDigests.h"

#include <cstring>

namespace lumio::vidora {
namespace {

const char kAlreadyComplete[] = "Message digest already complete.";

void Check(bool condition, const char* message) {
    if (!condition)
        throw EAssertionFailed(message);
}

// Zero and negative sizes fail with EAssertionFailed before any buffer is made from them.
std::int32_t CheckedSize(std::int32_t size, const char* message) {
    Check(size > 0, message);
    return size;
}

}  // namespace

// ---- TMessageDigest ---------------------------------------------------------------------------

TMessageDigest::TMessageDigest(std::int32_t blockSize, std::int32_t digestSize)
    : BlockSize(CheckedSize(blockSize, "TMessageDigest.CreateInternal: BlockSize <= 0.")),
      DigestSize(CheckedSize(digestSize, "TMessageDigest.CreateInternal: DigestSize <= 0.")) {
    // The derived classes' own Initialize runs from their constructors, once they exist.
    InitializeBuffers();
}

void TMessageDigest::InitializeBuffers() {
    if (!FBuffer)
        FBuffer = std::make_unique<unsigned char[]>(BlockSize);
    if (!FDigest)
        FDigest = std::make_unique<unsigned char[]>(DigestSize);
    // Reused buffers are zeroed too, so Initialize restarts a digest with no leftover partial
    // block.
    std::memset(FBuffer.get(), 0, BlockSize);
    std::memset(FDigest.get(), 0, DigestSize);
    FBufferedBytes = 0;
    FBlockCount = 0;
    FComplete = false;
}

void TMessageDigest::Initialize() {
    InitializeBuffers();
}

void TMessageDigest::TransformBlocks(const unsigned char*, std::size_t count) {
    FBlockCount += static_cast<std::int64_t>(count);
}

void TMessageDigest::Transform(const void* M, std::size_t n) {
    if (FComplete)
        throw std::runtime_error(kAlreadyComplete);
    Check(M != nullptr, "Transform: M not assigned.");
    auto input = static_cast<const unsigned char*>(M);
    const auto block = static_cast<std::size_t>(BlockSize);
    // A partial block is filled first. For example, with 64-byte blocks, 10 buffered bytes and n =
    // 100, 54 bytes finish that block and 46 remain; that is no whole block, so 46 are kept.
    if (FBufferedBytes > 0) {
        const std::size_t space = block - FBufferedBytes;
        // When n equals the space left, the block is completed and the buffer ends up empty.
        if (n < space) {
            std::memcpy(FBuffer.get() + FBufferedBytes, input, n);
            FBufferedBytes += static_cast<std::int32_t>(n);
            return;
        }
        std::memcpy(FBuffer.get() + FBufferedBytes, input, space);
        TransformBlocks(FBuffer.get(), 1);
        input += space;
        n -= space;
    }
    TransformBlocks(input, n / block);
    FBufferedBytes = static_cast<std::int32_t>(n % block);
    if (FBufferedBytes > 0)
        std::memcpy(FBuffer.get(), input + (n - FBufferedBytes), FBufferedBytes);
}

void TMessageDigest::TransformString(std::string_view text) {
    // An empty text still passes a valid address.
    static const char kNothing = 0;
    Transform(text.empty() ? &kNothing : text.data(), text.size());
}

void TMessageDigest::Complete() {
    FComplete = true;
}

std::string TMessageDigest::HexDigest() const {
    if (!FComplete)
        throw std::runtime_error("Message digest not complete.");
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * DigestSize);
    for (std::int32_t i = 0; i < DigestSize; ++i) {
        text += kDigits[FDigest[i] >> 4];
        text += kDigits[FDigest[i] & 15];
    }
    return text;
}

// ---- TMD4Family -------------------------------------------------------------------------------

TMD4Family::TMD4Family(std::int32_t blockSize, std::int32_t digestSize,
                       const void* InitialChainingValues, bool BigEndian)
    : TMessageDigest(blockSize, digestSize), FBigEndian(BigEndian) {
    Check(InitialChainingValues != nullptr,
          "TMD4Family.InitializeChainingValues: InitialChainingValues = nil.");
    FInitialChainingValues = std::make_unique<unsigned char[]>(DigestSize);
    std::memcpy(FInitialChainingValues.get(), InitialChainingValues, DigestSize);
    InitializeChainingValues();
}

void TMD4Family::InitializeChainingValues() {
    if (!FChainingValues)
        FChainingValues = std::make_unique<unsigned char[]>(DigestSize);
    std::memcpy(FChainingValues.get(), FInitialChainingValues.get(), DigestSize);
}

void TMD4Family::Initialize() {
    TMessageDigest::Initialize();
    InitializeChainingValues();
}

void TMD4Family::Complete() {
    if (FComplete)
        throw std::runtime_error(kAlreadyComplete);
    const auto block = static_cast<std::size_t>(BlockSize);
    // This is the message length in bits, taken before the 0x80 byte is added. For example, 2
    // blocks of 64 and 5 buffered bytes give (128+5)*8 = 1064.
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(FBlockCount) * block + FBufferedBytes) * 8;
    unsigned char* buffer = FBuffer.get();
    buffer[FBufferedBytes++] = 0x80;
    // The last 8 bytes of a block hold the length. If fewer remain after 0x80, this block is
    // zero-filled and processed, and a second block of zeros plus the length follows. For example,
    // 56 buffered bytes leave 7.
    if (block - FBufferedBytes < 8) {
        std::memset(buffer + FBufferedBytes, 0, block - FBufferedBytes);
        TransformBlocks(buffer, 1);
        std::memset(buffer, 0, block - 8);
    } else {
        std::memset(buffer + FBufferedBytes, 0, block - 8 - FBufferedBytes);
    }
    for (int i = 0; i < 8; ++i) {
        // Big-endian puts the length's top byte first, as SHA-1 requires; otherwise the lowest
        // byte comes first.
        const int shift = FBigEndian ? 8 * (7 - i) : 8 * i;
        buffer[block - 8 + i] = static_cast<unsigned char>(bits >> shift);
    }
    TransformBlocks(buffer, 1);
    // The chaining values are host-order words; the digest spells each word in the algorithm's
    // byte order.
    for (std::int32_t w = 0; w < DigestSize / 4; ++w) {
        std::uint32_t word;
        std::memcpy(&word, FChainingValues.get() + 4 * w, 4);
        for (int i = 0; i < 4; ++i) {
            const int shift = FBigEndian ? 8 * (3 - i) : 8 * i;
            FDigest[4 * w + i] = static_cast<unsigned char>(word >> shift);
        }
    }
    TMessageDigest::Complete();
}

// ---- TSHA1 ------------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kSha1InitialHash[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                               0xC3D2E1F0u};

// Best, and any value outside the named cases, falls to BestCompress. Accelerated fails rather
// than falling back when no accelerated function exists.
sha1::CompressFunction PickCompress(Sha1Code code) {
    switch (code) {
        case Sha1Code::Portable:
            return &sha1::CompressPortable;
        case Sha1Code::Accelerated: {
            auto accelerated = sha1::AcceleratedCompress();
            Check(accelerated != nullptr, "TSHA1: the CPU has no SHA instructions.");
            return accelerated;
        }
        case Sha1Code::Best:
            break;
    }
    return sha1::BestCompress();
}
}  // namespace

TSHA1::TSHA1(Sha1Code code)
    : TMD4Family(64, 20, kSha1InitialHash, true), compress_(PickCompress(code)) {}

void TSHA1::TransformBlocks(const unsigned char* Blocks, std::size_t count) {
    Check(Blocks != nullptr, "TSHA1.TransformBlocks: Addr(Blocks) = nil.");
    if (count > 0) {
        // The chaining values are kept as bytes, so they are copied into words for the call and
        // copied back after it.
        std::uint32_t state[5];
        std::memcpy(state, FChainingValues.get(), sizeof state);
        compress_(state, Blocks, count);
        std::memcpy(FChainingValues.get(), state, sizeof state);
    }
    // The base call keeps FBlockCount, which Complete needs for the length; it also runs when
    // there are zero blocks.
    TMessageDigest::TransformBlocks(Blocks, count);
}

}  // namespace lumio::vidora
