// A whole search against the fixture server on loopback beside the floor its pauses impose, the
// throughput of AddSeed, the sort of 100,000 results by each column, and the memory of a result.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "CodePage.h"
#include "Dispatcher.h"
#include "FixtureServer.h"
#include "SearchRequest.h"
#include "SearchState.h"
#include "WorkerThread.h"

namespace {

using namespace std::chrono_literals;
using lumio::vidora::TSearchState;

// Measures a whole 100-page search against a local FixtureServer and compares it with
// kFloorSeconds. It also times TSearchState::AddSeed and SortByColumn on 100,000 generated links,
// and prints heap use per result before the benchmarks start. The search benchmark starts
// BeginSearch with a QueueDispatcher and drains it from the benchmark thread every millisecond
// until FSearching clears. It then requires 6,000 results and averages the wall time into
// gSearchSeconds. MakeLinks is deterministic per seed, so every benchmark sees the same links from
// run to run.
constexpr int kSearchPages = 100;
// 21 cycles of 100 ms per worker (20 pages and the empty last cycle) and one 200 ms check.
constexpr double kFloorSeconds = 21 * 0.100 + 0.200;

// Returns 32 uppercase hex characters drawn from the caller's generator, which it advances by 32
// values.
std::string Hash(std::mt19937_64& random) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string h(32, '0');
    for (auto& c : h)
        c = kHex[random() % 16];
    return h;
}

// Links as the search finds them: plain names and percent-encoded UTF-8 Chinese names.
std::vector<std::string> MakeLinks(size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const char* words[] = {
        "%e7%94%b5%e5%bd%b1", "%e9%ab%98%e6%b8%85", "Movie", "HD", "1080p", "S01E02"};
    const char* exts[] = {".avi", ".mkv", ".rmvb", ".mp4"};
    std::vector<std::string> links;
    links.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        for (int w = 0; w < 3; ++w)
            name += words[(i % 2 ? 2 : 0) + random() % 4];
        // Sizes range from 1 to 5,000,000,000, beyond 32 bits.
        links.push_back("ed2k://|file|" + name + exts[random() % 4] + "|" +
                        std::to_string(1 + random() % 5000000000ULL) + "|" + Hash(random) + "|");
    }
    return links;
}

double gSearchSeconds = 0;

void BM_WholeSearch100Pages(benchmark::State& state) {
    lumio::test::FixtureServer server;
    setenv("LUMIO_SEARCH_HOST", server.Host().c_str(), 1);
    std::mt19937_64 random(3);
    for (int p = 1; p <= kSearchPages; ++p) {
        std::string page = "<html>\r\n";
        for (const auto& link : MakeLinks(60, static_cast<std::uint64_t>(p))) {
            page += "<tr><td class=\"name\">\r\n  <a href=\"" + link + "/\">" +
                    link.substr(13, 40) + "</a>\r\n</td></tr>\r\n";
        }
        // Pads each page to at least 120 KiB.
        while (page.size() < 120 * 1024)
            page += "<div class=\"filler\">  text text text  </div>\r\n";
        server.Set("//search/bench?page=" + std::to_string(p) + "&mode=auto", page);
    }
    for (auto _ : state) {
        // A fresh dispatcher and search state per iteration, so no results carry over between
        // runs.
        auto dispatcher = std::make_shared<lumio::platform::QueueDispatcher>();
        auto search = std::make_shared<TSearchState>();
        auto start = std::chrono::steady_clock::now();
        lumio::vidora::BeginSearch(search, "bench", std::to_string(kSearchPages), dispatcher);
        // Queued callbacks run only inside RunPending on this thread, so the search cannot finish
        // unless this loop drains them.
        while (search->FSearching.load()) {
            dispatcher->RunPending();
            std::this_thread::sleep_for(1ms);
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Manual time reports only the span up to the end of searching, not the wait for workers
        // below.
        state.SetIterationTime(seconds);
        // Summed here and divided by the iteration count after the loop.
        gSearchSeconds += seconds;
        if (search->SeedListLength() != kSearchPages * 60)
            state.SkipWithError("results missing");
        // Lets the worker threads finish before the next iteration starts its own search.
        lumio::platform::WorkerThread::WaitForAll(5s);
    }
    gSearchSeconds /= static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeSearch100Pages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AddSeed(benchmark::State& state) {
    const auto links = MakeLinks(100000, 11);
    for (auto _ : state) {
        state.PauseTiming();
        auto search = std::make_unique<TSearchState>();
        // Reserving outside the timed region keeps rehashing of the seen-hash set out of the
        // measurement.
        search->FSeenHashes.reserve(links.size());
        state.ResumeTiming();
        for (const auto& link : links)
            search->AddSeed(link);
        state.PauseTiming();
        // Destroying 100,000 results is left untimed.
        search.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * links.size()));
}
BENCHMARK(BM_AddSeed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SortByColumn(benchmark::State& state) {
    TSearchState search;
    for (const auto& link : MakeLinks(100000, 17))
        search.AddSeed(link);
    // DenseRange gives one run for each column from 0 to 3, all on the same 100,000 results.
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(search.SortByColumn(column));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100000));
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Heap bytes a text takes beyond the string object itself.
size_t TextHeap(const std::string& s) {
    // Strings longer than 15 characters live on the heap under libstdc++. The estimate adds the
    // terminator and an 8-byte allocator header, then rounds up to 16. A capacity of 40 gives (40
    // + 1 + 8 + 15) / 16 × 16 = 64 bytes.
    return s.capacity() > 15 ? ((s.capacity() + 1 + 8 + 15) / 16) * 16 : 0;
}

void ReportMemoryPerResult() {
    const auto links = MakeLinks(100000, 23);
    auto search = std::make_unique<TSearchState>();
    // uordblks is glibc's count of heap bytes in use, so the difference covers everything AddSeed
    // allocated.
    const size_t before = mallinfo2().uordblks;
    for (const auto& link : links)
        search->AddSeed(link);
    const size_t after = mallinfo2().uordblks;
    size_t texts = 0;
    // Text heap is estimated string by string and then subtracted from the measured growth to
    // leave the per-result overhead.
    for (const auto& seed : search->FSeedList)
        texts += TextHeap(seed->Name) + TextHeap(seed->Link) + TextHeap(seed->Format);
    for (const auto& hash : search->FSeenHashes)
        texts += TextHeap(hash);
    const double n = static_cast<double>(search->FSeedList.size());
    std::printf(
        "memory per result: %.1f bytes in all, %.1f of them text, %.1f beyond its texts "
        "(record %zu, list slot 8, seen-hash entry and its bucket)\n",
        static_cast<double>(after - before) / n, static_cast<double>(texts) / n,
        static_cast<double>(after - before - texts) / n, sizeof(lumio::vidora::TTempSeedItem));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Runs before any benchmark, so the heap holds no results yet.
    ReportMemoryPerResult();
    benchmark::RunSpecifiedBenchmarks();
    // Example: a 2.53 s search against the 2.3 s floor prints a ratio of 1.10.
    if (gSearchSeconds > 0) {
        std::printf(
            "100-page search: %.3f s, floor of the pauses %.3f s, ratio %.2f (goal <= 1.10)\n",
            gSearchSeconds, kFloorSeconds, gSearchSeconds / kFloorSeconds);
    }
    benchmark::Shutdown();
    return 0;
}
