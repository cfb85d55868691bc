// The loader window during real runs against the fixture server (offscreen).
#include <stdlib.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <mutex>

#include "FixtureServer.h"
#include "MainFr.h"
#include "Process.h"
#include "TempDir.h"
#include "TestPaths.h"
#include "UpdateManifest.h"
#include "WorkerThread.h"
#include "ZipBuilder.h"

using namespace lumio;
using namespace lumio::loading;

// Runs TWizardForm against a fixture server whose mirror 1 serves the manifest; the start-program
// hook records requests under mutex_, read back by the slots.
class LoadingWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FixtureServer> server_;
    std::mutex mutex_;
    std::vector<platform::StartRequest> started_;

    // A manifest of `count` files whose archives arrive slowly (about `slowMs` each).
    void Publish(int count, int slowMs) {
        test::TempDir dir;
        std::vector<ManifestRecord> records;
        for (int i = 0; i < count; ++i) {
            std::string name = "f" + std::to_string(i);
            test::WriteZip(dir.file("a.zip"),
                           {{.name = name, .data = std::string(2000, 'x'), .store = true}});
            server_->Set("/" + name + ".zip", test::ReadFileBytes(dir.file("a.zip")),
                         "slow=" + std::to_string(slowMs / 4) + "&chunk=600");
            records.push_back({".\\" + name, 0, "", server_->Url("/" + name + ".zip"), 2000, 0});
        }
        // Only mirror 1 serves a manifest; mirror 2 has none.
        server_->Set("/m1/update/filelist.dat", WriteManifest(records));
    }

    // Stop flag cleared first; a 5 s read limit keeps slow downloads within the test timeouts.
    std::unique_ptr<TWizardForm> Form(const test::TempDir& program) {
        platform::WorkerThread::ResetStopFlag();
        auto form =
            std::make_unique<TWizardForm>(program.file(), std::vector<std::string>{"-load"});
        form->state().limits.downloadRead = std::chrono::seconds(5);
        return form;
    }

