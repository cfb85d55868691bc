// The main window on the offscreen platform, with its pages served by the fixture server and the
// stand-in recorder in the place of Player.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "CaptionBar.h"
#include "CodePage.h"
#include "FixtureServer.h"
#include "MultInst.h"
#include "PlayerHandOff.h"
#include "Process.h"
#include "ProgramDir.h"
#include "StandinCalls.h"
#include "TempDir.h"
#include "TestPaths.h"
#include "Ucommon.h"
#include "Unit1.h"
#include "WebView.h"

using lumio::codepage::Ansi;
using lumio::test::FixtureServer;
using lumio::test::ReadStandinCalls;
using lumio::test::TempDir;
using lumio::vidora::TAppForm;
using lumio::vidora::TSkinMessage;

namespace {

// Milliseconds that each wait on a page load, a page title or a recorded Player start may take
// before the test fails.
constexpr int kPageTimeout = 20000;

// Gives "loading" until the fixture page's script has run, because Page sets that title in the
// markup and the script replaces it.
QString Title(QWebEngineView* view) {
    return view->page()->title();
}

// Fixture page whose script sets the document title when it has run, so tests can wait for it.
std::string Page(const std::string& script, const std::string& body = {}) {
    // The script comes after the body, so it can reach the body's elements (keys.html's
    // getElementById('i') finds the input), and the utf-8 charset lets the Chinese headings and
    // titles decode.
    return "<!doctype html><html><head><meta "
           "charset=\"utf-8\"><title>loading</title></head><body>" +
           body + "<script>" + script + "</script></body></html>";
}

}  // namespace

// Each slot builds its own window through OpenWindow, and messages_ with answer_ take the user's
// place at every message box the window shows.
class VidoraWindowTest : public QObject {
    Q_OBJECT

private:
    // Serves every page, and through the variables set in initTestCase it answers for every host
    // the window contacts.
    FixtureServer server_;
    // Replaced by each OpenWindow; it holds the recorder copied in as Player, whose recorded
    // starts PlayerArgs reads back.
    std::unique_ptr<TempDir> installDir_;
    std::unique_ptr<TAppForm> form_;
    // Every message box request, in the order the window made them; only OpenWindow clears it.
    std::vector<TSkinMessage::Request> messages_;
    // The reply the hook gives to every box; slots set Yes only around the calls that must play
    // and go back to No.
    TSkinMessage::Result answer_ = TSkinMessage::Result::No;

    std::string programDir() const { return installDir_->file(); }

