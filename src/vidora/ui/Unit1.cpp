/*
 * Implements the main window's construction, its close duties and its handlers outside the search
 * page. The constructor builds the layout, wires the search page and then runs FormCreate, which
 * loads the blocked keywords and starts the three web views. Closing runs FormClose once: it sets
 * FClosing for workers, stops the timer and the search threads, clears the shared search state and
 * runs the loader and data checks. Video pages opened from MainWeb may be played ad-free through
 * PlayArgument. The frameless window resizes from its 3-pixel border through EdgesAt and the
 * window system.
 */
#include "Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <mutex>

#include "CaptionBar.h"
#include "ClearMemoryThread.h"
#include "CodePage.h"
#include "EventLoopDispatcher.h"
#include "ProgramDir.h"
#include "SearchRequest.h"
#include "Settings.h"
#include "Ucommon.h"
#include "WebView.h"

namespace lumio::vidora {
namespace {

constexpr int kResizeBorder = 3;

QUrl SiteUrl(const std::string& host, const char* path) {
    return QUrl(QString::fromStdString("http://" + host + path));
}

// The document MainWeb shows until its first page arrives.
const QString kLoadingPage = QStringLiteral(
    "<html><head><meta charset=\"utf-8\"></head>"
    "<body style=\"margin:0;background:#000;color:#fff;height:100vh;display:flex;"
    "align-items:center;justify-content:center;font:bold 14px 'SimSun',sans-serif\">"
    "<b>正在加载...</b></body></html>");

}  // namespace

TAppForm::TAppForm(TAppFormOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      options_(std::move(options)),
      dispatcher_(platform::MakeEventLoopDispatcher()) {
    setObjectName("AppForm");
    // The order matters: FormCreate uses widgets that BuildLayout creates, such as Page1 and the
    // web views.
    BuildLayout();
    WireSearchPage();
    FormCreate();
}

TAppForm::~TAppForm() {
    // FClosing is shared with workers through shared_ptr, so they still see the flag after the
    // window is gone.
    FClosing->store(true);
    // A window destroyed without being closed lets its search threads go all the same.
    StopSearchThreads();
}

void TAppForm::FormCreate() {
    // Files dropped on the window (not on a web view) reach dropEvent.
    setAcceptDrops(true);
    // Page1's own tabs are hidden; the caption bar's tabs switch its pages through
    // SkinForm1CaptionTabChange.
    Page1->tabBar()->hide();
    LoadBlockedKeywords();
    HomeWeb->navigate(SiteUrl(settings::AppHost(), "/"));
    AppsWeb->navigate(SiteUrl(settings::AppHost(), "//Apps/"));
    MainWeb->navigateAfter(kLoadingPage, SiteUrl(settings::PortalHost(), "/dsj/"));
    // Decided at start from the launch argument, and acted on at close.
    FNeedDataCheck = NeedsDataCheck(options_.firstArgument);
}

void TAppForm::LoadBlockedKeywords() {
    const std::string path = options_.programDir + "FilterKeyList.dat";
    std::error_code ec;
    // A missing file sets ec and still goes on to LoadFilterKeys, whose failure lands in the
    // catch.
    const auto size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
    // Example: a 5 MiB file is over the 4 MiB limit and is not read, which leaves FFilterKeys as
    // it was.
    if (!ec && size > kMaxFilterKeyListBytes) {
        return;
    }
    try {
        FSearchState->FFilterKeys = LoadFilterKeys(path);
    } catch (...) {
        // Unreadable: no keyword is blocked, and the window opens with its pages as usual.
        FSearchState->FFilterKeys.clear();
    }
}

void TAppForm::closeEvent(QCloseEvent* event) {
    FormClose();
    // The close always goes ahead; the duties cannot stop it.
    event->accept();
}

void TAppForm::FormClose() {
    // closeEvent can arrive more than once, for example from a signal after a user close; the
    // duties run only the first time.
    if (closeDutiesDone_) {
        return;
    }
    closeDutiesDone_ = true;
    // Set before the threads are stopped, so running workers see it.
    FClosing->store(true);
    Timer3->stop();
    StopSearchThreads();
    FSearchState->FFilterKeys.clear();
    {
        // Search threads share the seen hashes, so they are cleared under SearchLock.
        std::lock_guard lock(SearchLock());
        FSearchState->FSeenHashes.clear();
    }
    CheckLoader(LoaderPath(options_.programDir), options_.loader);
    if (FNeedDataCheck) {
        StartDataCheck(options_.programDir);
    }
}

void TAppForm::SkinForm1CaptionTabChange(int index) {
    // An index out of range, such as -1, leaves the page unchanged.
    if (index >= 0 && index < Page1->count()) {
        Page1->setCurrentIndex(index);
    }
}

void TAppForm::NavigatePortal(const char* path) {
    MainWeb->navigate(SiteUrl(settings::PortalHost(), path));
}

void TAppForm::spSkinButton1Click() {
    NavigatePortal("/");
}
void TAppForm::spSkinButton2Click() {
    NavigatePortal("/dsj/");
}
void TAppForm::spSkinButton3Click() {
    NavigatePortal("/dy/");
}
void TAppForm::spSkinButton4Click() {
    NavigatePortal("/zy/");
}

void TAppForm::Timer3Timer() {
    // Each tick starts a new memory-clearing worker that gets the shared closing flag.
    platform::WorkerThread::Start<TClearMemory>(FClosing);
}

void TAppForm::MainWebNewWindow3(const QUrl& address) {
    // The fully encoded text goes to ExtractVideoPageId as UTF-16; an empty id means the link is
    // not a video page.
    const QString text = address.toString(QUrl::FullyEncoded);
    const std::string id = ExtractVideoPageId(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    if (id.empty()) {
        // A link that is not a video page opens in MainWeb itself.
        MainWeb->navigate(address);
        return;
    }
    // When checked, the video plays ad-free without asking.
    if (CheckBox1->isChecked()) {
        PlayAdFree(id);
        return;
    }
    const auto answer = Message1->Show(
        QStringLiteral("您访问的是一个视频播放网页，是否要进行去广告播放？"),
        QStringLiteral("确认"), TSkinMessage::Icon::Confirmation, TSkinMessage::Buttons::YesNo);
    if (answer == TSkinMessage::Result::Yes) {
        PlayAdFree(id);
    } else {
        MainWeb->navigate(address);
    }
}

void TAppForm::PlayLink(const std::string& link) {
    PlayArgument(PlayLinkArgument(link));
}

void TAppForm::PlayAdFree(const std::string& videoId) {
    PlayArgument(PlayAdFreeArgument(videoId));
}

void TAppForm::PlayCustom(const CustomPlayRequest& request) {
    PlayArgument(PlayCustomArgument(request));
}

void TAppForm::PlayArgument(const std::string& argument) {
    // A false return from StartPlayer shows the missing core file warning; nothing else happens.
    if (!StartPlayer(options_.programDir, argument)) {
        Message1->Show(QStringLiteral("缺少核心文件，请到官网重新下载播放器！"),
                       QStringLiteral("警告"), TSkinMessage::Icon::Warning,
                       TSkinMessage::Buttons::Ok);
    }
}

Qt::Edges TAppForm::EdgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    // A maximised window offers no resize edges.
    if (isMaximized()) {
        return edges;
    }
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    // Example with width 1012: x 0 to 2 is the left edge and x 1009 to 1011 the right one.
    if (pos.x() >= width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void TAppForm::mousePressEvent(QMouseEvent* event) {
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    // Only a left press on an edge of a window with a native handle starts the system resize;
    // every other press goes to QWidget.
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    QWidget::mousePressEvent(event);
}

void TAppForm::mouseMoveEvent(QMouseEvent* event) {
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    // Corners get the diagonal cursors, a single side edge the horizontal one and the top or
    // bottom edge the vertical one; away from the border the cursor is restored.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeFDiagCursor);
    } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeBDiagCursor);
    } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        setCursor(Qt::SizeHorCursor);
    } else if (edges) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

}  // namespace lumio::vidora
