/*
 * Builds the frameless splash window, wires its three timers to the engine and carries out the
 * engine's host calls on the widgets. The constructor creates the dispatcher and the shared state,
 * lays out the picture, the status line, the darkening bar and the hidden close icon, starts the
 * timers and creates the core last. FormCreate shows the window unless the core reports the silent
 * data-check mode, then hands over to the core. Every close passes through closeEvent, which asks
 * the core's close sequence once; after it agrees, the timers stop and Closed is emitted.
 */
#include "MainFr.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "CodePage.h"
#include "EventLoopDispatcher.h"
#include "ProgramDir.h"
#include "ResourceRegistry.h"

namespace lumio::loading {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;

// Status texts arrive in the ANSI code page and are converted through UTF-16 for display.
QString FromAnsi(const std::string& ansi) {
    return QString::fromStdU16String(codepage::AnsiToUtf16(ansi));
}

// An absent resource, or bytes that do not decode, give a null pixmap, so the label shows nothing.
QPixmap BuiltInPicture(const char* name) {
    QPixmap picture;
    if (auto bytes = platform::FindResource(name)) {
        picture.loadFromData(bytes->data(), static_cast<uint>(bytes->size()));
    }
    return picture;
}

}  // namespace

// Members are initialised in declaration order, so dispatcher_ exists before state_ takes its
// copy; Qt::Tool keeps the window off the taskbar.
TWizardForm::TWizardForm(std::string programDir, std::vector<std::string> args)
    : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),  // no taskbar
      dispatcher_(platform::MakeEventLoopDispatcher()),
      state_(std::make_shared<WizardState>(std::move(programDir), dispatcher_)) {
    setObjectName("WizardForm");
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    setStyleSheet("#WizardForm { background: white; }");
    QFont font("SimSun");
    font.setPixelSize(12);
    setFont(font);

    Timer1 = new QTimer(this);
    LB4 = new QLabel("加载中...", this);
    ThreadTime = new QTimer(this);
    Image1 = new QLabel(this);
    Bar1 = new QProgressBar(this);
    Image2 = new QLabel(this);
    Timer2 = new QTimer(this);

    Timer1->setObjectName("Timer1");
    LB4->setObjectName("LB4");
    ThreadTime->setObjectName("ThreadTime");
    Image1->setObjectName("Image1");
    Bar1->setObjectName("Bar1");
    Image2->setObjectName("Image2");
    Timer2->setObjectName("Timer2");

    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setScaledContents(true);
    Image1->setPixmap(BuiltInPicture("LOADING_SPLASH"));

    LB4->setGeometry(0, kHeight - 20, kWidth, 20);
    LB4->setAlignment(Qt::AlignCenter);
    LB4->setStyleSheet("color: white; background: transparent;");

    // The bar covers the same strip as the status line; it starts full and lets mouse events pass,
    // so it works as a veil over the text.
    Bar1->setGeometry(0, kHeight - 20, kWidth, 20);
    Bar1->setRange(0, 100);
    Bar1->setValue(100);
    Bar1->setTextVisible(false);
    Bar1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A dark veil rather than solid black, so that the status text beneath stays readable.
    Bar1->setStyleSheet(
        "QProgressBar { background: transparent; border: none; }"
        "QProgressBar::chunk { background: rgba(0, 0, 0, 110); }");

    Image2->setGeometry(kWidth - 24, 8, 16, 16);
    Image2->setPixmap(BuiltInPicture("LOADING_CLOSE"));
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip("关闭");
    Image2->hide();
    // Clicks are caught in eventFilter, since a QLabel has no click signal.
    Image2->installEventFilter(this);

    // Stacking: picture at the back, then the status line, the bar over it, the icon on top.
    Image1->lower();
    LB4->raise();
    Bar1->raise();
    Image2->raise();

    connect(Timer1, &QTimer::timeout, this, &TWizardForm::Timer1Timer);
    connect(ThreadTime, &QTimer::timeout, this, &TWizardForm::ThreadTimeTimer);
    connect(Timer2, &QTimer::timeout, this, &TWizardForm::Timer2Timer);
    // The timers start before the core exists; their timeouts are delivered only by the event
    // loop, after the constructor has finished.
    Timer1->start(kTimer1Interval);
    ThreadTime->start(kThreadTimeInterval);
    Timer2->start(kTimer2Interval);

    // The core comes last because it needs this window as its host and the state already built.
    core_ = std::make_unique<WizardCore>(state_, *this, std::move(args));
}

