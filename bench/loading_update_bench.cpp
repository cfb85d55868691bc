// The updater against plain libcurl + libzip: a whole run (speed test, manifest, 200 downloads
// and extractions) from a loopback mirror, beside the same archives fetched one by one with
// libcurl and unpacked with libzip in one process. Also the mode-2 check of a 1 GB installation.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "FixtureServer.h"
#include "HeadlessLoader.h"
#include "RegisterMirCoreThread.h"
#include "TempDir.h"
#include "Ucommon.h"
#include "UpdateManifest.h"
#include "WorkerThread.h"
#include "ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace lumio;

// Compares a whole updater run against fetching and unpacking the same archives by hand, and also
// times the per-line check over an up-to-date installation. TheMirror builds 200 single-entry zip
// archives and a manifest once per process. It serves them with a FixtureServer and sets the
// mirror and manifest environment variables the updater reads. BM_UpdaterRun runs HeadlessLoader
// with "-checkdata" into an emptied program directory. BM_PlainCurlAndLibzip downloads each
// archive URL in turn with a new easy handle and extracts it with libzip. Both count the installed
// files outside the timed region. RatioReporter records both times so main can print their ratio.
constexpr int kFiles = 200;
constexpr std::size_t kFileSize = 512 * 1024;  // 200 × 512 KiB = 100 MiB
constexpr int kCheckFiles = 100;
constexpr std::size_t kCheckFileSize = 10 * 1024 * 1024;  // 100 × 10 MiB = 1000 MiB

// Adjusted real times of the updater and plain benchmarks, set by RatioReporter. They stay 0 when
// filtered out, and then main prints no ratio.
double gOurs = 0;
double gReference = 0;

// Bytes that deflate to about two thirds, so unpacking does real work.
std::string FileBytes(unsigned seed, std::size_t size) {
    // Seeded with the file index, so the contents of each archive differ but repeat from run to
    // run.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random() % 48 + 32);
    return bytes;
}

// Owns the temp tree, the server and the archive URLs. Its environment variables stay set for the
// life of the process.
struct Mirror {
    test::TempDir root;
    std::unique_ptr<test::FixtureServer> server;
    std::vector<std::string> archiveUrls;

    Mirror() {
        fs::create_directories(root.file("m/update"));
        fs::create_directories(root.file("a"));
        std::vector<loading::ManifestRecord> records;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            const std::string zip = root.file("a/" + std::to_string(i) + ".zip");
            // Each archive holds one entry, f<i>.bin, of 512 KiB.
            test::WriteZip(zip, {{.name = name, .data = FileBytes(i, kFileSize)}});
            records.push_back(
                {".\\data\\" + name, 0, "", "", static_cast<int>(fs::file_size(zip)), 0});
        }
        // The server is started only after every archive exists, with the temp root as its
        // document root.
        server =
            std::make_unique<test::FixtureServer>(std::vector<std::string>{"--root", root.file()});
        for (int i = 0; i < kFiles; ++i) {
            records[i].archiveUrl = server->Url("/a/" + std::to_string(i) + ".zip");
            archiveUrls.push_back(records[i].archiveUrl);
        }
        // The manifest is written into the served tree, so the loader fetches it through the
        // mirror URL.
        std::FILE* manifest = std::fopen(root.file("m/update/filelist.dat").c_str(), "wb");
        std::string text = loading::WriteManifest(records);
        std::fwrite(text.data(), 1, text.size(), manifest);
        std::fclose(manifest);
        // Both mirror variables point at the same server, so either mirror choice finds the
        // archives.
        setenv("LUMIO_MIRROR1_URL", server->Url("/m/").c_str(), 1);
        setenv("LUMIO_MIRROR2_URL", server->Url("/m/").c_str(), 1);
        setenv("LUMIO_MANIFEST_PATH", "update/filelist.dat", 1);
    }
};

// Constructed on first call. This is when the archives are built and the environment variables are
// set.
Mirror& TheMirror() {
    static Mirror mirror;
    return mirror;
}

// A missing directory sets ec and leaves n at 0, so the check fails instead of throwing.
void CountFiles(benchmark::State& state, const std::string& dir) {
    std::error_code ec;
    int n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it)
        ++n;
    if (n != kFiles)
        state.SkipWithError("not every file was installed");
}

