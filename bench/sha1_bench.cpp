// TSHA1 against OpenSSL's SHA-1 over the same 256 MiB buffer in one run. The portable code runs
// beside them for reference.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "MessageDigests.h"

namespace {

using lumio::vidora::Sha1Code;
using lumio::vidora::TSHA1;

// Compares TSHA1 with OpenSSL's SHA-1 over one 256 MiB buffer of pseudo-random bytes, built once
// and shared. main first requires both TSHA1 variants, Best and Portable, to give OpenSSL's hex
// digest. It then prints whether accelerated compression is reported available and runs the three
// benchmarks. RatioReporter takes the Best and OpenSSL times from the runs, and main prints
// OpenSSL's time over ours as a throughput ratio.
constexpr std::size_t kBufferSize = std::size_t{256} << 20;

const std::string& Buffer() {
    static const std::string buffer = [] {
        std::string bytes(kBufferSize, '\0');
        std::mt19937_64 random(1);
        // 256 MiB is a multiple of 8, so the loop fills every byte.
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const std::uint64_t word = random();
            // Copies the word's bytes in host byte order.
            bytes.replace(i, 8, reinterpret_cast<const char*>(&word), 8);
        }
        return bytes;
    }();
    return buffer;
}

// Order matters: the whole input is transformed, Complete finishes the digest, and only then is
// HexDigest read.
std::string Ours(const std::string& bytes, Sha1Code code) {
    TSHA1 digest(code);
    digest.TransformString(bytes);
    digest.Complete();
    return digest.HexDigest();
}

std::string OpenSsl(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // One-shot digest. size comes back as 20 for SHA-1.
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr);
    std::string hex;
    for (unsigned i = 0; i < size; ++i) {
        char pair[3];
        // Lowercase hex. main compares whole strings, so the two results must agree in case as
        // well as in value.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

void BM_TSHA1(benchmark::State& state) {
    const std::string& bytes = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(bytes, Sha1Code::Best));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void BM_TSHA1Portable(benchmark::State& state) {
    const std::string& bytes = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(bytes, Sha1Code::Portable));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void BM_OpenSslSha1(benchmark::State& state) {
    const std::string& bytes = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenSsl(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

BENCHMARK(BM_TSHA1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSslSha1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TSHA1Portable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double gOurs = 0, gOpenSsl = 0;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // rfind with position 0 tests for a prefix. BM_TSHA1Portable shares that prefix, so it
            // is excluded by name.
            if (run.benchmark_name().rfind("BM_TSHA1", 0) == 0 &&
                run.benchmark_name().find("Portable") == std::string::npos)
                gOurs = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("OpenSsl") != std::string::npos)
                gOpenSsl = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string& bytes = Buffer();
    if (Ours(bytes, Sha1Code::Best) != OpenSsl(bytes) ||
        Ours(bytes, Sha1Code::Portable) != OpenSsl(bytes)) {
        std::fprintf(stderr, "digests differ\n");
        return 1;
    }
    std::printf("SHA instructions: %s\n",
                lumio::vidora::sha1::AcceleratedCompress() ? "used" : "not available");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gOurs > 0 && gOpenSsl > 0) {
        // OpenSSL at 150 ms and TSHA1 at 160 ms prints 0.94.
        std::printf("throughput ratio TSHA1 / OpenSSL SHA-1: %.2f (goal >= 0.9)\n",
                    gOpenSsl / gOurs);
    }
    benchmark::Shutdown();
    return 0;
}
