// The stand-in Player as a real process: what it writes to its log for each kind of argument.
#include <QProcess>
#include <QTest>
#include <string>

#include "CodePage.h"
#include "TempDir.h"
#include "Ucommon.h"

using lumio::codepage::Ansi;

class PlayerTest : public QObject {
    Q_OBJECT

private:
    // exitCode stays -1 and lines stays empty when Player does not finish within 30 s.
    struct Run {
        int exitCode = -1;
        QStringList lines;
    };

    // Starts Player with the arguments and returns its exit code and its log lines.
    Run RunPlayer(const QStringList& args, const QStringList& extraEnv = {}) {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        // The log path is given through LUMIO_PLAYER_LOG, so each run writes into this test's
        // temporary directory.
        env.insert("LUMIO_PLAYER_LOG", QString::fromStdString(temp_.file("Player.log")));
        for (const QString& pair : extraEnv) {
            // Splits only at the first '=': section('=', 1) keeps the rest, so a value may itself
            // contain '='.
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        }
        process.setProcessEnvironment(env);
        process.start(LUMIO_PLAYER_EXE, args);
        Run run;
        // On timeout the process is killed and reaped, and the default Run is returned.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitCode();
        std::string log = lumio::test::ReadFileBytes(temp_.file("Player.log"));
        // SkipEmptyParts drops the empty piece after the final newline, so one logged line counts
        // as one.
        run.lines = QString::fromStdString(log).split('\n', Qt::SkipEmptyParts);
        return run;
    }

    lumio::test::TempDir temp_;

private slots:
    // QtTest calls cleanup after each test function, so a log left by one test never adds lines to
    // the next.
    void cleanup() { std::remove(temp_.file("Player.log").c_str()); }

    // Each row gives the plain text, the expected state word and the fields expected when the
    // log's text part is split on "┃".
    void logsTheFields_data() {
        QTest::addColumn<QByteArray>("plainUtf8");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("fields");

        const QByteArray link =
            "ed2k://|file|%E7%94%B5%E5%BD%B1.mkv|734003200|"
            "0123456789ABCDEF0123456789ABCDEF|";
        // The link stays percent-encoded and is expected back as a single field, unchanged.
        QTest::newRow("PlayLink") << ("Lumio云点播┃1┃" + link + "┃┃0┃0┃980┃600┃0┃0┃0┃0┃0┃0") << "ok"
                                  << QStringList{"Lumio云点播", "1",   QString(link), "",  "0",
                                                 "0",           "980", "600",         "0", "0",
                                                 "0",           "0",   "0",           "0"};
        QTest::newRow("PlayAdFree")
            << QByteArray("去广告播视频┃3┃XMzA5┃┃0┃0┃980┃600┃0┃0┃0┃0┃0┃0") << "ok"
            << QStringList{"去广告播视频", "3", "XMzA5", "",  "0", "0", "980",
                           "600",          "0", "0",     "0", "0", "0", "0"};
        QTest::newRow("PlayCustom empty")
            << QByteArray("┃0┃┃┃┃┃┃") << "ok" << QStringList{"", "0", "", "", "", "", "", ""};
        // Tab, CR/LF and backslash are expected back escaped as \t, \r\n and \\, so one run still
        // writes one line and its tab separators stay unambiguous.
        QTest::newRow("line breaks stay on one line")
            << QByteArray("a\tb┃1┃x\r\ny\\z") << "ok" << QStringList{"a\\tb", "1", "x\\r\\ny\\\\z"};
    }

    void logsTheFields() {
        QFETCH(QByteArray, plainUtf8);
        QFETCH(QString, state);
        QFETCH(QStringList, fields);
        // The text is converted with Ansi before enciphering; each log line is expected to have
        // three tab-separated parts: unchecked, state, deciphered text.
        const std::string cipher = lumio::EncryptString(Ansi(plainUtf8.toStdString()));
        Run run = RunPlayer({"--no-window", QString::fromStdString(cipher)});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        const QStringList parts = run.lines[0].split('\t');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[1], state);
        QCOMPARE(parts[2].split(QStringLiteral("┃")), fields);
    }

    void brokenCipherKeepsWhatCameBefore() {
        // Two good fields, then a pair that is not hexadecimal.
        std::string cipher = lumio::EncryptString(Ansi("标题┃1┃")) + "ZZ00";
        Run run = RunPlayer({"--no-window", QString::fromStdString(cipher)});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        // The state becomes "broken" and the text decoded up to the bad pair is kept.
        QCOMPARE(run.lines[0].section('\t', 1), QStringLiteral("broken\t标题┃1┃"));
    }

    void noArgumentIsLoggedToo() {
        Run run = RunPlayer({"--no-window"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        // With no cipher argument the state is "none" and the text part is empty.
        QCOMPARE(run.lines[0].section('\t', 1), QStringLiteral("none\t"));
    }

    void everyHandOffAppendsOneLine() {
        const QString first = QString::fromStdString(lumio::EncryptString(Ansi("a┃1")));
        const QString second = QString::fromStdString(lumio::EncryptString(Ansi("b┃1")));
        RunPlayer({"--no-window", first});
        // The log is appended: two runs give two lines in order; this second run asks for no
        // window through the environment instead of the flag.
        Run run = RunPlayer({second}, {"LUMIO_PLAYER_NO_WINDOW=1"});
        QCOMPARE(run.lines.size(), 2);
        QVERIFY(run.lines[0].endsWith("\ta┃1"));
        QVERIFY(run.lines[1].endsWith("\tb┃1"));
    }

    void windowShowsAndClosesByItself() {
        // The path a real hand-off takes: one argument, a window, closed by the timer here.
        const QString cipher = QString::fromStdString(lumio::EncryptString(Ansi("窗口┃1┃x")));
        // The offscreen platform lets the window be made without a display, and the 200 ms close
        // keeps the run well inside the 30 s wait.
        Run run = RunPlayer({cipher}, {"LUMIO_PLAYER_CLOSE_MS=200", "QT_QPA_PLATFORM=offscreen"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        QVERIFY(run.lines[0].endsWith(QStringLiteral("\tok\t窗口┃1┃x")));
    }

    void keyComesFromTheSettings() {
        // Enciphered with another key, the same text deciphers to something else.
        const QString cipher = QString::fromStdString(lumio::EncryptString(Ansi("a┃1┃b")));
        // The key comes in through the environment; the test checks only that the original text
        // does not come back.
        Run run = RunPlayer({"--no-window", cipher}, {"LUMIO_CIPHER_KEY=0011223344556677"});
        QCOMPARE(run.lines.size(), 1);
        QVERIFY(!run.lines[0].endsWith("\ta┃1┃b"));
    }
};

QTEST_GUILESS_MAIN(PlayerTest)
#include "Player_test.moc"
