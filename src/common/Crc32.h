#pragma once

#include <cstddef>
#include <cstdint>

namespace lumio {

// The standard reflected CRC-32 (polynomial 0xEDB88320), as zlib's crc32 computes it:
// Crc32Update(0, data, n) is the checksum of data, and it can be continued over further bytes.
// Uses the CPU's carry-less multiply where present (chosen at run time), a table otherwise.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// The portable table code alone, for tests and benchmarks.
std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace lumio
