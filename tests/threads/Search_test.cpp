// Whole searches, headless: the coordinator and its workers against the fixture server, with the
// test thread as the window thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

#include "CodePage.h"
#include "Dispatcher.h"
#include "FixtureServer.h"
#include "SearchRequest.h"
#include "SearchState.h"
#include "WorkerThread.h"

namespace lumio::vidora {
namespace {

using namespace std::chrono_literals;
using platform::QueueDispatcher;
using platform::WorkerThread;
using test::FixtureServer;

std::string Hash(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%032X", n);
    return text;
}

std::string Link(const std::string& name, const std::string& size, int hash) {
    return "ed2k://|file|" + name + "|" + size + "|" + Hash(hash) + "|";
}

class SearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<FixtureServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        setenv("LUMIO_SEARCH_HOST", server_->Host().c_str(), 1);
        server_->Clear();
        server_->Requests(true);
        dispatcher_ = std::make_shared<QueueDispatcher>();
        state_ = std::make_shared<TSearchState>();
    }
    void TearDown() override {
        // Whatever a test left running ends here, so the next one starts clean.
        WorkerThread::RequestStopAll();
        dispatcher_->Shutdown();
        EXPECT_TRUE(WorkerThread::WaitForAll(5s));
        WorkerThread::ResetStopFlag();
        unsetenv("LUMIO_SEARCH_HOST");
    }

    // The page p of the keyword's search, as the search site would be asked for it.
    static std::string Target(const std::string& keyword, int p) {
        return "//search/" + FormEncode(keyword) + "?page=" + std::to_string(p) + "&mode=auto";
    }

