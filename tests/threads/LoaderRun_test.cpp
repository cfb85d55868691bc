// Whole runs of the updater's workers against the fixture server: speed test, failover, manifest,
// downloads and extractions, driven by the headless loop that plays the window.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "CodePage.h"
#include "FixtureServer.h"
#include "HeadlessLoader.h"
#include "Process.h"
#include "Settings.h"
#include "TempDir.h"
#include "Ucommon.h"
#include "UpdateManifest.h"
#include "WorkerThread.h"
#include "ZipBuilder.h"

namespace lumio::loading {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::WorkerThread;
using test::FixtureServer;
using test::ReadFileBytes;
using test::TempDir;

// SetManifest serves the manifest under each mirror at this path, for example
// "/m1/update/filelist.dat", and SetUp passes the same path through LUMIO_MANIFEST_PATH.
constexpr char kManifestPath[] = "update/filelist.dat";
const std::string kDeadAddress = "http://127.0.0.1:1/";  // nothing listens on port 1

// The loader's status text for a percentage in the ANSI code page, in the form that
// loader->statuses() records.
std::string Status(int percent) {
    return codepage::Ansi("已加载 ") + std::to_string(percent) + "%";
}

// A ZIP archive of exactly `size` bytes holding one stored file.
std::string ArchiveOfSize(const TempDir& dir, std::size_t size, const std::string& entry) {
    // First the archive is written with an empty stored entry to measure its fixed overhead. Then
    // it is rewritten with size - overhead filler bytes. Because the entry is stored uncompressed,
    // the archive grows by the data alone: an empty archive of 110 bytes and a size of 300 give
    // 190 'z's. The check at the end confirms the exact size.
    const std::string path = dir.file("sized.zip");
    test::WriteZip(path, {{.name = entry, .data = "", .store = true}});
    const std::size_t overhead = ReadFileBytes(path).size();
    // size must be at least the overhead of the empty archive, or size - overhead below has no
    // meaning.
    EXPECT_LE(overhead, size);
    test::WriteZip(path,
                   {{.name = entry, .data = std::string(size - overhead, 'z'), .store = true}});
    std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

// Every call reuses "built.zip" in dir and returns its bytes, so the file on disk is only a
// scratch copy.
std::string Archive(const TempDir& dir, const std::vector<test::ZipEntrySpec>& entries) {
    const std::string path = dir.file("built.zip");
    test::WriteZip(path, entries);
    return ReadFileBytes(path);
}

class LoaderRunTest : public ::testing::Test {
protected:
    // One fixture server serves the whole suite; each SetUp clears its content and its request
    // log.
    static void SetUpTestSuite() { server_ = std::make_unique<FixtureServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    // The stop flag is reset first, since an earlier run may have asked every worker to stop. The
    // mirrors point at /m1/ and /m2/ of the fixture server. The site address on port 9 is only
    // checked as the address the open hook receives.
    void SetUp() override {
        WorkerThread::ResetStopFlag();
        server_->Clear();
        server_->Requests(true);
        UseMirrors(server_->Url("/m1/"), server_->Url("/m2/"));
        setenv("LUMIO_MANIFEST_PATH", kManifestPath, 1);
        setenv("LUMIO_SITE_URL", "http://127.0.0.1:9/site/", 1);
    }
    // TearDown waits for every worker before the hooks are cleared. The hooks of the visible-run
    // test capture that test's locals by reference, so they must not outlive it.
    void TearDown() override {
        EXPECT_TRUE(WorkerThread::WaitForAll(10s));
        WorkerThread::ResetStopFlag();
        platform::SetStartProgramHook({});
        platform::SetOpenAddressHook({});
    }

    static void UseMirrors(const std::string& m1, const std::string& m2) {
        setenv("LUMIO_MIRROR1_URL", m1.c_str(), 1);
        setenv("LUMIO_MIRROR2_URL", m2.c_str(), 1);
    }
    static void SetManifest(const char* mirror, const std::string& text,
                            const std::string& options = {}) {
        server_->Set(std::string("/") + mirror + "/" + kManifestPath, text, options);
    }
    // Only the target, the address and the byte count are filled in; the other fields are left at
    // zero or empty.
    static ManifestRecord Record(std::string target, std::string url, std::int32_t bytes) {
        return {std::move(target), 0, "", std::move(url), bytes, 0};
    }
    // Counts exact request lines such as "GET /m1/update/filelist.dat" logged since the last
    // Requests(true).
    static int CountRequests(const std::string& line) {
        auto all = server_->Requests();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }

    // A silent run over `program`; the limits shortened so that stalls end quickly.
    static std::unique_ptr<HeadlessLoader> Loader(const TempDir& program,
                                                  std::vector<std::string> args = {"-checkdata"}) {
        // A run ends by asking every worker of the process to stop; this one starts afresh.
        WorkerThread::ResetStopFlag();
        // program.file() hands the loader the directory with a trailing separator.
        auto loader = std::make_unique<HeadlessLoader>(program.file(), std::move(args));
        // The shortened read limits end the cases served with "midstall=20000" within about 700
        // ms, not 20 s.
        loader->state().limits.manifestRead = 700ms;
        loader->state().limits.manifestTotal = 5s;
        loader->state().limits.downloadRead = 700ms;
        return loader;
    }

    static std::unique_ptr<FixtureServer> server_;
};
std::unique_ptr<FixtureServer> LoaderRunTest::server_;

// ---- speed test ---------------------------------------------------------------------------------

TEST_F(LoaderRunTest, SpeedTestTimesTheAnswerAndSortsFastestFirst) {
    // The options are fixture-server options for each mirror's manifest. "cl" sets the content
    // length and "stall" delays the answer in milliseconds.
    struct Case {
        const char* options1;
        const char* options2;
        bool failed1, failed2;
        bool secondFirst;  // mirror 2 sorted before mirror 1
    } cases[] = {
        {"cl=0", "cl=none", true, true, false},          // no or zero length: failed; order kept
        {"stall=300", "stall=120", false, false, true},  // 300 vs 120 ms
        {"status=500", "", true, false, true},
        {"status=404", "status=404", true, true, false},
    };
    for (const auto& c : cases) {
        SetManifest("m1", "manifest body", c.options1);
        SetManifest("m2", "manifest body", c.options2);
        TempDir program;
        auto loader = Loader(program);
        auto& state = loader->state();
        loader->core().FormCreate();
        // FormCreate starts both speed tests, and FFinishedTests counts the ones that have ended.
        while (state.FFinishedTests.load() != 2)
            std::this_thread::sleep_for(5ms);
        // The address in slot 1 is kept before sorting so that a swap of the two mirrors can be
        // seen afterwards.
        const std::string address1 = state.FServers[1].Address;
        const std::int32_t e1 = state.FServers[1].Elapsed, e2 = state.FServers[2].Elapsed;
        EXPECT_EQ(e1 == kFailedTest, c.failed1) << c.options1 << " " << e1;
        EXPECT_EQ(e2 == kFailedTest, c.failed2) << c.options2 << " " << e2;
        // After sorting, slot 1 holds the smaller elapsed time. When both failed, both hold
        // kFailedTest and the order is kept.
        loader->core().SortServers();
        EXPECT_EQ(state.FServers[1].Address != address1, c.secondFirst) << c.options1;
        EXPECT_LE(state.FServers[1].Elapsed, state.FServers[2].Elapsed);
        // Only the stall case has known timings: a 300 ms stall must measure at least 300, and the
        // 120 ms one at least 120 but under 300.
        if (std::string(c.options1) == "stall=300") {
            EXPECT_GE(e1, 300);
            EXPECT_GE(e2, 120);
            EXPECT_LT(e2, 300);
        }
        // The workers must end before this case's TempDir is removed and the next case changes the
        // manifests.
        ASSERT_TRUE(WorkerThread::WaitForAll(5s));
    }
    // The test asks with HEAD and the four fixed headers.
    std::string log = server_->RequestLogText();
    EXPECT_NE(log.find("HEAD /m1/update/filelist.dat"), std::string::npos);
    EXPECT_NE(log.find("Accept-Language: zh-cn"), std::string::npos);
    EXPECT_NE(log.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_NE(log.find("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; "
                       "Maxthon; .NET CLR 1.1.4322)"),
              std::string::npos);
}

// ---- failover -----------------------------------------------------------------------------------

TEST_F(LoaderRunTest, BothTestsFailedAsksMirrorOneAndSkipsMirrorTwo) {
    SetManifest("m1", "x", "status=404");
    SetManifest("m2", "x", "status=404");
    TempDir program;
    auto loader = Loader(program);
    // With both speed tests failed, the run asks mirror 1 alone. FServerIndex ends at 3, past both
    // mirrors.
    EXPECT_TRUE(loader->Run(20s));
    EXPECT_EQ(CountRequests("GET /m1/update/filelist.dat"), 1);
    EXPECT_EQ(CountRequests("GET /m2/update/filelist.dat"), 0);  // 100000 ≥ 10000
    EXPECT_EQ(loader->state().FServerIndex.load(), 3);
    // Only the initial loading status is shown, because no download ran.
    EXPECT_EQ(loader->statuses(), std::vector<std::string>{codepage::Ansi("加载中...")});
}

TEST_F(LoaderRunTest, FailoverSkipsAMirrorMeasuredAtTenSecondsOrMore) {
    // Mirror 2 serves an empty manifest, so asking it finishes the run.
    SetManifest("m2", "");
    for (std::int32_t elapsed : {10000, 9999}) {
        server_->Requests(true);
        TempDir program;
        auto loader = Loader(program);
        auto& state = loader->state();
        // This sets the state as if mirror 1 had just failed, and a single Timer1Timer tick then
        // moves on to mirror 2. At 10000 mirror 2 is skipped without a request and FMirrorFailed
        // stays set. At 9999 mirror 2 is asked and its empty manifest finishes the run.
        state.FManifestPath = kManifestPath;
        state.FServers[2].Address = settings::StoredMirror2();
        state.FServers[2].Elapsed = elapsed;
        state.FServerIndex = 1;
        state.FMirrorFailed = true;
        loader->core().Timer1Timer();
        EXPECT_EQ(state.FServerIndex.load(), 2);
        ASSERT_TRUE(WorkerThread::WaitForAll(5s));
        EXPECT_EQ(state.FMirrorFailed.load(), elapsed >= 10000) << elapsed;
        EXPECT_EQ(CountRequests("GET /m2/update/filelist.dat"), elapsed >= 10000 ? 0 : 1);
        EXPECT_EQ(state.FFinished.load(), elapsed < 10000);  // an empty manifest: done
    }
}

TEST_F(LoaderRunTest, BadManifestOnMirrorOneFailsOverToMirrorTwo) {
    TempDir files;
    server_->Set("/a1.zip", Archive(files, {{.name = "app.dat", .data = "from mirror 1"}}));
    server_->Set("/a2.zip", Archive(files, {{.name = "app.dat", .data = "from mirror 2"}}));
    // The two manifests differ only in the archive address, so the installed content tells which
    // mirror's manifest was used.
    const std::string good1 = WriteManifest({Record(".\\app.dat", server_->Url("/a1.zip"), 10)});
    const std::string good2 = WriteManifest({Record(".\\app.dat", server_->Url("/a2.zip"), 10)});
    struct Case {
        const char* why;
        std::string manifest1;
        std::string options1;
    } cases[] = {
        {"bad hex after a good line", good1 + "0G\r\n", ""},
        {"non-numeric mode", good1 + EncryptString(".\\x|0||u|0|zero") + "\r\n", ""},
        {"non-numeric size in mode 1", good1 + EncryptString(".\\x|big||u|0|1"), ""},
        {"binary", std::string("\x01\x02\xFF\x80 binary", 11), ""},
        {"HTTP error", good1, "status=500"},
        {"redirect", good1, "status=302&hdr=Location:/m2/update/filelist.dat"},
        {"stalled body", good1 + std::string(4000, '\n'), "midstall=20000"},
    };
    // In each case mirror 1's manifest is broken in one way and mirror 2's is good. The result
    // must be mirror 2's file with the update work directory removed.
    for (const auto& c : cases) {
        SetManifest("m1", c.manifest1, c.options1);
        SetManifest("m2", good2);
        TempDir program;
        auto loader = Loader(program);
        EXPECT_TRUE(loader->Run(20s)) << c.why;
        EXPECT_EQ(ReadFileBytes(program.file("app.dat")), "from mirror 2") << c.why;
        EXPECT_FALSE(fs::exists(program.file("update"))) << c.why;
    }
}

// The same program directory serves every case, so present.dat stays present. A mirror 2 request
// would show that a manifest was taken for a failure.
TEST_F(LoaderRunTest, ManifestsThatListNothingToDoEndTheRun) {
    TempDir program;
    program.write("present.dat", "here");
    struct Case {
        const char* why;
        std::string manifest;
    } cases[] = {
        {"empty", ""},
        {"blank lines", "\r\n\r\n"},
        {"short and unknown-mode records", EncryptString(".\\a|1|2|3|4") + "\n" +
                                               EncryptString("no fields") + "\n" +
                                               EncryptString(".\\b|1|2|u|4|7")},
        {"present file in mode 0", EncryptString(".\\present.dat|1|2|u|4|0")},
        {"NUL before a bad line", EncryptString(".\\present.dat|1|2|u|4|0") + '\0' + "ZZZZ"},
    };
    for (const auto& c : cases) {
        SetManifest("m1", c.manifest);
        auto loader = Loader(program);
        EXPECT_TRUE(loader->Run(20s)) << c.why;
        EXPECT_TRUE(loader->statuses().empty()) << c.why;  // no download ran
        EXPECT_EQ(CountRequests("GET /m2/update/filelist.dat"), 0) << c.why;
    }
}

// ---- downloads and extraction -------------------------------------------------------------------

TEST_F(LoaderRunTest, StatusCountsFilesAndBarCountsBytes) {
    // The archives' exact sizes match the records' byte counts, 1000 in total, so each bar value
    // is a whole percentage of bytes.
    TempDir files;
    server_->Set("/100.zip", ArchiveOfSize(files, 100, "a"));
    server_->Set("/300.zip", ArchiveOfSize(files, 300, "b"));
    server_->Set("/600.zip", ArchiveOfSize(files, 600, "c"));
    struct Case {
        const char* why;
        std::string second;  // address of the second archive
        std::vector<int> bars;
        bool secondInstalled;
    } cases[] = {
        {"all arrive", server_->Url("/300.zip"), {10, 40, 100, 100}, true},
        {"second unreachable", kDeadAddress + "300.zip", {10, 100, 100}, false},
        {"second not found", server_->Url("/missing.zip"), {10, 10, 100, 100}, false},
    };
    // In "second unreachable" the bar reads 10 after a and 100 after c. Without b's 300 bytes it
    // would read 70 (700 of 1000), so a record's share counts even when nothing arrives.
    for (const auto& c : cases) {
        SetManifest("m1", WriteManifest({Record(".\\a", server_->Url("/100.zip"), 100),
                                         Record(".\\b", c.second, 300),
                                         Record(".\\c", server_->Url("/600.zip"), 600)}));
        TempDir program;
        auto loader = Loader(program);
        EXPECT_TRUE(loader->Run(20s)) << c.why;
        // Statuses count files, not bytes: three records give 0, 50 and 100 whether or not a
        // download fails.
        EXPECT_EQ(loader->statuses(),
                  (std::vector<std::string>{Status(0), Status(50), Status(100)}))
            << c.why;
        // The last 100 is the close sequence's. A 404 answer's body ("not found", 9 bytes) counts
        // as a transfer too, beside the record's share.
        EXPECT_EQ(loader->bars(), c.bars) << c.why;
        EXPECT_TRUE(fs::exists(program.file("a")));
        EXPECT_EQ(fs::exists(program.file("b")), c.secondInstalled) << c.why;
        EXPECT_TRUE(fs::exists(program.file("c")));
        EXPECT_FALSE(fs::exists(program.file("update")));
    }
}

// A single record shows 1% as its status. A byte total of 0 gives a full bar, 100, on its only
// transfer and again at the close.
TEST_F(LoaderRunTest, OneRecordShowsOnePercentAndAnUncountableTotalShowsAFullBar) {
    TempDir files;
    server_->Set("/one.zip", Archive(files, {{.name = "one", .data = "1"}}));
    struct Case {
        std::string bytes;          // field 4
    } cases[] = {{"0"}, {"many"}};  // a count that is not a number counts as 0 bytes
    for (const auto& c : cases) {
        SetManifest("m1",
                    EncryptString(".\\one|0||" + server_->Url("/one.zip") + "|" + c.bytes + "|0"));
        TempDir program;
        auto loader = Loader(program);
        EXPECT_TRUE(loader->Run(20s)) << c.bytes;
        EXPECT_EQ(loader->statuses(), std::vector<std::string>{Status(1)});
        EXPECT_EQ(loader->bars(), (std::vector<int>{100, 100}));
        EXPECT_EQ(ReadFileBytes(program.file("one")), "1") << c.bytes;
    }
}

// The archive holds a directory entry, a nested file, files that replace existing ones in data/, a
// read-only target and an entry escaping upward. The record's target .\data\target.txt makes data/
// the extraction folder.
TEST_F(LoaderRunTest, ArchivesUnpackIntoTheTargetsFolderKeepingReadOnlyFiles) {
    TempDir files;
    server_->Set("/data.zip", Archive(files, {
                                                 {.name = "sub/", .directory = true},
                                                 {.name = "sub/inner.txt", .data = "inner"},
                                                 {.name = "target.txt", .data = "target"},
                                                 {.name = "rw.txt", .data = "new rw"},
                                                 {.name = "ro.txt", .data = "new ro"},
                                                 {.name = "../outside.txt", .data = "evil"},
                                             }));
    SetManifest("m1", WriteManifest({Record(".\\data\\target.txt", server_->Url("/data.zip"), 1)}));
    TempDir program;
    program.write("data/rw.txt", "old rw");
    const std::string ro = program.write("data/ro.txt", "old ro");
    // The read-only file must keep its old content after the run. TempDir's destructor gives the
    // permission back so that it can be removed.
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    // A larger leftover of an earlier run where the archive goes: it must not spoil the new one.
    program.write("update/0.zip", std::string(200000, 'x'));

    auto loader = Loader(program);
    EXPECT_TRUE(loader->Run(20s));
    EXPECT_EQ(ReadFileBytes(program.file("data/target.txt")), "target");
    EXPECT_EQ(ReadFileBytes(program.file("data/sub/inner.txt")), "inner");
    EXPECT_EQ(ReadFileBytes(program.file("data/rw.txt")), "new rw");
    EXPECT_EQ(ReadFileBytes(ro), "old ro");
    EXPECT_FALSE(fs::exists(program.file("outside.txt")));
    EXPECT_FALSE(fs::exists(program.file("update")));
}

TEST_F(LoaderRunTest, DamagedArchivesStalledDownloadsAndNoWorkDirectoryStillEndTheRun) {
    TempDir files;
    server_->Set("/good.zip", Archive(files, {{.name = "good", .data = "good"}}));
    // The damaged archive starts with a ZIP signature but holds no archive.
    server_->Set("/damaged.zip", "PK\x03\x04 this is no archive");
    // The stalled archive stops mid-body for 20 s, and the 700 ms download read limit ends it.
    server_->Set("/stalled.zip",
                 Archive(files, {{.name = "stalled", .data = std::string(5000, 's')}}),
                 "midstall=20000");
    SetManifest("m1", WriteManifest({Record(".\\damaged", server_->Url("/damaged.zip"), 1),
                                     Record(".\\stalled", server_->Url("/stalled.zip"), 1),
                                     Record(".\\good", server_->Url("/good.zip"), 1)}));
    // With a plain file named "update" where the work directory goes, even the good archive cannot
    // be installed, yet the run must end and that file must be gone.
    for (bool blockWorkDir : {false, true}) {
        TempDir program;
        if (blockWorkDir)
            program.write("update", "a file where the work directory goes");
        auto loader = Loader(program);
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(loader->Run(20s));
        // Well under the 20 s stall, which shows the read limit ended the download.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        // One status per record, failed ones included.
        EXPECT_EQ(loader->statuses().size(), 3u);
        EXPECT_FALSE(fs::exists(program.file("damaged")));
        EXPECT_FALSE(fs::exists(program.file("stalled")));
        EXPECT_EQ(fs::exists(program.file("good")), !blockWorkDir);
        EXPECT_FALSE(fs::exists(program.file("update")));
    }
}

TEST_F(LoaderRunTest, WindowStaysOpenUntilTheLastExtractionHasFinished) {
    TempDir files;
    server_->Set("/x.zip", Archive(files, {{.name = "x", .data = "x"}}));
    server_->Set("/y.zip", Archive(files, {{.name = "y", .data = "y"}}));
    SetManifest("m1", WriteManifest({Record(".\\x", server_->Url("/x.zip"), 1),
                                     Record(".\\y", server_->Url("/y.zip"), 1)}));
    TempDir program;
    std::atomic<HeadlessLoader*> running{nullptr};
    std::atomic<bool> closed{false};

    // Holding ExtractLock keeps every extraction waiting, so the downloads can finish while both
    // extractions stay pending.
    std::unique_lock extractions(ExtractLock());  // every extraction waits
    std::thread window([&] {
        auto loader = Loader(program);
        // The loader is published through an atomic, because the test thread reads its state while
        // the window thread runs it.
        running = loader.get();
        closed = loader->Run(30s);
        running = nullptr;
    });
    while (!running)
        std::this_thread::sleep_for(5ms);
    auto& state = running.load()->state();
    // The test waits until the manifest is done and both extractions are queued before it checks
    // that the window stays open.
    while (!(state.FFinished && state.FPendingExtractions.load() == 2)) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(1000ms);  // several Timer1 ticks
    EXPECT_FALSE(closed.load());
    EXPECT_TRUE(state.FBusy());
    // Releasing the lock lets both extractions run. Run then returns true and the thread can be
    // joined.
    extractions.unlock();
    window.join();
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(ReadFileBytes(program.file("x")), "x");
    EXPECT_EQ(ReadFileBytes(program.file("y")), "y");
}

// ---- the end of a run ---------------------------------------------------------------------------

TEST_F(LoaderRunTest, VisibleRunsStartVidoraWithTheTokenOrOpenTheSite) {
    SetManifest("m1", "");
    std::mutex mutex;
    std::vector<platform::StartRequest> started;
    std::vector<std::string> opened;
    // The hooks record each start request and opened address instead of acting on them. The mutex
    // guards the vectors between the hook calls and the checks below.
    platform::SetStartProgramHook([&](const platform::StartRequest& r) {
        std::lock_guard lock(mutex);
        started.push_back(r);
    });
    platform::SetOpenAddressHook([&](const std::string& a) {
        std::lock_guard lock(mutex);
        opened.push_back(a);
    });
    // Only an exact "-checkdata" as the first argument suppresses both actions. Otherwise vidora
    // is started when it is present, and the site is opened when it is absent.
    struct Case {
        std::vector<std::string> args;
        bool vidoraPresent;
        int starts, opens;
    } cases[] = {
        {{}, true, 1, 0},
        {{"-load"}, true, 1, 0},
        {{"-CHECKDATA"}, true, 1, 0},           // case-sensitive
        {{"-load", "-checkdata"}, true, 1, 0},  // only the first argument counts
        {{}, false, 0, 1},
        {{"-checkdata"}, true, 0, 0},
        {{"-checkdata"}, false, 0, 0},
    };
    for (const auto& c : cases) {
        started.clear();
        opened.clear();
        TempDir program;
        if (c.vidoraPresent)
            program.write("vidora", "stand-in");
        auto loader = Loader(program, c.args);
        // The token is read before and after the run, and the started argument must match one of
        // them, since the run may change it.
        const std::string before = LaunchToken();
        EXPECT_TRUE(loader->Run(20s));
        const std::string after = LaunchToken();
        std::lock_guard lock(mutex);
        ASSERT_EQ(static_cast<int>(started.size()), c.starts) << testing::PrintToString(c.args);
        ASSERT_EQ(static_cast<int>(opened.size()), c.opens);
        if (c.starts) {
            EXPECT_EQ(started[0].program, program.file("vidora"));
            ASSERT_EQ(started[0].args.size(), 1u);
            // The started program gets exactly one argument, the launch token, and runs in the
            // program directory.
            EXPECT_TRUE(started[0].args[0] == before || started[0].args[0] == after);
            EXPECT_EQ(started[0].workDir, program.file());
        }
        if (c.opens) {
            EXPECT_EQ(opened[0], "http://127.0.0.1:9/site/");
        }
    }
}

TEST_F(LoaderRunTest, BothMirrorsDownEndsTheRun) {
    // Both mirrors point at port 1, so every request fails, and the run must still finish.
    UseMirrors(kDeadAddress + "a/", kDeadAddress + "b/");
    TempDir program;
    auto loader = Loader(program);
    EXPECT_TRUE(loader->Run(30s));
    EXPECT_TRUE(loader->state().FFinished.load());
}

}  // namespace
}  // namespace lumio::loading
