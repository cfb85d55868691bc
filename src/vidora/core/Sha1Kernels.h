#pragma once

// The SHA-1 compression function of FIPS 180-1 over whole 64-byte blocks, in two forms: portable
// code, and the x86 SHA extensions (chosen at run time when the CPU has them). Both give the same
// chaining values for the same blocks.

#include <cstddef>
#include <cstdint>

namespace lumio::vidora::sha1 {

// Runs count blocks (count * 64 bytes at blocks) through the compression function, updating the
// five chaining values in state.
using CompressFunction = void (*)(std::uint32_t state[5], const unsigned char* blocks,
                                  std::size_t count);

void CompressPortable(std::uint32_t state[5], const unsigned char* blocks, std::size_t count);

// The form using the CPU's SHA instructions, or nullptr when this CPU (or build) has none.
CompressFunction AcceleratedCompress();

// The fastest form this CPU runs.
CompressFunction BestCompress();

}  // namespace lumio::vidora::sha1