    // A fresh window over a fresh install directory, with or without Player.
    void OpenWindow(bool withPlayer, const std::function<void(const TempDir&)>& prepare = {}) {
        // The old window is destroyed first, so two windows never exist at once and the old one is
        // gone before its directory is replaced.
        form_.reset();
        installDir_ = std::make_unique<TempDir>();
        // Runs before the window is built, so files such as FilterKeyList.dat are already there
        // when the constructor reads them; blockedKeywordList checks FFilterKeys straight after.
        if (prepare)
            prepare(*installDir_);
        // Without this copy every play request finds no Player, which
        // missingPlayerIsReportedOncePerRequest relies on.
        if (withPlayer) {
            std::filesystem::copy_file(
                lumio::test::kStandinRecorder,
                installDir_->file(lumio::platform::ExecutableName("Player")));
        }
        messages_.clear();
        // The second option "x" is no launch token, so NeedDataCheck comes out true, as
        // initialState and blockedKeywordList check.
        form_ = std::make_unique<TAppForm>(
            lumio::vidora::TAppFormOptions{programDir(), "x", {"NO-LOADER-IMAGE", "0000"}});
        // The hook records each request and returns answer_, so no real modal box opens and the
        // test never waits on one.
        form_->Message1->SetAnswerHook([this](const TSkinMessage::Request& request) {
            messages_.push_back(request);
            return std::optional<TSkinMessage::Result>(answer_);
        });
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void Load(lumio::vidora::TWebView* view, const std::string& target) {
        // The spy exists before navigate is called, so a loadFinished that arrives quickly is
        // still caught.
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        view->navigate(QUrl(QString::fromStdString(server_.Url(target))));
        QVERIFY(loaded.wait(kPageTimeout));
    }

    // One entry per recorded start, in record order: a start with exactly one argument gives that
    // argument, and any other count gives a marker such as "<2 arguments>", so a wrong count shows
    // up as a failed comparison.
    std::vector<std::string> PlayerArgs() const {
        std::vector<std::string> args;
        for (const auto& call : ReadStandinCalls(programDir())) {
            if (call.args.size() == 1) {
                args.push_back(call.args[0]);
            } else {
                args.push_back("<" + std::to_string(call.args.size()) + " arguments>");
            }
        }
        return args;
    }

    void SaveScreenshot(const QString& name) {
        const QString dir = QString(lumio::test::kBinaryDir) + "/screenshots";
        QDir().mkpath(dir);
        QVERIFY(form_->grab().save(dir + "/" + name + ".png"));
    }

private slots:
    void initTestCase() {
        // Every host of the window is the fixture server; nothing leaves the machine.
        for (const char* name :
             {"LUMIO_APP_HOST", "LUMIO_PORTAL_HOST", "LUMIO_PLAYPAGE_HOST", "LUMIO_SITE_HOST"}) {
            qputenv(name, QByteArray::fromStdString(server_.Host()));
        }
        // Each of these pages sets a title of its own, which tells which view has loaded which
        // page; "//Apps/" with two slashes is the path initialState expects from AppsWeb.
        server_.Set("/", Page("document.title='home'", "<h1>云点播</h1>"));
        server_.Set("//Apps/", Page("document.title='apps'", "<h1>看电视</h1>"));
        server_.Set("/dsj/", Page("document.title='dsj'", "<h1>电视剧</h1>"));
        // The category pages take their own path as their title, e.g. "/dy/".
        for (const char* path : {"/dy/", "/zy/"}) {
            server_.Set(path, Page(std::string("document.title='") + path + "'"));
        }
    }

    // Destroys the window while the QApplication built in main still exists.
    void cleanupTestCase() { form_.reset(); }

    void initialState() {
        OpenWindow(true);
        TAppForm& f = *form_;
        // The fixed text followed by the host, which here is the fixture server's host set in
        // initTestCase.
        QCOMPARE(f.windowTitle(), QString("Lumio影音 ") + QString::fromStdString(server_.Host()));
        QCOMPARE(f.SkinForm1->caption(), f.windowTitle());
        QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(f.Page1->size(), QSize(1012, 600));
        QCOMPARE(f.SkinForm1->tabs()->count(), 4);
        const QStringList tabs = {"云点播", "搜电影", "搜视频", "看电视"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.SkinForm1->tabs()->tabText(i), tabs[i]);
        QCOMPARE(f.SkinForm1->tabs()->currentIndex(), 0);
        QCOMPARE(f.Page1->currentWidget(), f.Tab1);
        // The page widget's own tab bar stays hidden; pages are switched through SkinForm1's tabs,
        // index i showing Tab(i+1).
        QVERIFY(!f.Page1->tabBar()->isVisible());
        QCOMPARE(f.SearchKeyEdit->currentText(), QString("请输入搜索关键词"));
        QCOMPARE(f.PageEdit->value(), 10);
        QCOMPARE(f.PageEdit->minimum(), 1);
        QCOMPARE(f.PageEdit->maximum(), 100);
        QVERIFY(f.CheckBox1->isChecked());
        QCOMPARE(f.CheckBox1->text(), QString("自动识别视频页进行去广告、超高清播放"));
        QVERIFY(f.Timer3->isActive());
        QCOMPARE(f.Timer3->interval(), 5000);
        QVERIFY(!f.BatchTimer->isActive());
        QVERIFY(f.NeedDataCheck());  // "x" is no launch token
        // Only the window takes drops; each web view and all its children refuse them, so a
        // dropped file reaches the window and never a page.
        QVERIFY(f.acceptDrops());
        for (auto* view : {f.HomeWeb, f.MainWeb, f.AppsWeb}) {
            QVERIFY(!view->acceptDrops());
            for (auto* child : view->findChildren<QWidget*>())
                QVERIFY(!child->acceptDrops());
        }
        // The first pages, each from its own address.
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.HomeWeb), QString("home"), kPageTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.AppsWeb), QString("apps"), kPageTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.MainWeb), QString("dsj"), kPageTimeout);
        QCOMPARE(f.AppsWeb->url().path(), QString("//Apps/"));
        // Search page controls follow the window's right edge.
        f.SkinForm1->tabs()->setCurrentIndex(1);
        // The positions and width checked below are the values after this 100 px widening of the
        // search page.
        f.resize(f.width() + 100, f.height());
        QTRY_COMPARE(f.SearchButton->x(), 850);
        QCOMPARE(f.SearchKeyEdit->width(), 756);
        QCOMPARE(f.PageEdit->x(), 1042);
    }

    // kind chooses how FilterKeyList.dat is prepared: 0 a file of lines, 1 no file, 2 a directory
    // at that path, 3 a file over the size limit.
    void blockedKeywordList_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        // "a\r\n\r\nb\r\n" is split at each CRLF into "a", "" and "b": the empty middle line is
        // kept and the final break adds no entry.
        QTest::newRow("lines") << 0 << QStringList{"a", "", "b"};
        QTest::newRow("missing") << 1 << QStringList{};
        QTest::newRow("not a file") << 2 << QStringList{};
        QTest::newRow("huge") << 3 << QStringList{};
    }

    // Whatever the file, the window opens with its first pages and its token check.
    void blockedKeywordList() {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        OpenWindow(true, [kind](const TempDir& dir) {
            const std::string path = dir.file("FilterKeyList.dat");
            if (kind == 0) {
                dir.write("FilterKeyList.dat", "a\r\n\r\nb\r\n");
            } else if (kind == 2) {
                std::filesystem::create_directory(path);
            } else if (kind == 3) {
                std::ofstream out(path, std::ios::binary);
                // Seeking to the limit and writing one byte leaves the file exactly
                // kMaxFilterKeyListBytes + 1 bytes long, one byte over.
                out.seekp(static_cast<std::streamoff>(TAppForm::kMaxFilterKeyListBytes));
                out.put('\n');
            }
        });
        QStringList keys;
        for (const auto& key : form_->SearchState().FFilterKeys)
            keys << QString::fromStdString(key);
        QCOMPARE(keys, expected);
        // The token check stays on whatever the file was.
        QVERIFY(form_->NeedDataCheck());
        QTRY_COMPARE_WITH_TIMEOUT(Title(form_->HomeWeb), QString("home"), kPageTimeout);
    }

    void tabSwitchingAndScreenshots() {
        OpenWindow(true);
        TAppForm& f = *form_;
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.MainWeb), QString("dsj"), kPageTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.AppsWeb), QString("apps"), kPageTimeout);
        // Kept so the check after the switches shows that changing tabs neither reloads nor moves
        // HomeWeb.
        const QUrl homeUrl = f.HomeWeb->url();
        const std::vector<QWidget*> pages = {f.Tab1, f.Tab2, f.Tab3, f.Tab4};
        // The order ends on index 0, so the home view is the one shown for the checks that follow.
        for (int i : {1, 2, 3, 0}) {
            f.SkinForm1->tabs()->setCurrentIndex(i);
            QCOMPARE(f.Page1->currentWidget(), pages[static_cast<size_t>(i)]);
            // Gives the newly shown page time to paint before it is grabbed.
            QTest::qWait(300);
            SaveScreenshot(QString("vidora_tab%1").arg(i + 1));
        }
        QVERIFY(f.HomeWeb->isVisible());
        QCOMPARE(f.HomeWeb->url(), homeUrl);
        // The category buttons take the video view to the portal's paths.
        f.SkinForm1->tabs()->setCurrentIndex(2);
        f.spSkinButton3->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.MainWeb->url().path(), QString("/dy/"), kPageTimeout);
        f.spSkinButton4->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.MainWeb->url().path(), QString("/zy/"), kPageTimeout);
    }

    void mainWebPlayPageReachesPlayer() {
        OpenWindow(true);
        TAppForm& f = *form_;
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.MainWeb), QString("dsj"), kPageTimeout);
        // Player's expected argument below carries mode 3 and "XMTIzNDU2", the part of this path
        // between "v_" and ".html".
        const std::string playPage = server_.Url("/u123/v_XMTIzNDU2.html");
        server_.Set("/u123/v_XMTIzNDU2.html", Page("document.title='playpage'"));
        // A window.open from MainWeb's page is the route by which the play page reaches the
        // window.
        const std::string open = "window.open('" + playPage + "')";

        // Box ticked: Player at once, the view stays where it was.
        f.MainWeb->page()->runJavaScript(QString::fromStdString(open));
        QTRY_COMPARE_WITH_TIMEOUT(PlayerArgs().size(), size_t(1), kPageTimeout);
        QCOMPARE(PlayerArgs()[0],
                 lumio::EncryptString(Ansi("去广告播视频┃3┃XMTIzNDU2┃┃0┃0┃980┃600┃0┃0┃0┃0┃0┃0")));
        QCOMPARE(ReadStandinCalls(programDir())[0].workDir, programDir());
        QVERIFY(messages_.empty());
        QCOMPARE(f.MainWeb->url().path(), QString("/dsj/"));

        // Box cleared: the question; Yes plays, No opens the page in the view.
        f.CheckBox1->setChecked(false);
        answer_ = TSkinMessage::Result::Yes;
        f.MainWeb->page()->runJavaScript(QString::fromStdString(open));
        QTRY_COMPARE_WITH_TIMEOUT(PlayerArgs().size(), size_t(2), kPageTimeout);
        QCOMPARE(messages_.size(), size_t(1));
        QCOMPARE(messages_[0].text, QString("您访问的是一个视频播放网页，是否要进行去广告播放？"));
        QCOMPARE(messages_[0].caption, QString("确认"));
        QVERIFY(messages_[0].icon == TSkinMessage::Icon::Confirmation);
        QVERIFY(messages_[0].buttons == TSkinMessage::Buttons::YesNo);

        // With No the page opens in MainWeb itself, so its title turns "playpage" and no third
        // start is recorded.
        answer_ = TSkinMessage::Result::No;
        f.MainWeb->page()->runJavaScript(QString::fromStdString(open));
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.MainWeb), QString("playpage"), kPageTimeout);
        QCOMPARE(messages_.size(), size_t(2));
        QCOMPARE(PlayerArgs().size(), size_t(2));

        // Any other address opens in the view itself, and no window appears anywhere.
        f.MainWeb->page()->runJavaScript(
            QString::fromStdString("window.open('" + server_.Url("/dy/") + "')"));
        QTRY_COMPARE_WITH_TIMEOUT(f.MainWeb->url().path(), QString("/dy/"), kPageTimeout);
        QCOMPARE(PlayerArgs().size(), size_t(2));
        // Only the main window is visible, so window.open created no window of its own.
        const auto windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return w->isVisible() && w->isWindow(); }),
                 1);
    }

    void newWindowsOfHomeGoToTheBrowserAndOfAppsNowhere() {
        OpenWindow(true);
        TAppForm& f = *form_;
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.HomeWeb), QString("home"), kPageTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.AppsWeb), QString("apps"), kPageTimeout);
        std::vector<std::string> opened;
        // The lambda holds the local vector by reference, which is why the hook is cleared again
        // before this slot returns.
        lumio::platform::SetOpenAddressHook([&](const std::string& a) { opened.push_back(a); });
        const std::string target = server_.Url("/dy/");
        // AppsWeb asks first and HomeWeb second; only HomeWeb's address may reach the hook.
        f.AppsWeb->page()->runJavaScript(QString::fromStdString("window.open('" + target + "')"));
        f.HomeWeb->page()->runJavaScript(QString::fromStdString("window.open('" + target + "')"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), size_t(1), kPageTimeout);
        // Leaves time for AppsWeb's request to show up too, so the single entry below means it was
        // really dropped.
        QTest::qWait(300);
        lumio::platform::SetOpenAddressHook({});
        QCOMPARE(opened, std::vector<std::string>{target});
        QCOMPARE(f.AppsWeb->url().path(), QString("//Apps/"));
        QCOMPARE(f.HomeWeb->url().path(), QString("/"));
    }

    void pageDialogsNeverShowInTheVideoAndAppsViews() {
        OpenWindow(true);
        TAppForm& f = *form_;
        server_.Set(
            "/alert.html",
            Page("alert('hello'); confirm('sure?'); prompt('name'); document.title='after'"));
        // alert, confirm and prompt all run before the title is set, so "after" shows the script
        // got past all three without a dialog holding it.
        for (auto* view : {f.MainWeb, f.AppsWeb}) {
            Load(view, "/alert.html");
            QTRY_COMPARE_WITH_TIMEOUT(Title(view), QString("after"), kPageTimeout);
        }
        // Any visible top-level QDialog would be a dialog opened for a page.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY2(!(w->isVisible() && qobject_cast<QDialog*>(w)), "a page dialog was shown");
        }
    }

    void externalReachesPlayerFromHomeAndApps() {
        OpenWindow(true);
        TAppForm& f = *form_;
        const std::string link = "ed2k://|file|电影.avi|1024|0123456789ABCDEF0123456789ABCDEF|";
        // Called while the page is still being parsed, before the channel can be up.
        server_.Set(
            "/ext.html",
            Page("window.external.Play('" + link +
                 "');"
                 "window.external.man_apps('标题','ignored','http://v/1.flv','1','2','640','480');"
                 "window.external.man_apps('too','few');"
                 "document.title='called'"));
        // All seven man_apps arguments empty, to check how empty fields are passed on.
        server_.Set("/ext-empty.html",
                    Page("window.external.man_apps('','','','','','','');document.title='called'"));
        Load(f.HomeWeb, "/ext.html");
        // Two starts come from Play and the seven-argument man_apps; the two-argument call adds
        // none.
        QTRY_COMPARE_WITH_TIMEOUT(PlayerArgs().size(), size_t(2), kPageTimeout);
        // Two Players start at once, so their records may come in either order.
        auto args = PlayerArgs();
        // man_apps's arguments come out as title, "0", address, an empty field, then
        // '1','2','640','480'; the second argument 'ignored' is not passed on.
        std::vector<std::string> expected = {
            lumio::EncryptString(lumio::vidora::PlayLinkArgument(Ansi(link))),
            lumio::EncryptString(Ansi("标题┃0┃http://v/1.flv┃┃1┃2┃640┃480"))};
        std::sort(args.begin(), args.end());
        std::sort(expected.begin(), expected.end());
        QVERIFY(args == expected);

        Load(f.AppsWeb, "/ext-empty.html");
        QTRY_COMPARE_WITH_TIMEOUT(PlayerArgs().size(), size_t(3), kPageTimeout);
        // Empty arguments still give every separator, with "0" in the second field.
        QCOMPARE(PlayerArgs()[2], lumio::EncryptString(Ansi("┃0┃┃┃┃┃┃")));
        // Gives a late start of the two-argument call time to be recorded before the count is
        // checked again.
        QTest::qWait(500);
        QCOMPARE(PlayerArgs().size(), size_t(3));  // the call with too few arguments was refused
        QVERIFY(messages_.empty());
    }

    void ctrlAnpfDoNothingInTheViews() {
        OpenWindow(true);
        TAppForm& f = *form_;
        // Index 3 shows AppsWeb, so it can take the keyboard focus.
        f.SkinForm1->tabs()->setCurrentIndex(3);
        server_.Set(
            "/keys.html",
            Page("var seen = [];"
                 "document.addEventListener('keydown', function (e) { if (e.key !== 'Control') "
                 "seen.push(e.key); });"
                 "var i = document.getElementById('i'); i.focus(); i.setSelectionRange(0, 0);"
                 "document.title = 'ready'",
                 "<input id=\"i\" value=\"hello\">"));
        Load(f.AppsWeb, "/keys.html");
        QTRY_COMPARE_WITH_TIMEOUT(Title(f.AppsWeb), QString("ready"), kPageTimeout);
        QApplication::setActiveWindow(&f);
        f.AppsWeb->setFocus();
        QTest::qWait(200);
        // A web view takes keys through its focus proxy when it has one, so the clicks go there.
        QWidget* target = f.AppsWeb->focusProxy() ? f.AppsWeb->focusProxy() : f.AppsWeb;
        for (Qt::Key key : {Qt::Key_A, Qt::Key_N, Qt::Key_P, Qt::Key_F}) {
            QTest::keyClick(target, key, Qt::ControlModifier);
        }
        // A plain key still reaches the page, so the keys above were really sent.
        QTest::keyClick(target, Qt::Key_X);
        // Reports the keys the page saw, the selection length and the value: "x|0|xhello" means
        // only X arrived, nothing was selected by Ctrl+A, and X was typed at the start.
        const QString probe =
            "document.title = seen.join(',') + '|' + "
            "(i.selectionEnd - i.selectionStart) + '|' + i.value";
        // Up to 50 tries 100 ms apart, about 5 s, until the page has recorded the X press.
        for (int tries = 0; tries < 50 && !Title(f.AppsWeb).startsWith("x|"); ++tries) {
            f.AppsWeb->page()->runJavaScript(probe);
            QTest::qWait(100);
        }
        QCOMPARE(Title(f.AppsWeb), QString("x|0|xhello"));
    }

    void mainWebHasNoExternalObject() {
        OpenWindow(true);
        server_.Set(
            "/probe.html",
            Page(
                "document.title = typeof (window.external && window.external.Play) + ',' +"
                " typeof window.QWebChannel + ',' + typeof (window.qt && qt.webChannelTransport)"));
        Load(form_->MainWeb, "/probe.html");
        QTRY_COMPARE_WITH_TIMEOUT(Title(form_->MainWeb), QString("undefined,undefined,undefined"),
                                  kPageTimeout);
        Load(form_->HomeWeb, "/probe.html");
        // Only the first field is checked here: HomeWeb's window.external.Play is a function.
        QTRY_VERIFY_WITH_TIMEOUT(Title(form_->HomeWeb).startsWith("function,"), kPageTimeout);
    }

    void missingPlayerIsReportedOncePerRequest() {
        OpenWindow(false);
        server_.Set("/play.html", Page("window.external.Play('L');document.title='called'"));
        Load(form_->HomeWeb, "/play.html");
        // The page's Play call gives the first warning, and PlayCustom with no arguments gives
        // exactly one more.
        QTRY_COMPARE_WITH_TIMEOUT(messages_.size(), size_t(1), kPageTimeout);
        form_->PlayCustom({});
        QCOMPARE(messages_.size(), size_t(2));
        for (const auto& m : messages_) {
            QCOMPARE(m.text, QString("缺少核心文件，请到官网重新下载播放器！"));
            QCOMPARE(m.caption, QString("警告"));
            QVERIFY(m.icon == TSkinMessage::Icon::Warning);
            QVERIFY(m.buttons == TSkinMessage::Buttons::Ok);
        }
        // No start was recorded, as no Player exists in the directory.
        QVERIFY(ReadStandinCalls(programDir()).empty());
    }

    void secondInstanceRestoresTheRunningWindow() {
        OpenWindow(true);
        // The process id in the name keeps test runs on one machine from sharing an instance name.
        const QString name = QString("lumio-gui-test-%1").arg(QCoreApplication::applicationPid());
        lumio::vidora::MultInst running(name);
        QVERIFY(running.Acquire() == lumio::vidora::MultInst::Outcome::FirstInstance);
        running.SetWindow(form_.get());
        // Minimized first, so the restore by the handover can be seen.
        form_->showMinimized();
        QTRY_VERIFY(form_->isMinimized());
        QSignalSpy queried(&running, &lumio::vidora::MultInst::queried);

        // The second instance asks from its own thread, as another process would.
        std::atomic<int> outcome{-1};
        // The second Acquire runs off the GUI thread while QTRY_VERIFY keeps the event loop
        // turning, so the running instance can answer it.
        std::thread second([&] {
            lumio::vidora::MultInst other(name);
            outcome = static_cast<int>(other.Acquire());
        });
        QTRY_VERIFY_WITH_TIMEOUT(outcome != -1, 10000);
        second.join();
        QCOMPARE(outcome.load(), static_cast<int>(lumio::vidora::MultInst::Outcome::HandedOver));
        QCOMPARE(queried.count(), 1);
        // The handover brought the minimized window back.
        QVERIFY(!form_->isMinimized());
    }
};

int main(int argc, char** argv) {
    // Set before QApplication is built, as Qt WebEngine requires, which is why this file has its
    // own main.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    VidoraWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "VidoraWindow_test.moc"
