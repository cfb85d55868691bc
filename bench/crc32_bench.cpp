// GetFileCRC32 against zlib's crc32 over the same 65,521-byte blocks of the same cached file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "Ucommon.h"

namespace {

// Times lumio::GetFileCRC32 against a plain loop of zlib crc32 calls over one 1 GiB file of
// pseudo-random bytes kept in the temp directory. BenchFile creates that file on first use, or
// reuses it when its size already matches, and both benchmarks and main share it. main first
// requires the two checksums to agree, then runs the benchmarks through RatioReporter, which
// copies each one's adjusted real time into a global. The zlib-over-ours ratio is printed
// afterwards only when both benchmarks ran.
constexpr std::size_t kFileSize = std::size_t{1} << 30;
// Read size for ZlibFileCrc: 1 GiB is 16,387 full blocks of 65,521 bytes plus a last short read of
// 49,197 bytes.
constexpr std::size_t kBlock = 65521;

const std::string& BenchFile() {
    // The static lambda runs once per process, so the file is checked or written only on the first
    // call.
    static const std::string path = [] {
        auto p = std::filesystem::temp_directory_path() / "lumio-crc-bench.bin";
        std::error_code ec;
        // On error file_size returns the all-ones value, so a missing file also fails this test
        // and gets written.
        if (std::filesystem::file_size(p, ec) != kFileSize) {
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            // Fixed seed, so a rewritten file always has the same bytes and the same checksum.
            std::mt19937_64 random(42);
            // 131,072 words make 1 MiB per write, so 1,024 writes fill the file exactly.
            std::vector<std::uint64_t> chunk(1 << 17);
            for (std::size_t written = 0; written < kFileSize; written += chunk.size() * 8) {
                for (auto& w : chunk)
                    w = random();
                out.write(reinterpret_cast<const char*>(chunk.data()),
                          static_cast<std::streamsize>(chunk.size() * 8));
            }
        }
        return p.string();
    }();
    return path;
}

std::uint32_t ZlibFileCrc(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<unsigned char> buffer(kBlock);
    // crc32 with a null buffer returns zlib's starting value, which every later call extends.
    uLong crc = crc32(0, nullptr, 0);
    // Reads until read returns 0 at end of file or -1 on error.
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
    }
    ::close(fd);
    return static_cast<std::uint32_t>(crc);
}

// Per-iteration real times in the benchmarks' unit (milliseconds); they stay 0 for a benchmark the
// filter skips.
double gOurs = 0, gZlib = 0;

void BM_GetFileCRC32(benchmark::State& state) {
    const std::string& path = BenchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(lumio::GetFileCRC32(path));
    // Lets the library report throughput in bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_ZlibCrc32SameBlocks(benchmark::State& state) {
    const std::string& path = BenchFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZlibFileCrc(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_GetFileCRC32)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibCrc32SameBlocks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            double seconds = run.GetAdjustedRealTime();
            // Matching is by substring of the benchmark name.
            if (run.benchmark_name().find("GetFileCRC32") != std::string::npos)
                gOurs = seconds;
            if (run.benchmark_name().find("Zlib") != std::string::npos)
                gZlib = seconds;
        }
        // Still forwards every run so the usual console table is printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Warm the page cache and check that both give the same checksum.
    if (lumio::GetFileCRC32(BenchFile()) != ZlibFileCrc(BenchFile())) {
        std::fprintf(stderr, "checksums differ\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Times are inverted into a throughput ratio: zlib at 400 ms and ours at 200 ms prints 2.00.
    if (gOurs > 0 && gZlib > 0) {
        std::printf("throughput ratio GetFileCRC32 / zlib crc32: %.2f (goal >= 1.5)\n",
                    gZlib / gOurs);
    }
    benchmark::Shutdown();
    return 0;
}