void BM_UpdaterRun(benchmark::State& state) {
    // Called only for its side effect: the mirror must exist and its variables must be set before
    // the loader runs.
    Mirror& mirror = TheMirror();
    (void)mirror;
    test::TempDir program;
    for (auto _ : state) {
        // Removing the previous output is left out of the timing, so each run starts from an empty
        // installation.
        state.PauseTiming();
        fs::remove_all(program.file("data"));
        platform::WorkerThread::ResetStopFlag();
        state.ResumeTiming();
        loading::HeadlessLoader loader(program.file(), {"-checkdata"});
        // The run is given five minutes. A false result marks the benchmark as errored but still
        // counts the files.
        if (!loader.Run(std::chrono::minutes(5)))
            state.SkipWithError("the run did not end");
        state.PauseTiming();
        CountFiles(state, program.file("data"));
        state.ResumeTiming();
    }
    // Each iteration is credited with 200 × 512 KiB = 100 MiB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * kFileSize);
}

// libcurl write callback. It returns fwrite's item count, and libcurl treats any count below size
// × count as a failed write.
size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

// The plainest way: one easy handle per archive into a file, then every entry unpacked.
void BM_PlainCurlAndLibzip(benchmark::State& state) {
    Mirror& mirror = TheMirror();
    test::TempDir program;
    // 64 KiB read buffer shared by every entry of every iteration.
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(program.file("data"));
        // Unlike the updater run, creating the directories is timed here.
        state.ResumeTiming();
        fs::create_directories(program.file("update"));
        fs::create_directories(program.file("data"));
        for (const auto& url : mirror.archiveUrls) {
            // One archive path is reused for every download and removed after its entries are
            // written.
            const std::string zipPath = program.file("update/a.zip");
            std::FILE* file = std::fopen(zipPath.c_str(), "wb");
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
            curl_easy_perform(curl);
            curl_easy_cleanup(curl);
            std::fclose(file);
            zip_t* zip = zip_open(zipPath.c_str(), ZIP_RDONLY, nullptr);
            // When zip_open fails, zip is null and the loop body never runs, so that archive
            // installs nothing.
            for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
                zip_file_t* entry = zip_fopen_index(zip, i, 0);
                std::string out = program.file("data/") + zip_get_name(zip, i, 0);
                std::FILE* target = std::fopen(out.c_str(), "wb");
                zip_int64_t got;
                while ((got = zip_fread(entry, buffer.data(), buffer.size())) > 0) {
                    std::fwrite(buffer.data(), 1, static_cast<size_t>(got), target);
                }
                std::fclose(target);
                zip_fclose(entry);
            }
            // zip_discard closes the read-only archive without writing anything back.
            if (zip)
                zip_discard(zip);
            fs::remove(zipPath);
        }
        fs::remove_all(program.file("update"));
        state.PauseTiming();
        CountFiles(state, program.file("data"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * kFileSize);
}

// Mode 2 over an up-to-date installation of 1000 MiB: every file's checksum is read and compared.
void BM_CheckMode2Installation(benchmark::State& state) {
    test::TempDir program;
    std::vector<std::string> records;
    // All 100 files get the same 10 MiB, made once with seed 7.
    const std::string bytes = FileBytes(7, kCheckFileSize);
    for (int i = 0; i < kCheckFiles; ++i) {
        const std::string name = "c" + std::to_string(i) + ".bin";
        std::FILE* f = std::fopen(program.file(name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // Builds a "|"-separated line holding the relative path, the file's CRC text from
        // GetFileCRCText and a final field of 2. The lines are built before timing, so only the
        // checks are measured.
        records.push_back(".\\" + name + "|0|" + GetFileCRCText(program.file(name)) + "|u|0|2");
    }
    for (auto _ : state) {
        int needed = 0;
        for (const auto& record : records)
            needed += loading::LineNeedsUpdate(record, program.file());
        if (needed != 0)
            state.SkipWithError("an up-to-date file was reported as needed");
    }
    // Each iteration is credited with 100 × 10 MiB = 1000 MiB of checked files.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCheckFiles *
                            static_cast<int64_t>(kCheckFileSize));
}

// UseRealTime reports wall time, because the work runs outside the benchmark thread's CPU time.
BENCHMARK(BM_UpdaterRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PlainCurlAndLibzip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CheckMode2Installation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.benchmark_name().find("UpdaterRun") != std::string::npos)
                gOurs = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("PlainCurl") != std::string::npos)
                gReference = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Global libcurl setup must come before BM_PlainCurlAndLibzip creates any easy handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A ratio below 1 means the updater finished faster than the plain download-and-unzip loop.
    if (gOurs > 0 && gReference > 0) {
        std::printf("time ratio updater run / plain libcurl + libzip: %.2f (goal <= 1.2)\n",
                    gOurs / gReference);
    }
    benchmark::Shutdown();
    return 0;
}