private slots:
    // Set once for the whole case: both mirrors on the fixture server, the manifest path, and
    // hooks that record program starts and open no browser.
    void initTestCase() {
        server_ = std::make_unique<test::FixtureServer>();
        setenv("LUMIO_MIRROR1_URL", server_->Url("/m1/").c_str(), 1);
        setenv("LUMIO_MIRROR2_URL", server_->Url("/m2/").c_str(), 1);
        setenv("LUMIO_MANIFEST_PATH", "update/filelist.dat", 1);
        platform::SetStartProgramHook([this](const platform::StartRequest& r) {
            std::lock_guard lock(mutex_);
            started_.push_back(r);
        });
        platform::SetOpenAddressHook([](const std::string&) {});  // no browser in tests
    }
    void cleanupTestCase() {
        platform::SetStartProgramHook({});
        platform::SetOpenAddressHook({});
        // Every worker must have ended within 10 s once all tests ran.
        QVERIFY(platform::WorkerThread::WaitForAll(std::chrono::seconds(10)));
    }
    void init() {
        std::lock_guard lock(mutex_);
        started_.clear();
    }

    // Three archives of about 600 ms each: the splash opens, shows progress after the first
    // archive and closes after starting vidora.
    void splashShowsTheRunAndEndsByStartingVidora() {
        Publish(3, 600);
        test::TempDir program;
        program.write("vidora", "stand-in");
        auto form = Form(program);
        QSignalSpy closed(form.get(), &TWizardForm::Closed);
        form->FormCreate();

        QVERIFY(form->isVisible());
        QCOMPARE(form->size(), QSize(480, 270));
        const auto flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::Tool));  // no taskbar button
        const QPoint offCentre = form->geometry().center() -
                                 QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY(offCentre.manhattanLength() <= 2);  // centred, give or take rounding
        QCOMPARE(form->StatusText(), QString("加载中..."));
        QCOMPARE(form->BarPosition(), 100);
        QVERIFY(!form->CloseIconVisible());

        // The first archive has arrived: the bar shows its share, the status the file count.
        QTRY_COMPARE_WITH_TIMEOUT(form->StatusText(), QString("已加载 0%"), 15000);
        // One of three archives gives about 33, plus the share taken by the headers.
        QVERIFY(form->BarPosition() > 30 && form->BarPosition() < 40);  // a third, and headers
        const QString shot = QString(test::kBinaryDir) + "/loading_splash.png";
        QVERIFY(form->grab().save(shot));

        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QCOMPARE(form->StatusText(), QString("已加载 100%"));
        QCOMPARE(form->BarPosition(), 100);
        // f2, the last file, is present once the window closed.
        QVERIFY(QFile::exists(QString::fromStdString(program.file("f2"))));
        std::lock_guard lock(mutex_);
        QCOMPARE(started_.size(), size_t(1));
        QCOMPARE(started_[0].program, program.file("vidora"));
    }

    void pictureFromTheWebFolderOrBuiltIn() {
        // An empty manifest leaves nothing to download, so each form closes quickly.
        server_->Set("/m1/update/filelist.dat", "");  // nothing to do
        struct Case {
            const char* file;  // what Web/Loading.jpg holds; null: no such file
            QColor expected;   // colour at the picture's centre; invalid: the built-in one
        };
        // A readable picture, an unreadable file and no file; the last two must fall back to the
        // built-in splash.
        for (const Case& c : {Case{"red", Qt::red}, Case{"garbage", QColor()}, Case{nullptr, {}}}) {
            test::TempDir program;
            if (c.file && std::string(c.file) == "red") {
                QImage red(480, 270, QImage::Format_RGB32);
                red.fill(Qt::red);
                QDir().mkpath(QString::fromStdString(program.file("Web")));
                QVERIFY(red.save(QString::fromStdString(program.file("Web/Loading.jpg")), "JPG"));
            } else if (c.file) {
                program.write("Web/Loading.jpg", "not a picture");
            }
            auto form = Form(program);
            QSignalSpy closed(form.get(), &TWizardForm::Closed);
            form->FormCreate();
            auto* picture = form->findChild<QLabel*>("Image1");
            QVERIFY(picture);
            QImage shown = picture->pixmap().toImage();
            QCOMPARE(shown.size(), QSize(480, 270));
            // (240, 135) is the centre of the 480 by 270 picture; JPEG is lossy, so red is matched
            // within 8.
            QColor centre = shown.pixelColor(240, 135);
            if (c.expected.isValid()) {
                QVERIFY(std::abs(centre.red() - 255) < 8 && centre.green() < 8);
            } else {
                QVERIFY(centre.blue() > centre.red());  // the built-in blue splash
            }
            QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        }
    }

    // 12 s an archive keeps the run going long enough for the close icon to appear, hidden at 4 s
    // and shown by 7 s.
    void closeIconAsksAndSkipsButNotWhileExtracting() {
        Publish(2, 12000);  // long enough to reach the close icon
        test::TempDir program;
        program.write("vidora", "stand-in");
        auto form = Form(program);
        QSignalSpy closed(form.get(), &TWizardForm::Closed);
        form->FormCreate();
        QTest::qWait(4000);
        QVERIFY(!form->CloseIconVisible());
        QTRY_VERIFY_WITH_TIMEOUT(form->CloseIconVisible(), 3000);

        // While an extraction is pending the close is refused.
        form->state().FPendingExtractions.fetch_add(1);
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        form->state().FPendingExtractions.fetch_sub(1);

        // "No" keeps the window; "Yes" skips the rest of the download and starts vidora.
        for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            // The timer fires inside the modal box's event loop opened by the click, checks its
            // text, title and default No, then presses the answer.
            QTimer::singleShot(300, [answer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                QCOMPARE(box->text(), QString("您确定要跳过数据加载过程吗？"));
                QCOMPARE(box->windowTitle(), QString("关闭"));
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                box->button(answer)->click();
            });
            QWidget* icon = form->findChild<QWidget*>("Image2");
            QVERIFY(icon);
            QTest::mouseClick(icon, Qt::LeftButton);
            // "No" leaves the window open; "Yes" emits Closed once.
            QCOMPARE(closed.count(), answer == QMessageBox::Yes ? 1 : 0);
        }
        QVERIFY(!form->isVisible());
        // A skipped run still ends with a full bar and exactly one start of vidora.
        QCOMPARE(form->BarPosition(), 100);
        std::lock_guard lock(mutex_);
        QCOMPARE(started_.size(), size_t(1));
    }
};

QTEST_MAIN(LoadingWindowTest)
#include "LoadingWindow_test.moc"
