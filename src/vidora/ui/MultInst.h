#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>

class QLockFile;
class QWidget;

namespace lumio::vidora {

// The single-instance guard. The first vidora holds a lock file and listens on a local socket,
// both named from the instance name and placed in the user's runtime directory; the socket is
// open to the user alone. A later vidora finds the lock held, sends the query (2) over the
// socket and waits for the answer (1): the running instance restores and raises its window and
// answers, and the later one ends without doing anything else. A lock left by a crashed
// instance is taken over, and its socket file replaced.
class MultInst : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        FirstInstance,  // this process runs the window
        HandedOver,     // another instance answered and has come to the front
        NoAnswer,       // another instance holds the lock but never answered
    };

    explicit MultInst(const QString& instanceName, QObject* parent = nullptr);
    ~MultInst() override;

    Outcome Acquire(std::chrono::milliseconds answerWait = std::chrono::milliseconds(5000));

    // The window to bring forward when another instance asks.
    void SetWindow(QWidget* window) { window_ = window; }

    QString socketPath() const { return socketPath_; }

    static constexpr char kQuery = '2';
    static constexpr char kAnswer = '1';

signals:
    void queried();

private:
    bool ListenAsFirst();
    void OnConnection();

    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    QPointer<QWidget> window_;
};

// The instance name of the settings as a file-name-safe text.
QString InstanceNameFromSettings();

}  // namespace lumio::vidora
