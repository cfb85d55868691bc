// TTorrentFile::Load (read, check and info hash) against libtorrent's torrent_info on the same
// bytes of a synthetic 20 MB torrent with 100,000 files, in one run; and the memory each keeps.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <libtorrent/torrent_info.hpp>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BDecode.h"
#include "TorrentFile.h"

namespace {

using lumio::vidora::ByteStream;
using lumio::vidora::TTorrentFile;

constexpr int kFiles = 100000;
constexpr std::int64_t kPieceLength = std::int64_t{1} << 24;
constexpr std::int64_t kPieces = 600000;  // with the file list, about 20 MB in all

std::string B(const std::string& text) {
    return std::to_string(text.size()) + ":" + text;
}
std::string I(std::int64_t value) {
    return "i" + std::to_string(value) + "e";
}

// Canonical bencode (sorted keys), as a creator writes it; file lengths add up to exactly
// kPieces pieces, so libtorrent's checks pass.
const std::string& Torrent() {
    static const std::string bytes = [] {
        std::mt19937_64 random(5);
        const std::int64_t total = kPieces * kPieceLength - kPieceLength / 2;
        std::vector<std::int64_t> lengths(kFiles);
        std::int64_t sum = 0;
        for (int i = 0; i + 1 < kFiles; ++i) {
            lengths[i] = static_cast<std::int64_t>(random() % (total / kFiles));
            sum += lengths[i];
        }
        lengths[kFiles - 1] = total - sum;
        std::string files = "l";
        for (int i = 0; i < kFiles; ++i) {
            files += "d6:length" + I(lengths[i]) + "4:pathl" +
                     B("season " + std::to_string(i % 40)) + B("disc " + std::to_string(i % 7)) +
                     B("episode " + std::to_string(i) + " 1080p.mkv") + "ee";
        }
        files += "e";
        std::string pieces(static_cast<std::size_t>(kPieces) * 20, '\0');
        for (auto& c : pieces)
            c = static_cast<char>(random());
        const std::string info = "d5:files" + files + "4:name" + B("synthetic collection") +
                                 "12:piece length" + I(kPieceLength) + "6:pieces" + B(pieces) + "e";
        return "d8:announce" + B("http://127.0.0.1:6969/announce") + "10:created by" +
               B("lumio bench") + "4:info" + info + "e";
    }();
    return bytes;
}

lt::load_torrent_limits Limits() {
    lt::load_torrent_limits limits;
    limits.max_buffer_size = 1 << 30;
    limits.max_decode_tokens = 100000000;
    return limits;
}

std::string OursHash() {
    ByteStream stream(Torrent());
    TTorrentFile torrent;
    torrent.Load(stream);
    return torrent.FInfoHash;
}

std::string LibtorrentHash() {
    lt::torrent_info info(
        lt::span<char const>(Torrent().data(), static_cast<std::ptrdiff_t>(Torrent().size())),
        Limits(), lt::from_span);
    std::ostringstream hex;
    hex << info.info_hashes().v1;
    return hex.str();
}

void BM_TTorrentFileLoad(benchmark::State& state) {
    const std::string& bytes = Torrent();
    for (auto _ : state) {
        ByteStream stream(bytes);
        TTorrentFile torrent;
        benchmark::DoNotOptimize(torrent.Load(stream));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LibtorrentTorrentInfo(benchmark::State& state) {
    const std::string& bytes = Torrent();
    const auto limits = Limits();
    for (auto _ : state) {
        lt::torrent_info info(
            lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), limits,
            lt::from_span);
        benchmark::DoNotOptimize(info.num_files());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_TTorrentFileLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LibtorrentTorrentInfo)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Bytes held on the heap by whatever make() returns, while it lives.
template <class Make>
double HeldMiB(Make make) {
    malloc_trim(0);
    const auto before = mallinfo2();
    auto held = make();
    const auto after = mallinfo2();
    const double bytes =
        static_cast<double>((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
    return bytes / (1 << 20);
}

double gOurs = 0, gLibtorrent = 0;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.benchmark_name().find("TTorrentFile") != std::string::npos)
                gOurs = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("Libtorrent") != std::string::npos)
                gLibtorrent = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string& bytes = Torrent();
    const std::string ours = OursHash(), theirs = LibtorrentHash();
    if (ours != theirs) {
        std::fprintf(stderr, "info hashes differ: %s %s\n", ours.c_str(), theirs.c_str());
        return 1;
    }
    std::printf("torrent: %.1f MB, %d files, info hash %s\n", bytes.size() / 1e6, kFiles,
                ours.c_str());

    const double tree = HeldMiB([&] {
        ByteStream stream(bytes);
        return lumio::vidora::ReadBencodedValue(stream);
    });
    const double loaded = HeldMiB([&] {
        auto torrent = std::make_unique<TTorrentFile>();
        ByteStream stream(bytes);
        torrent->Load(stream);
        return torrent;
    });
    const double libtorrent = HeldMiB([&] {
        return std::make_unique<lt::torrent_info>(
            lt::span<char const>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())), Limits(),
            lt::from_span);
    });
    std::printf(
        "memory held: value tree %.1f MiB, loaded TTorrentFile %.1f MiB, "
        "libtorrent torrent_info %.1f MiB\n",
        tree, loaded, libtorrent);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gOurs > 0 && gLibtorrent > 0) {
        std::printf(
            "throughput ratio TTorrentFile::Load / libtorrent torrent_info: %.2f "
            "(goal >= 2)\n",
            gLibtorrent / gOurs);
    }
    benchmark::Shutdown();
    return 0;
}
