/*
 * Decides whether this process is the first instance and, if not, asks the running one to come
 * forward. Acquire tries the lock file first, and while holding it the process listens on the
 * socket. Otherwise it keeps connecting, sending kQuery and waiting for kAnswer until answerWait
 * runs out, trying the lock again between rounds. In the first instance OnConnection answers every
 * query on each incoming connection. The destructor closes the server and releases the lock.
 */
#include "MultInst.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include "Settings.h"

namespace lumio::vidora {
namespace {

// Uses the runtime location when the platform has one, else the temp directory; the lock and
// socket files both go there.
QString GuardDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    return dir;
}

}  // namespace

// Keeps only the letters, digits and '-' of settings::InstanceGuid(), so "{AB-12}" gives
// "lumio-vidora-AB-12".
QString InstanceNameFromSettings() {
    QString name;
    for (QChar c : QString::fromStdString(settings::InstanceGuid())) {
        if (c.isLetterOrNumber() || c == '-') {
            name += c;
        }
    }
    return QStringLiteral("lumio-vidora-") + name;
}

MultInst::MultInst(const QString& instanceName, QObject* parent)
    : QObject(parent),
      lockPath_(GuardDirectory() + '/' + instanceName + ".lock"),
      socketPath_(GuardDirectory() + '/' + instanceName + ".sock") {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &MultInst::OnConnection);
}

MultInst::~MultInst() {
    server_.close();
    // lock_ is null when Acquire never ran.
    if (lock_) {
        lock_->unlock();
    }
}

bool MultInst::ListenAsFirst() {
    // A timeout of 0 fails at once on a held lock. lock_ must already exist, so only Acquire may
    // call this.
    if (!lock_->tryLock(0)) {
        return false;
    }
    // Holding the lock, any socket file left is a crashed instance's.
    QLocalServer::removeServer(socketPath_);
    server_.listen(socketPath_);
    return true;
}

MultInst::Outcome MultInst::Acquire(std::chrono::milliseconds answerWait) {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Only a dead holder makes the lock stale, however long the window has been open.
    lock_->setStaleLockTime(0);
    if (ListenAsFirst()) {
        return Outcome::FirstInstance;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // With the default 5000 ms, each round waits up to 200 ms to connect, then up to the time left
    // for an answer, then tries the lock and sleeps 100 ms before the next round.
    while (elapsed.elapsed() < answerWait.count()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(200)) {
            socket.write(&kQuery, 1);
            socket.flush();
            while (elapsed.elapsed() < answerWait.count()) {
                // Reads only when a byte is already buffered or arrives within the time left; on
                // timeout the round ends.
                if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(
                                                        answerWait.count() - elapsed.elapsed()))) {
                    break;
                }
                char answer = 0;
                // Bytes other than kAnswer are skipped and the inner loop reads on.
                if (socket.getChar(&answer) && answer == kAnswer) {
                    return Outcome::HandedOver;
                }
            }
        }
        // The holder may have ended meanwhile, or may not be listening yet.
        if (ListenAsFirst()) {
            return Outcome::FirstInstance;
        }
        QThread::msleep(100);
    }
    // Time ran out while the lock stayed held.
    return Outcome::NoAnswer;
}

void MultInst::OnConnection() {
    // Takes every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Each socket deletes itself when the other side disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            char query = 0;
            while (socket->getChar(&query)) {
                // Each byte is handled alone: other bytes are ignored, and every kQuery gets one
                // kAnswer.
                if (query != kQuery) {
                    continue;
                }
                // The QPointer is null when no window was set or the window was destroyed; the
                // answer is sent either way.
                if (window_) {
                    if (window_->isMinimized()) {
                        window_->showNormal();
                    }
                    window_->raise();
                    window_->activateWindow();
                }
                emit queried();
                socket->write(&kAnswer, 1);
                socket->flush();
            }
        });
    }
}

}  // namespace lumio::vidora
