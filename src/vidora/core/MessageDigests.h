#pragma once

// Block-based message digests: TMessageDigest buffers input into blocks and tracks completion,
// TMD4Family adds the chaining values, the final block and the byte order of MD4-style hashes,
// TSHA1 is SHA-1 of FIPS 180-1. Calling order: construct, Transform/TransformString any number of
// times, Complete, HexDigest; then release, or Initialize and start again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Objects.h"
#include "Sha1Kernels.h"

namespace lumio::vidora {

// A broken precondition: a programming error, never provoked by data.
class EAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TMessageDigest : public TObject {
public:
    // Feeds n bytes at M. After Complete: std::runtime_error, state unchanged.
    void Transform(const void* M, std::size_t n);
    void TransformString(std::string_view text);
    // Pads and finishes the message; afterwards HexDigest may be called and feeding is refused.
    virtual void Complete();
    // Resets to the empty message.
    virtual void Initialize();
    // The digest as 2 * DigestSize lower-case hexadecimal digits; only after Complete.
    std::string HexDigest() const;
    virtual std::string AlgorithmName() const = 0;

    const std::int32_t BlockSize;
    const std::int32_t DigestSize;

protected:
    // CreateInternal: checks and stores both sizes, then initializes.
    TMessageDigest(std::int32_t blockSize, std::int32_t digestSize);
    // Processes count consecutive blocks at Blocks. The base version only counts them.
    virtual void TransformBlocks(const unsigned char* Blocks, std::size_t count);

    std::unique_ptr<unsigned char[]> FDigest;
    std::unique_ptr<unsigned char[]> FBuffer;
    std::int32_t FBufferedBytes = 0;
    // 64 bits, so messages past 128 GiB keep a correct length field.
    std::int64_t FBlockCount = 0;
    bool FComplete = false;

private:
    void InitializeBuffers();
};

class TMD4Family : public TMessageDigest {
public:
    void Complete() override;
    void Initialize() override;

protected:
    // InitialChainingValues: DigestSize bytes, the chaining values as host-order 32-bit words.
    TMD4Family(std::int32_t blockSize, std::int32_t digestSize, const void* InitialChainingValues,
               bool BigEndian);

    std::unique_ptr<unsigned char[]> FInitialChainingValues;
    std::unique_ptr<unsigned char[]> FChainingValues;
    bool FBigEndian = false;

private:
    void InitializeChainingValues();
};

// Which compression code a TSHA1 runs; Best picks the CPU's SHA instructions when present.
enum class Sha1Code { Best, Portable, Accelerated };

class TSHA1 : public TMD4Family {
public:
    // Accelerated on a CPU without the SHA instructions raises EAssertionFailed.
    explicit TSHA1(Sha1Code code = Sha1Code::Best);
    std::string AlgorithmName() const override { return "SHA-1"; }

protected:
    void TransformBlocks(const unsigned char* Blocks, std::size_t count) override;

private:
    sha1::CompressFunction compress_;
};

}  // namespace lumio::vidora
