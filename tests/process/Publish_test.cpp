// lumio-publish as a real process: the mirror tree it writes, judged by unzip and the cipher.
#include <QProcess>
#include <QTest>
#include <string>

#include "CodePage.h"
#include "TempDir.h"
#include "Ucommon.h"

using lumio::codepage::Ansi;
using lumio::test::ReadFileBytes;

// Each test runs the real publish executable through QProcess against an install tree built in a
// TempDir. It then judges the mirror tree by deciphering the manifest and by running the unzip
// tool on each archive.
class PublishTest : public QObject {
    Q_OBJECT

    struct Result {
        int exitCode = -1;
        QString errors;
    };

    // Waits up to 60 s. If the program has not finished by then, it is killed and reaped, and the
    // default Result comes back: exitCode -1 with empty errors and out left unchanged. Standard
    // output is read only when out is given.
    static Result RunTool(const QString& program, const QStringList& args,
                          QByteArray* out = nullptr) {
        QProcess process;
        process.start(program, args);
        Result result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitCode();
        result.errors = QString::fromUtf8(process.readAllStandardError());
        if (out)
            *out = process.readAllStandardOutput();
        return result;
    }

    // The deciphered records of a manifest file, each converted to UTF-8.
    static QStringList ManifestRecords(const std::string& path) {
        QStringList records;
        const QString text = QString::fromStdString(ReadFileBytes(path));
        // Manifest records are CRLF-separated; SkipEmptyParts drops the empty piece after the
        // final CRLF. Each line is deciphered with BadPair::Raise and then converted from the ANSI
        // code page to UTF-8.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            std::string plain = lumio::DecryptString(line.toStdString(), lumio::BadPair::Raise);
            records << QString::fromStdString(lumio::codepage::AnsiToUtf8(plain));
        }
        return records;
    }

private slots:
    void writesOneArchiveAndOneRecordPerFile() {
        lumio::test::TempDir temp;
        const std::string install = temp.file("install");
        const std::string picture(70000, '\x5a');
        temp.write("install/a.txt", "hello\n");
        temp.write("install/Web/Loading.jpg", picture);
        temp.write("install/中文 名.txt", "中文\n");
        temp.write("install/empty", "");
        temp.write("install/skip.log", "not published");
        const std::string out = temp.file("mirror");

        // The options are the manifest path below the mirror, mode 1 for the loader picture and
        // exclusion of skip.log. They are followed by the positional arguments: install tree, base
        // URL and mirror directory.
        Result run =
            RunTool(LUMIO_LUMIO_PUBLISH_EXE,
                    {"--manifest-path", "update/list.dat", "--file-mode", "Web\\Loading.jpg=1",
                     "--exclude", "skip.log", QString::fromStdString(install),
                     "http://127.0.0.1:18084", QString::fromStdString(out)});
        QCOMPARE(run.exitCode, 0);

        struct Expected {
            QString relative, target, url;
            std::string bytes;
            int mode;
        };
        // Records are compared by index, so the manifest must list the files in exactly this
        // order, which is the byte order of their relative paths. skip.log is absent because it is
        // excluded. The empty file still gets a record, with size 0. Every mode other than the
        // picture's is 2. The URL of the Chinese name percent-encodes its UTF-8 bytes and the
        // blank as %20.
        const QList<Expected> files{
            {"Web/Loading.jpg", ".\\Web\\Loading.jpg",
             "http://127.0.0.1:18084/update/files/Web/Loading.jpg.zip", picture, 1},
            {"a.txt", ".\\a.txt", "http://127.0.0.1:18084/update/files/a.txt.zip", "hello\n", 2},
            {"empty", ".\\empty", "http://127.0.0.1:18084/update/files/empty.zip", "", 2},
            {"中文 名.txt", ".\\中文 名.txt",
             "http://127.0.0.1:18084/update/files/%E4%B8%AD%E6%96%87%20%E5%90%8D.txt.zip", "中文\n",
             2},
        };
        const QStringList records = ManifestRecords(out + "/update/list.dat");
        QCOMPARE(records.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            const Expected& f = files[i];
            // A record has six '|'-separated fields: target with ".\" and backslashes, byte size,
            // CRC text, URL, archive size and mode.
            const QStringList fields = records[i].split('|');
            QCOMPARE(fields.size(), 6);
            QCOMPARE(fields[0], f.target);
            QCOMPARE(fields[1], QString::number(f.bytes.size()));
            const std::string original = install + "/" + f.relative.toStdString();
            QCOMPARE(fields[2], QString::fromStdString(lumio::GetFileCRCText(original)));
            QCOMPARE(fields[3], f.url);
            QCOMPARE(fields[5], QString::number(f.mode));

            // The archive holds the file alone, under its own name, with its exact bytes.
            const QString archive =
                QString::fromStdString(out) + "/update/files/" + f.relative + ".zip";
            // Field 4 must equal the size of the archive on disk, not the size of the file.
            QCOMPARE(fields[4], QString::number(ReadFileBytes(archive.toStdString()).size()));
            QByteArray listing;
            // unzip -Z1 prints only entry names. Comparing against the last path segment proves
            // there is exactly one entry and it has no directory prefix.
            QCOMPARE(RunTool("unzip", {"-Z1", archive}, &listing).exitCode, 0);
            QCOMPARE(QString::fromUtf8(listing).trimmed(), f.relative.section('/', -1));
            QByteArray content;
            // unzip -p writes the entry's content to standard output, so the exact bytes can be
            // compared.
            QCOMPARE(RunTool("unzip", {"-p", archive}, &content).exitCode, 0);
            QCOMPARE(content.toStdString(), f.bytes);
        }
    }

    void programsStayExecutable() {
        lumio::test::TempDir temp;
        const std::string program = temp.write("install/vidora", "#!/bin/sh\n");
        // Owner read, write and execute only: the 0700 mode that the archive listing must carry.
        QFile::setPermissions(QString::fromStdString(program), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
        const std::string out = temp.file("mirror");
        QCOMPARE(RunTool(LUMIO_LUMIO_PUBLISH_EXE, {QString::fromStdString(temp.file("install")),
                                                   "http://m/", QString::fromStdString(out)})
                     .exitCode,
                 0);
        QByteArray listing;
        // The exit code here is not checked. A failed listing shows up in the QVERIFY2 message,
        // which prints whatever unzip wrote.
        RunTool("unzip", {"-Z", QString::fromStdString(out) + "/update/files/vidora.zip"},
                &listing);
        QVERIFY2(listing.contains("-rwx------"), listing.constData());
    }

    // A '|' would split a record into extra fields. The emoji has no encoding in the ANSI code
    // page that records are written in.
    void refusesWhatARecordCannotHold_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bar in the name") << "a|b.txt";
        QTest::newRow("outside the code page") << "emoji😀.txt";
    }

    void refusesWhatARecordCannotHold() {
        QFETCH(QString, name);
        lumio::test::TempDir temp;
        temp.write("install/" + name.toStdString(), "x");
        const std::string out = temp.file("mirror");
        Result run = RunTool(LUMIO_LUMIO_PUBLISH_EXE, {QString::fromStdString(temp.file("install")),
                                                       "http://m/", QString::fromStdString(out)});
        // The tool must fail with exit code 1 and name the offending file on standard error.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.errors.contains(name));
        // No manifest that would point at a half-published tree.
        QVERIFY(!QFile::exists(QString::fromStdString(out) + "/update/filelist.dat"));
    }
};

QTEST_GUILESS_MAIN(PublishTest)
#include "Publish_test.moc"