// The core goes first; Shutdown then drops queued requests and refuses new ones, so no late status
// or bar call reaches the widgets being destroyed.
TWizardForm::~TWizardForm() {
    core_.reset();
    dispatcher_->Shutdown();
}

void TWizardForm::FormCreate() {
    if (!core_->CheckDataMode()) {
        // A Loading.jpg in the program's Web folder replaces the built-in picture only if it
        // exists and loads.
        const std::string custom = state_->programDir() + "Web/Loading.jpg";
        QPixmap picture;
        if (platform::FileExists(custom) && picture.load(QString::fromStdString(custom))) {
            Image1->setPixmap(picture);
        }
        // Centres the window on the primary screen's free area; without a screen it stays where Qt
        // places it.
        if (auto* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            move(area.center() - QPoint(kWidth / 2, kHeight / 2));
        }
        show();
        repaint();
    }
    core_->FormCreate();
}

QString TWizardForm::StatusText() const {
    return LB4->text();
}
int TWizardForm::BarPosition() const {
    return Bar1->value();
}
bool TWizardForm::CloseIconVisible() const {
    return Image2->isVisible();
}

// repaint draws the text at once instead of waiting for the event loop.
void TWizardForm::SetStatus(const std::string& ansiText) {
    LB4->setText(FromAnsi(ansiText));
    LB4->repaint();
}

void TWizardForm::SetBarPosition(int position) {
    // Out-of-range positions are clamped, e.g. 130 shows as 100 and -5 as 0.
    Bar1->setValue(std::clamp(position, 0, 100));
    Bar1->repaint();
}

void TWizardForm::SetTimerEnabled(LoaderTimer timer, bool enabled) {
    // Any value other than ThreadTime selects Timer1; Timer2 is never controlled by the core.
    QTimer* t = timer == LoaderTimer::ThreadTime ? ThreadTime : Timer1;
    if (enabled) {
        // start() without an argument keeps the interval set in the constructor and begins a new
        // interval.
        t->start();
    } else {
        t->stop();
    }
}

void TWizardForm::CloseWindow() {
    close();
}

void TWizardForm::ThreadTimeTimer() {
    core_->ThreadTimeTimer();
}
void TWizardForm::Timer1Timer() {
    core_->Timer1Timer();
}

// Timer2 keeps firing every five seconds; showing the icon again changes nothing, and lowering the
// picture keeps it behind the icon.
void TWizardForm::Timer2Timer() {
    Image2->show();
    Image1->lower();
}

// No is the default, so Enter keeps the loading going; after Yes the close still passes through
// closeEvent and may be refused.
void TWizardForm::Image2Click() {
    QMessageBox box(QMessageBox::Question, "关闭", "您确定要跳过数据加载过程吗？",
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes) {
        close();
    }
}

// Only a left-button release over the icon counts as a click and is consumed; every other event
// goes on to the base filter.
bool TWizardForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image2Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// closed_ lets any later close through without running the close sequence a second time.
void TWizardForm::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    // A refused close leaves the window and its timers running.
    if (!core_->FormCloseQuery()) {
        event->ignore();
        return;
    }
    closed_ = true;
    Timer1->stop();
    ThreadTime->stop();
    Timer2->stop();
    event->accept();
    // main connects Closed to quit through a queued connection, so the program ends only after
    // this handler has returned.
    emit Closed();
}

}  // namespace lumio::loading
