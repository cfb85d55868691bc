// The search page of the main window on the offscreen platform: searches against the fixture
// server, the results list and its menu, and files dropped on the window.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "CaptionBar.h"
#include "CodePage.h"
#include "FixtureServer.h"
#include "PlayerHandOff.h"
#include "Process.h"
#include "ProgramDir.h"
#include "SearchState.h"
#include "SeedListModel.h"
#include "StandinCalls.h"
#include "TempDir.h"
#include "TestPaths.h"
#include "Ucommon.h"
#include "Unit1.h"
#include "WorkerThread.h"

using lumio::codepage::Ansi;
using lumio::test::FixtureServer;
using lumio::test::ReadStandinCalls;
using lumio::test::TempDir;
using lumio::vidora::TAppForm;
using lumio::vidora::TSkinMessage;

namespace {

constexpr int kSearchTimeout = 30000;

std::string Hash(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%032X", n);
    return text;
}

std::string Link(const std::string& name, const std::string& size, int hash) {
    return "ed2k://|file|" + name + "|" + size + "|" + Hash(hash) + "|";
}

std::string PageOf(const std::vector<std::string>& links) {
    std::string page = "<html><body>\r\n";
    for (const auto& link : links)
        page += "<a href=\"" + link + "/\">down</a>\r\n";
    return page + "</body></html>";
}

// The search site's address of page p for a keyword given in UTF-8.
std::string Target(const std::string& keyword, int p) {
    return "//search/" + lumio::vidora::FormEncode(keyword) + "?page=" + std::to_string(p) +
           "&mode=auto";
}

QString Cell(const TAppForm& f, int row, int column) {
    const auto* model = f.SeedListModel();
    return model->data(model->index(row, column)).toString();
}

// Output of a command, or empty.
std::string Run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace

class VidoraSearchTest : public QObject {
    Q_OBJECT

private:
    FixtureServer server_;
    std::unique_ptr<TempDir> installDir_;
    std::unique_ptr<TAppForm> form_;
    std::vector<TSkinMessage::Request> messages_;
    TSkinMessage::Result answer_ = TSkinMessage::Result::No;
    std::vector<std::string> opened_;

    std::string programDir() const { return installDir_->file(); }

