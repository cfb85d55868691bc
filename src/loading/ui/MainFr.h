#pragma once

// TWizardForm: the loader's splash window. It draws what the engine (WizardCore) reports and turns
// its timers and the close icon into calls on it.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "WizardCore.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace lumio::loading {

class TWizardForm : public QWidget, public LoaderHost {
    Q_OBJECT

public:
    // programDir: UTF-8 with a trailing separator; args: the command line after the program name.
    TWizardForm(std::string programDir, std::vector<std::string> args);
    ~TWizardForm() override;

    // The creation handler: picture, showing the window, then the speed tests.
    void FormCreate();

    WizardState& state() { return *state_; }
    // For tests: the status line and the bar as they stand.
    QString StatusText() const;
    int BarPosition() const;
    bool CloseIconVisible() const;

    void SetStatus(const std::string& ansiText) override;
    void SetBarPosition(int position) override;
    void SetTimerEnabled(LoaderTimer timer, bool enabled) override;
    void CloseWindow() override;

signals:
    // The close sequence allowed the close: the program may end.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ThreadTimeTimer();
    void Timer1Timer();
    void Timer2Timer();
    void Image2Click();

private:
    // Components in the window's declaration order.
    QTimer* Timer1;
    QLabel* LB4;
    QTimer* ThreadTime;
    QLabel* Image1;
    QProgressBar* Bar1;
    QLabel* Image2;
    QTimer* Timer2;

    std::shared_ptr<platform::QueueDispatcher> dispatcher_;
    std::shared_ptr<WizardState> state_;
    std::unique_ptr<WizardCore> core_;
    bool closed_ = false;
};

}  // namespace lumio::loading