    // Runs the window thread's loop until the search has ended; false on time-out.
    bool RunUntilDone(std::chrono::milliseconds limit = 20s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (state_->FSearching.load()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            dispatcher_->RunPending();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::vector<std::string> Links() const {
        std::vector<std::string> out;
        for (int i = 0; i < state_->SeedListLength(); ++i)
            out.push_back(state_->GetSeed(i)->Link);
        return out;
    }

    static std::unique_ptr<FixtureServer> server_;
    std::shared_ptr<QueueDispatcher> dispatcher_;
    std::shared_ptr<TSearchState> state_;
};
std::unique_ptr<FixtureServer> SearchTest::server_;

TEST_F(SearchTest, TenPagesFiveWorkers) {
    // Page p holds links p*10 .. p*10+4; page 2 also repeats a link of page 1 in another case,
    // page 3 has a zero-size link whose hash comes back later with a size, and page 5 fails.
    std::set<std::string> expected;
    for (int p = 1; p <= 10; ++p) {
        std::string page = "<html>\r\n";
        for (int k = 0; k < 5; ++k) {
            std::string link = Link("p" + std::to_string(p) + "_" + std::to_string(k) + ".avi",
                                    "1000", p * 10 + k);
            page += "<a href=\"" + link + "/\">x</a>\r\n";
            if (p != 5)
                expected.insert(link);
        }
        if (p == 2) {  // a link of page 1 again, its hash in lower case
            std::string dup = "ed2k://|file|dup.mkv|5|" + Hash(10) + "|";
            for (auto& c : dup)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            page += dup + "\n";
        }
        if (p == 3)
            page += Link("zero.avi", "0", 999) + Link("late.avi", "77", 999);
        server_->Set(Target("kw", p), page, p == 5 ? "status=500" : "");
    }

    ASSERT_EQ(BeginSearch(state_, "kw", "10", dispatcher_), SearchStart::Started);
    EXPECT_TRUE(state_->FSearching);
    ASSERT_TRUE(RunUntilDone());

    EXPECT_EQ(state_->FPagesDone.load(), 10 + 5);
    std::vector<std::string> links = Links();
    std::set<std::string> got(links.begin(), links.end());
    EXPECT_EQ(links.size(), expected.size());  // no duplicate, neither late.avi nor zero.avi
    // Pages are fetched at once, so either the first link of page 1 or its repeat on page 2 is
    // accepted first; the other is dropped.
    const std::string first = *expected.find(Link("p1_0.avi", "1000", 10));
    if (!got.count(first)) {
        std::string repeat = "ed2k://|file|dup.mkv|5|" + Hash(10) + "|";
        for (auto& c : repeat)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(got.erase(repeat), 1u);
        got.insert(first);
    }
    EXPECT_EQ(got, expected);
    for (int i = 0; i < state_->SeedListLength(); ++i)
        EXPECT_EQ(state_->GetSeed(i)->Number, i + 1);

    // Every page was asked for once, with the doubled slash.
    auto requests = server_->Requests();
    EXPECT_EQ(requests.size(), 10u);
    for (int p = 1; p <= 10; ++p) {
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET " + Target("kw", p)), 1) << p;
    }
    BatchTick tick = BatchTimerTick(*state_);
    EXPECT_EQ(tick.kind, BatchTick::Finished);
    EXPECT_EQ(tick.text, "kw");
}

TEST_F(SearchTest, ThreePagesRunThreeWorkers) {
    for (int p = 1; p <= 3; ++p)
        server_->Set(Target("three", p), Link("f.avi", "1", p));
    ASSERT_EQ(BeginSearch(state_, "three", "3", dispatcher_), SearchStart::Started);
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(state_->FPagesDone.load(), 3 + 3);
    EXPECT_EQ(state_->SeedListLength(), 3);
}

TEST_F(SearchTest, DepthZeroEndsAtOnceAndANewSearchClearsTheOld) {
    state_->AddSeed(Link("old.avi", "1", 1));
    ASSERT_EQ(BeginSearch(state_, "x", "0", dispatcher_), SearchStart::Started);
    ASSERT_TRUE(RunUntilDone(2s));
    EXPECT_EQ(state_->SeedListLength(), 0);
    EXPECT_EQ(state_->FPagesDone.load(), 0);
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(SearchTest, EveryFetchFailingEndsWithAnEmptyList) {
    setenv("LUMIO_SEARCH_HOST", "127.0.0.1:1", 1);  // nothing listens there
    ASSERT_EQ(BeginSearch(state_, "gone", "7", dispatcher_), SearchStart::Started);
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(state_->SeedListLength(), 0);
    EXPECT_EQ(state_->FPagesDone.load(), 7 + 5);
}

TEST_F(SearchTest, ProgressIsShownWhileRunning) {
    for (int p = 1; p <= 4; ++p)
        server_->Set(Target("slow", p), Link("s.avi", "1", p), "stall=300");
    ASSERT_EQ(BeginSearch(state_, "slow", "4", dispatcher_), SearchStart::Started);
    EXPECT_EQ(BatchTimerTick(*state_).kind, BatchTick::Unchanged);  // no cycle done yet
    bool sawProgress = false;
    while (state_->FSearching) {
        dispatcher_->RunPending();
        BatchTick tick = BatchTimerTick(*state_);
        if (tick.kind == BatchTick::Progress) {
            sawProgress = true;
            EXPECT_EQ(tick.text.rfind(codepage::Ansi(kSearchingText), 0), 0u);
        }
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(state_->SeedListLength(), 4);
}

TEST_F(SearchTest, ClosingDuringAStalledSearchEndsWithinASecond) {
    for (int p = 1; p <= 10; ++p)
        server_->Set(Target("stall", p), Link("s.avi", "1", p), "stall=30000");
    ASSERT_EQ(BeginSearch(state_, "stall", "10", dispatcher_), SearchStart::Started);
    std::this_thread::sleep_for(300ms);  // the workers are waiting for the server now
    // The window closes and releases its state; the threads keep what they still use alive.
    auto start = std::chrono::steady_clock::now();
    WorkerThread::RequestStopAll();
    dispatcher_->Shutdown();
    std::weak_ptr<TSearchState> watch = state_;
    state_.reset();
    EXPECT_TRUE(WorkerThread::WaitForAll(1s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(watch.expired());  // released by the last thread that held it
    state_ = std::make_shared<TSearchState>();
}

TEST_F(SearchTest, ClosingWhileTheWindowStillRunsItsLoop) {
    for (int p = 1; p <= 6; ++p)
        server_->Set(Target("live", p), Link("s.avi", "1", p), "stall=30000");
    ASSERT_EQ(BeginSearch(state_, "live", "6", dispatcher_), SearchStart::Started);
    std::this_thread::sleep_for(200ms);
    WorkerThread::RequestStopAll();
    // The end notifications still run on the window thread until the coordinator has ended.
    ASSERT_TRUE(RunUntilDone(1s));
    EXPECT_TRUE(WorkerThread::WaitForAll(1s));
}

TEST_F(SearchTest, ASearchWhoseWindowIsGoneStillEnds) {
    // The dispatcher is shut down without a stop request: the end notifications are dropped, and
    // the coordinator ends once its workers are released.
    for (int p = 1; p <= 5; ++p)
        server_->Set(Target("orphan", p), Link("o.avi", "1", p), "stall=200");
    ASSERT_EQ(BeginSearch(state_, "orphan", "5", dispatcher_), SearchStart::Started);
    dispatcher_->Shutdown();
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (state_->FSearching && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(state_->FSearching);
    EXPECT_EQ(state_->SeedListLength(), 5);
}

}  // namespace
}  // namespace lumio::vidora