    // A fresh window over a fresh install directory with Player and, if given, a blocked list.
    void OpenWindow(const std::string& filterKeys = {}) {
        form_.reset();
        lumio::platform::WorkerThread::ResetStopFlag();
        installDir_ = std::make_unique<TempDir>();
        std::filesystem::copy_file(lumio::test::kStandinRecorder,
                                   installDir_->file(lumio::platform::ExecutableName("Player")));
        if (!filterKeys.empty())
            installDir_->write("FilterKeyList.dat", filterKeys);
        messages_.clear();
        form_ = std::make_unique<TAppForm>(
            lumio::vidora::TAppFormOptions{programDir(), "x", {"NO-LOADER-IMAGE", "0000"}});
        form_->Message1->SetAnswerHook([this](const TSkinMessage::Request& request) {
            messages_.push_back(request);
            return std::optional<TSkinMessage::Result>(answer_);
        });
        form_->show();
        form_->SkinForm1->tabs()->setCurrentIndex(1);
        QCOMPARE(form_->Page1->currentWidget(), form_->Tab2);
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    std::vector<std::string> PlayerArgs() const {
        std::vector<std::string> args;
        for (const auto& call : ReadStandinCalls(programDir()))
            args.push_back(call.args.empty() ? std::string("<none>") : call.args[0]);
        return args;
    }

    // The requests that reached the search site (the web views ask the same server for pages).
    std::vector<std::string> SearchRequests() {
        std::vector<std::string> out;
        for (auto& request : server_.Requests())
            if (request.rfind("GET //search/", 0) == 0)
                out.push_back(request);
        return out;
    }

    QLineEdit* KeywordLine() const { return form_->SearchKeyEdit->lineEdit(); }

    // Types keyword (UTF-8) into the box as a user would and presses Enter.
    void TypeAndEnter(const QString& keyword) {
        form_->activateWindow();
        KeywordLine()->setFocus();
        KeywordLine()->selectAll();
        KeywordLine()->insert(keyword);  // as typed (an input method commits Chinese whole)
        QTest::keyClick(KeywordLine(), Qt::Key_Return);
    }

    void WaitForSearchEnd() {
        QTRY_VERIFY_WITH_TIMEOUT(form_->SearchButton->isEnabled(), kSearchTimeout);
    }

    // The rows of a finished search over three pages with known results, keyword "movie".
    std::vector<std::string> SearchKnownRows() {
        const std::vector<std::string> links = {
            Link("%E7%94%B5%E5%BD%B1.mkv", "734003200", 1),  // UTF-8 name
            Link("beta.avi", "999", 2),
            Link("Alpha.AVI", "1000999", 3),
            Link("alpha+b.rmvb", "1000000", 4),
        };
        server_.Clear();
        server_.Set(Target("movie", 1), PageOf({links[0], links[1]}));
        server_.Set(Target("movie", 2), PageOf({links[2]}), "stall=300");
        server_.Set(Target("movie", 3), PageOf({links[3]}), "stall=600");
        form_->PageEdit->setValue(3);
        TypeAndEnter("movie");
        WaitForSearchEnd();
        return links;
    }

    QStringList Column(int column) const {
        QStringList out;
        for (int row = 0; row < form_->SeedListModel()->rowCount(); ++row)
            out << Cell(*form_, row, column);
        return out;
    }

    void ClickHeader(int column) {
        QHeaderView* header = form_->TempSeedListView->header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }

    bool HasMark(int column) const {
        return !form_->SeedListModel()
                    ->headerData(column, Qt::Horizontal, Qt::DecorationRole)
                    .isNull();
    }

    void Select(std::initializer_list<int> rows) {
        auto* view = form_->TempSeedListView;
        view->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Sends a drop of the given files (UTF-8 paths) on the window.
    void Drop(const std::vector<std::string>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        const QPointF at(form_->width() / 2.0, form_->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form_.get(), &drop);
    }

private slots:
    void initTestCase() {
        for (const char* name : {"LUMIO_APP_HOST", "LUMIO_PORTAL_HOST", "LUMIO_PLAYPAGE_HOST",
                                 "LUMIO_SITE_HOST", "LUMIO_SEARCH_HOST"}) {
            qputenv(name, QByteArray::fromStdString(server_.Host()));
        }
        lumio::platform::SetOpenAddressHook(
            [this](const std::string& address) { opened_.push_back(address); });
    }

    void cleanupTestCase() {
        form_.reset();
        lumio::platform::SetOpenAddressHook({});
    }

    void wholeSearchFromTypingToRows() {
        OpenWindow();
        TAppForm& f = *form_;
        // Ten pages; page 7 is slow, so the progress text can be seen, and page 4 fails.
        server_.Clear();
        for (int p = 1; p <= 10; ++p) {
            server_.Set(
                Target("电影", p),
                PageOf({Link("f" + std::to_string(p) + ".avi", std::to_string(p * 1000), p)}),
                p == 7 ? "stall=2500" : (p == 4 ? "status=500" : ""));
        }
        server_.Requests(true);
        KeywordLine()->setFocus();
        QCOMPARE(f.SearchKeyEdit->currentText(), QString());  // the placeholder went away
        TypeAndEnter("电影");
        QVERIFY(!f.SearchButton->isEnabled());
        QVERIFY(f.BatchTimer->isActive());
        QCOMPARE(f.SearchKeyEdit->currentText(), QString("正在玩命搜索中，请稍候..."));
        // Enter while the search runs does nothing.
        QTest::keyClick(KeywordLine(), Qt::Key_Return);
        QVERIFY(messages_.empty());
        const QRegularExpression progress("^正在玩命搜索中，请稍候\\.\\.\\.(\\d+)%$");
        QTRY_VERIFY_WITH_TIMEOUT(progress.match(f.SearchKeyEdit->currentText()).hasMatch(), 5000);
        const int percent = progress.match(f.SearchKeyEdit->currentText()).captured(1).toInt();
        QVERIFY(percent > 0 && percent <= 99);
        QCOMPARE(f.SeedListModel()->rowCount(), 0);  // rows appear only at the end
        // Header clicks and "清空列表" during the search: nothing shown, nothing asked.
        ClickHeader(1);
        ClickHeader(2);
        f.N2->trigger();
        QVERIFY(messages_.empty());
        QCOMPARE(f.SeedListModel()->rowCount(), 0);
        WaitForSearchEnd();

        QCOMPARE(f.SearchKeyEdit->currentText(), QString("电影"));
        QVERIFY(!f.BatchTimer->isActive());
        QCOMPARE(f.SeedListModel()->rowCount(), 9);
        QStringList names = Column(1);
        names.sort();
        QStringList expected;
        for (int p = 1; p <= 10; ++p)
            if (p != 4)
                expected << QString("f%1").arg(p);
        expected.sort();
        QCOMPARE(names, expected);
        // Numbers 1 to 9 without gaps (their order is that of the sorts clicked meanwhile).
        QList<int> numbers;
        for (const QString& number : Column(0))
            numbers << number.toInt();
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        for (int row = 0; row < 9; ++row) {
            const int p = Cell(f, row, 1).mid(1).toInt();
            QCOMPARE(Cell(f, row, 2), QString::fromStdString(lumio::codepage::AnsiToUtf8(
                                          lumio::FormatFileSize(p * 1000.0))));
            QCOMPARE(Cell(f, row, 3), QString(".avi"));
        }
        // Every page was asked for once, the keyword as UTF-8 bytes.
        std::vector<std::string> requests = SearchRequests();
        std::sort(requests.begin(), requests.end());
        std::vector<std::string> wanted;
        for (int p = 1; p <= 10; ++p)
            wanted.push_back("GET " + Target("电影", p));
        std::sort(wanted.begin(), wanted.end());
        QCOMPARE(requests, wanted);
        QCOMPARE(QString::fromStdString(Target("电影", 1)),
                 QString("//search/%e7%94%b5%e5%bd%b1?page=1&mode=auto"));

        // The keyword went into the drop-down list once, letter case ignored.
        QCOMPARE(f.SearchKeyEdit->count(), 1);
        server_.Set(Target("Movie", 1), PageOf({}));
        server_.Set(Target("movie", 1), PageOf({}));
        f.PageEdit->setValue(1);
        TypeAndEnter("Movie");
        WaitForSearchEnd();
        TypeAndEnter("movie");
        WaitForSearchEnd();
        QCOMPARE(f.SearchKeyEdit->count(), 2);
        QCOMPARE(f.SearchKeyEdit->itemText(1), QString("Movie"));
        QCOMPARE(f.SeedListModel()->rowCount(), 0);
    }

    void rowsDecodedAndSortedByEachColumn() {
        OpenWindow();
        TAppForm& f = *form_;
        SearchKnownRows();
        QCOMPARE(f.SeedListModel()->rowCount(), 4);
        // Column 0 shows the ascending mark before any click.
        QVERIFY(HasMark(0));
        QVERIFY(!HasMark(1));
        QStringList names = Column(1);
        QVERIFY(names.contains("电影"));
        QVERIFY(names.contains("alpha+b"));  // no '%' in the name: '+' stays
        QVERIFY(names.contains("Alpha"));
        const QRegularExpression numbers("^[1-4]$");
        for (const QString& number : Column(0))
            QVERIFY(numbers.match(number).hasMatch());

        struct Case {
            int column;
            QStringList expected;  // the clicked column, top to bottom
        };
        // The order flips on every click, whichever column is clicked.
        const std::vector<Case> cases = {
            // ascending; a-z taken as A-Z, and "Alpha" starts "alpha+b"
            {1, {"Alpha", "alpha+b", "beta", "电影"}},
            {1, {"电影", "beta", "alpha+b", "Alpha"}},  // descending
            {3, {".mkv", ".rmvb"}},                     // ascending: ".AVI" = ".avi" come first
            {0, {"4", "3", "2", "1"}},                  // descending
            {0, {"1", "2", "3", "4"}},                  // ascending
        };
        for (const auto& c : cases) {
            ClickHeader(c.column);
            if (c.column == 1) {
                // "Alpha" and "alpha+b": 'A' = 'a', then the shorter first.
                QCOMPARE(Column(1), c.expected);
            } else if (c.column == 3) {
                QCOMPARE(Column(3).mid(2), c.expected);
            } else {
                QCOMPARE(Column(0), c.expected);
            }
            for (int col = 0; col < 4; ++col)
                QCOMPARE(HasMark(col), col == c.column);
        }
        // Size: by whole thousands; 1,000,000 and 1,000,999 are equal, 999 is smaller.
        ClickHeader(2);  // descending
        QStringList bySize = Column(1);
        QCOMPARE(bySize.first(), QString("电影"));
        QCOMPARE(bySize.last(), QString("beta"));
        ClickHeader(2);  // ascending
        bySize = Column(1);
        QCOMPARE(bySize.first(), QString("beta"));
        QCOMPARE(bySize.last(), QString("电影"));
        QVERIFY(HasMark(2));

        const QDir dir(QString(lumio::test::kBinaryDir) + "/screenshots");
        QDir().mkpath(dir.path());
        Select({1});
        QTest::qWait(200);
        QVERIFY(f.grab().save(dir.filePath("vidora_search_results.png")));
    }

    void playAndDownloadTheFirstSelectedRow() {
        OpenWindow();
        TAppForm& f = *form_;
        SearchKnownRows();
        ClickHeader(0);  // ascending by number: row i holds result i+1
        QVERIFY(!HasMark(1));
        auto linkOf = [&](int row) { return f.SearchState().GetSeed(row)->Link; };

        // Nothing selected: nothing happens.
        f.TempSeedListView->clearSelection();
        f.N1->trigger();
        f.N4->trigger();
        QTest::qWait(300);
        QVERIFY(PlayerArgs().empty());
        QVERIFY(opened_.empty());

        // Double click on a row plays it.
        auto* view = f.TempSeedListView;
        const QRect rect = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_COMPARE_WITH_TIMEOUT(PlayerArgs().size(), size_t(1), 10000);
        QCOMPARE(PlayerArgs()[0], lumio::EncryptString(Ansi("Lumio云点播┃1┃") + linkOf(1) +
                                                       Ansi("┃┃0┃0┃980┃600┃0┃0┃0┃0┃0┃0")));

        // "开始播放" with several rows selected plays the first of them.
        Select({3, 2});
        f.N1->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(PlayerArgs().size(), size_t(2), 10000);
        QCOMPARE(PlayerArgs()[1], lumio::EncryptString(lumio::vidora::PlayLinkArgument(linkOf(2))));

        // "迅雷下载": the download redirect of the first selected row, form-encoded.
        Select({0});
        f.N4->trigger();
        QCOMPARE(opened_.size(), size_t(1));
        QCOMPARE(opened_[0], "http://" + server_.Host() +
                                 "/dll/down.asp?u=ed2k%3a%2f%2f%7cfile%7c%25E7%2594%25B5%25E5%25BD"
                                 "%25B1.mkv%7c734003200%7c" +
                                 Hash(1) + "%7c");
        opened_.clear();

        // The hint shows while a row is selected and hides after a deselection.
        QVERIFY(!view->toolTip().isEmpty());
        view->clearSelection();
        QCOMPARE(view->toolTip(), QString());
        Select({1});
        QCOMPARE(view->toolTip(), QString("双击可直接播放\n其它操作请右键"));
    }

    void clearListAsksOnlyWhenRowsAreShown() {
        OpenWindow();
        TAppForm& f = *form_;
        f.N2->trigger();  // no rows: no question
        QVERIFY(messages_.empty());
        SearchKnownRows();
        answer_ = TSkinMessage::Result::No;
        f.N2->trigger();
        QCOMPARE(messages_.size(), size_t(1));
        QCOMPARE(messages_[0].text, QString("您确定要清空搜索结果吗？"));
        QCOMPARE(messages_[0].caption, QString("确认"));
        QVERIFY(messages_[0].icon == TSkinMessage::Icon::Confirmation);
        QVERIFY(messages_[0].buttons == TSkinMessage::Buttons::YesNo);
        QCOMPARE(f.SeedListModel()->rowCount(), 4);
        answer_ = TSkinMessage::Result::Yes;
        f.N2->trigger();
        QCOMPARE(messages_.size(), size_t(2));
        QCOMPARE(f.SeedListModel()->rowCount(), 0);
        QCOMPARE(f.SearchState().SeedListLength(), 0);
        answer_ = TSkinMessage::Result::No;
    }

    void placeholderAndBlockedKeyword() {
        OpenWindow("a\r\n\r\nBad Word\r\n");
        TAppForm& f = *form_;
        server_.Requests(true);
        struct Case {
            QString typed;  // set directly into the box
            const char* message;
        };
        const std::vector<Case> cases = {
            {"请输入搜索关键词", "请输入搜索关键词"},
            {"", "请输入搜索关键词"},
            {"  bad WORD ", "该关键词已被屏蔽，禁止搜索与色情、政治相关的敏感词"},
            {"A", "该关键词已被屏蔽，禁止搜索与色情、政治相关的敏感词"},
        };
        for (const auto& c : cases) {
            messages_.clear();
            f.SearchKeyEdit->setEditText(c.typed);
            f.SearchButton->click();
            QCOMPARE(messages_.size(), size_t(1));
            QCOMPARE(messages_[0].text, QString(c.message));
            QCOMPARE(messages_[0].caption, QString("警告"));
            QVERIFY(messages_[0].icon == TSkinMessage::Icon::Warning);
            QVERIFY(messages_[0].buttons == TSkinMessage::Buttons::Ok);
            QVERIFY(f.SearchButton->isEnabled());
            QVERIFY(!f.BatchTimer->isActive());
        }
        QCOMPARE(f.SearchKeyEdit->count(), 0);  // nothing blocked went into the history
        QTest::qWait(300);
        QVERIFY(SearchRequests().empty());
        // Leaving an empty box puts the placeholder back.
        f.SearchKeyEdit->setEditText("");
        f.SearchKeyEditExit();
        QCOMPARE(f.SearchKeyEdit->currentText(), QString("请输入搜索关键词"));
    }

    void depthOutsideItsRangeIsBounded() {
        OpenWindow();
        TAppForm& f = *form_;
        server_.Clear();
        server_.Set(Target("x", 1), PageOf({Link("one.avi", "5000", 1)}));
        server_.Requests(true);
        // The spin box refuses letters and lets at most "0" through; 0 reads as 1.
        f.PageEdit->findChild<QLineEdit*>()->setText("0");
        f.SearchKeyEdit->setEditText("x");
        f.SearchButton->click();
        WaitForSearchEnd();
        QCOMPARE(f.PageEdit->value(), 1);
        QCOMPARE(SearchRequests().size(), size_t(1));
        QCOMPARE(f.SeedListModel()->rowCount(), 1);
        // An empty depth is not a number: the conversion message, no search.
        messages_.clear();
        f.PageEdit->findChild<QLineEdit*>()->setText("");
        f.SearchButton->click();
        QCOMPARE(messages_.size(), size_t(1));
        QVERIFY(f.SearchButton->isEnabled());
        QCOMPARE(f.SeedListModel()->rowCount(), 1);
    }

    void closingDuringASearchEndsPromptly() {
        OpenWindow();
        TAppForm& f = *form_;
        server_.Clear();
        for (int p = 1; p <= 100; ++p)
            server_.Set(Target("slow", p), PageOf({Link("s.avi", "100", p)}), "stall=20000");
        f.PageEdit->setValue(100);
        TypeAndEnter("slow");
        QVERIFY(!f.SearchButton->isEnabled());
        QTest::qWait(300);
        QVERIFY(lumio::platform::WorkerThread::LiveCount() > 0);
        const auto start = std::chrono::steady_clock::now();
        f.close();
        const auto took = std::chrono::steady_clock::now() - start;
        // A hang would take the stall's 20 s; closing stops the fetches at once.
        QVERIFY(took < std::chrono::seconds(5));
        QCOMPARE(lumio::platform::WorkerThread::LiveCount(), 0);
        form_.reset();
        lumio::platform::WorkerThread::ResetStopFlag();
    }

    void modalMessageDuringSearchDoesNotBlockItsEnd() {
        OpenWindow();
        TAppForm& f = *form_;
        server_.Clear();
        server_.Set(Target("m", 1), PageOf({Link("m.avi", "5000", 1)}), "stall=200");
        f.PageEdit->setValue(1);
        TypeAndEnter("m");
        // A real modal box over the window while the workers end; it is closed after 2 s.
        f.Message1->SetAnswerHook({});
        bool endedUnderTheBox = false;
        QTimer::singleShot(2000, [&] {
            endedUnderTheBox = !f.SearchState().FSearching.load();
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        f.Message1->Show("modal", "x", TSkinMessage::Icon::Warning, TSkinMessage::Buttons::Ok);
        QVERIFY(endedUnderTheBox);  // the workers' end notifications ran inside the box's loop
        WaitForSearchEnd();
        QCOMPARE(f.SeedListModel()->rowCount(), 1);
    }

    void droppedTorrents() {
        OpenWindow();
        TempDir work;
        const std::string payload = work.write("payload/video.avi", std::string(300000, 'v'));
        auto makeTorrent = [&](const std::string& name) {
            const std::string out = work.file(name);
            Run("mktorrent -a http://127.0.0.1:1/announce -o '" + out + "' '" + payload +
                "' >/dev/null 2>&1");
            return out;
        };
        const std::string good = makeTorrent("good.torrent");
        const std::string upper = makeTorrent("UPPER.TORRENT");
        QVERIFY(std::filesystem::exists(good));
        // The tool's own info hash of the file.
        const std::string show = Run("transmission-show '" + good + "'");
        QRegularExpressionMatch hash =
            QRegularExpression("Hash(?: v1)?: ([0-9a-f]{40})").match(QString::fromStdString(show));
        QVERIFY(hash.hasMatch());
        const std::string magnet =
            "magnet:?xt=urn:btih:" + hash.captured(1).toUpper().toStdString();
        const std::string bytes = lumio::test::ReadFileBytes(good);
        const std::string damaged =
            work.write("damaged.torrent", bytes.substr(0, bytes.size() / 2));
        const std::string plain = work.write("notes.torrent", "just some text\n");
        const std::string other = work.write("movie.avi", "not a torrent");
        std::filesystem::create_directory(work.file("folder.torrent"));
        const std::string folder = work.file("folder.torrent");

        struct Case {
            std::vector<std::string> files;
            bool plays;
        };
        const std::vector<Case> cases = {
            {{good}, true},
            {{upper}, true},         // the extension in any letter case
            {{other, good}, false},  // only the first file is looked at
            {{good, other}, true},
            {{damaged}, false},
            {{plain}, false},
            {{folder}, false},
            {{work.file("missing.torrent")}, false},
        };
        size_t played = 0;
        for (const auto& c : cases) {
            Drop(c.files);
            if (c.plays) {
                ++played;
                QTRY_COMPARE_WITH_TIMEOUT(PlayerArgs().size(), played, 10000);
                QCOMPARE(PlayerArgs().back(),
                         lumio::EncryptString(lumio::vidora::PlayLinkArgument(magnet)));
            } else {
                QTest::qWait(400);
                QCOMPARE(PlayerArgs().size(), played);
            }
            QVERIFY(messages_.empty());  // every failure is silent
        }
    }
};

QTEST_MAIN(VidoraSearchTest)
#include "VidoraSearch_test.moc"
