// The controls of the main window, as laid out on its form.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "AnchorPanel.h"
#include "CaptionBar.h"
#include "SeedListModel.h"
#include "Settings.h"
#include "Unit1.h"
#include "WebView.h"

// The window's own resources (style sheet, page script) live in this static library, so they are
// registered by hand.
static void InitVidoraResources() {
    Q_INIT_RESOURCE(vidora);
}

namespace lumio::vidora {
namespace {

// Pixel margin kept around the caption bar and pages on every side; BuildLayout adds it twice to
// both the width and the height, so the value 3 adds 6 pixels each way.
constexpr int kBorder = 3;

// Sets the size in pixels rather than points, so the text keeps the same pixel height whatever the
// screen's DPI.
QFont Font(const char* family, int pixels) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    return font;
}

// Each call appends a tab, so the order of calls sets the tab indexes; BuildLayout's four calls
// give 0 to 3, the same order in which the caption bar's tabs are added.
QWidget* Page(QTabWidget* pages, const char* name, const QString& title) {
    auto* page = new QWidget(pages);
    // The object name lets the style sheet and lookups by name reach the page.
    page->setObjectName(name);
    pages->addTab(page, title);
    return page;
}

// No margins and no spacing, so a single child fills its parent edge to edge; BuildLayout widens
// only the window's own layout to kBorder.
QVBoxLayout* FillLayout(QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The button gets an absolute rectangle and no layout, so it keeps that position and size in its
// parent when the window resizes.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(at);
    return button;
}

}  // namespace

// Builds the whole widget tree in an order that matters: resources are registered before the style
// sheet and page script are read, and Page1's tabs exist before the search and video pages fill
// them. WireSearchPage connects widgets made here, so it can only run afterwards.
void TAppForm::BuildLayout() {
    InitVidoraResources();
    // The same caption text serves as both the window title and the caption bar's text.
    const QString caption =
        QStringLiteral("Lumio影音") + " " + QString::fromStdString(settings::SiteHost());
    setWindowTitle(caption);
    setFont(Font("新宋体", 12));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setMouseTracking(true);
    QFile sheet(QStringLiteral(":/vidora/dark.qss"));
    // If the style sheet resource cannot be opened, the window silently keeps the default style.
    if (sheet.open(QIODevice::ReadOnly)) {
        setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }

    // Message box helper used by Warn and by the confirmation in N2Click.
    Message1 = new TSkinMessage(this);

    SkinForm1 = new TCaptionBar(this);
    SkinForm1->setCaption(caption);
    QStyle* st = style();
    // The caption bar's four tabs mirror Page1's four pages in the same order, so one index names
    // the same page in both.
    SkinForm1->tabs()->addTab(st->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("云点播"));
    SkinForm1->tabs()->addTab(st->standardIcon(QStyle::SP_FileDialogContentsView),
                              QStringLiteral("搜电影"));
    SkinForm1->tabs()->addTab(st->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("搜视频"));
    SkinForm1->tabs()->addTab(st->standardIcon(QStyle::SP_DesktopIcon), QStringLiteral("看电视"));
    SkinForm1->tabs()->setCurrentIndex(0);
    // Tab changes on the caption bar go to SkinForm1CaptionTabChange.
    connect(SkinForm1, &TCaptionBar::captionTabChanged, this, &TAppForm::SkinForm1CaptionTabChange);

    Page1 = new QTabWidget(this);
    Page1->setObjectName("Page1");
    Page1->setDocumentMode(true);
    Tab1 = Page(Page1, "Tab1", QStringLiteral("云点播"));
    Tab2 = Page(Page1, "Tab2", QStringLiteral("搜电影"));
    Tab3 = Page(Page1, "Tab3", QStringLiteral("搜视频"));
    Tab4 = Page(Page1, "Tab4", QStringLiteral("看电视"));

    using NewWindows = WebViewOptions::NewWindows;
    // The home view sends new windows to the system browser, shows error pages and dialogs, and
    // blocks text selection and scroll bars. InstallExternal then gives its pages window.external.
    HomeWeb = new TWebView({NewWindows::OpenInBrowser, /*errorPage=*/true, /*silent=*/false,
                            /*textSelection=*/false, /*scrollBars=*/false},
                           Tab1);
    HomeWeb->setObjectName("HomeWeb");
    FillLayout(Tab1)->addWidget(HomeWeb);
    InstallExternal(HomeWeb->page(), *this);

    BuildSearchPage();
    BuildVideoPage();

    // The applications view drops new windows, shows no error page, silences page dialogs, and
    // allows text selection and scroll bars.
    AppsWeb = new TWebView({NewWindows::Drop, /*errorPage=*/false, /*silent=*/true,
                            /*textSelection=*/true, /*scrollBars=*/true},
                           Tab4);
    AppsWeb->setObjectName("AppsWeb");
    FillLayout(Tab4)->addWidget(AppsWeb);
    InstallExternal(AppsWeb->page(), *this);

    // Page1 starts on the first page, matching the caption bar's index 0.
    Page1->setCurrentIndex(0);

    // The caption bar keeps its natural height, while the stretch factor 1 hands all the remaining
    // height to Page1.
    auto* layout = FillLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->addWidget(SkinForm1);
    layout->addWidget(Page1, 1);

    // Starts at once and calls Timer3Timer every 5000 ms for as long as the window exists.
    Timer3 = new QTimer(this);
    Timer3->setObjectName("Timer3");
    Timer3->setInterval(5000);
    connect(Timer3, &QTimer::timeout, this, &TAppForm::Timer3Timer);
    Timer3->start();
    // Only created here; WireSearchPage connects it to BatchTimerTimer, and SearchButtonClick
    // starts it with a 1000 ms period.
    BatchTimer = new QTimer(this);
    BatchTimer->setObjectName("BatchTimer");
    BatchTimer->setInterval(1000);

    // The window is sized as the client area plus the caption bar's height, plus kBorder on each
    // side. For example, kBorder 3 makes the window 6 pixels wider than kClientWidth.
    resize(kClientWidth + 2 * kBorder, kClientHeight + SkinForm1->height() + 2 * kBorder);
    // Centres the window on the primary screen's available area. With no primary screen, the
    // window stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Builds the search bar and the results list on Tab2. Panel2 is given kClientWidth and a fixed
// height of 73, and each control is placed at a fixed rectangle with an anchor flag passed to
// place.
void TAppForm::BuildSearchPage() {
    Panel2 = new AnchorPanel(kClientWidth, Tab2);
    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(73);

    searchLabel = new QLabel(QStringLiteral("影片搜索："));
    searchLabel->setObjectName("searchLabel");
    searchLabel->setFont(Font("宋体", 14));
    Panel2->place(searchLabel, {19, 24, 73, 25});

    SearchKeyEdit = new QComboBox;
    SearchKeyEdit->setObjectName("SearchKeyEdit");
    SearchKeyEdit->setEditable(true);
    SearchKeyEdit->setFont(Font("宋体", 14));
    SearchKeyEdit->setMaxVisibleItems(8);
    // Typed keywords are never added by the box itself; only AddKeywordToHistory adds them. With
    // no completer, the history does not auto-complete what is typed.
    SearchKeyEdit->setInsertPolicy(QComboBox::NoInsert);
    SearchKeyEdit->setCompleter(nullptr);
    // The hint is real edit text, not a placeholder property. SearchKeyEditEnter and
    // SearchKeyEditExit clear it and put it back as focus moves.
    SearchKeyEdit->setEditText(QStringLiteral("请输入搜索关键词"));
    Panel2->place(SearchKeyEdit, {87, 19, 656, 35}, AnchorPanel::LeftRight);

    SearchButton = new QPushButton(QStringLiteral("快速搜索"));
    SearchButton->setObjectName("SearchButton");
    SearchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SearchButton->setIconSize({24, 24});
    Panel2->place(SearchButton, {750, 19, 113, 35}, AnchorPanel::Right);

    spSkinStdLabel1 = new QLabel(QStringLiteral("搜索深度："));
    spSkinStdLabel1->setObjectName("spSkinStdLabel1");
    Panel2->place(spSkinStdLabel1, {873, 24, 70, 25}, AnchorPanel::Right);

    PageEdit = new QSpinBox;
    PageEdit->setObjectName("PageEdit");
    // Search depth runs from 1 to 100 and starts at 10.
    PageEdit->setRange(1, 100);
    PageEdit->setSingleStep(1);
    PageEdit->setValue(10);
    // The spin box's inner line edit accepts at most 3 characters, enough for "100".
    PageEdit->findChild<QLineEdit*>()->setMaxLength(3);
    PageEdit->setToolTip(
        QStringLiteral("数字越大，返回的结果就越多，\n但等待完成搜索的时间也会更长"));
    Panel2->place(PageEdit, {942, 25, 47, 20}, AnchorPanel::Right);

    TempPanel = new QWidget(Tab2);
    TempPanel->setObjectName("TempPanel");
    TempSeedListView = new QTreeView(TempPanel);
    TempSeedListView->setObjectName("TempSeedListView");
    TempSeedListView->setRootIsDecorated(false);
    TempSeedListView->setUniformRowHeights(true);
    TempSeedListView->setItemsExpandable(false);
    TempSeedListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TempSeedListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TempSeedListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TempSeedListView->setToolTip(QStringLiteral("双击可直接播放\n其它操作请右键"));
    // The model reads its rows from FSearchState; the view is a flat list, so nothing expands.
    seedModel_ = new TSeedListModel(FSearchState, TempSeedListView);
    TempSeedListView->setModel(seedModel_);
    // The columns' marks are the model's header images, not the view's sort indicator.
    QHeaderView* header = TempSeedListView->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    // Only column 1 stretches, while columns 0, 2 and 3 keep fixed widths.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->resizeSection(0, 70);
    header->resizeSection(2, 100);
    header->resizeSection(3, 100);
    // Header clicks drive sorting through TempSeedListViewColumnClick, which WireSearchPage
    // connects.
    header->setSectionsClickable(true);
    // The minimum width is 70+260+100+100 = 530 pixels, which leaves at least 260 for the
    // stretching column.
    TempSeedListView->setMinimumWidth(70 + 260 + 100 + 100);
    FillLayout(TempPanel)->addWidget(TempSeedListView);

    // Context menu of the results list. N3 is only a separator but is named so it can be found by
    // name.
    Menu1 = new QMenu(this);
    Menu1->setObjectName("Menu1");
    N1 = Menu1->addAction(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("开始播放"));
    N1->setObjectName("N1");
    N4 = Menu1->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("迅雷下载"));
    N4->setObjectName("N4");
    N3 = Menu1->addSeparator();
    N3->setObjectName("N3");
    N2 = Menu1->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("清空列表"));
    N2->setObjectName("N2");
    // The request position arrives in viewport coordinates, so the handler maps it to global
    // coordinates before popping up Menu1.
    TempSeedListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TempSeedListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Menu1->popup(TempSeedListView->viewport()->mapToGlobal(at));
    });

    // The search bar sits on top at its fixed height, and the results list takes the rest.
    auto* layout = FillLayout(Tab2);
    layout->addWidget(Panel2);
    layout->addWidget(TempPanel, 1);
}

// Builds Tab3: a 30-pixel bar of four category buttons spaced 96 pixels apart (x = 8, 104, 200,
// 296) and a checkbox at x = 392, above the video view.
void TAppForm::BuildVideoPage() {
    TopPanel = new QWidget(Tab3);
    TopPanel->setObjectName("TopPanel");
    TopPanel->setFixedHeight(30);
    // Lets the style sheet paint a background on this plain QWidget.
    TopPanel->setAttribute(Qt::WA_StyledBackground, true);
    spSkinButton1 = Button(TopPanel, "spSkinButton1", QStringLiteral("视频"), {8, 4, 89, 22});
    spSkinButton2 = Button(TopPanel, "spSkinButton2", QStringLiteral("电视剧"), {104, 4, 89, 22});
    spSkinButton3 = Button(TopPanel, "spSkinButton3", QStringLiteral("电影"), {200, 4, 89, 22});
    spSkinButton4 = Button(TopPanel, "spSkinButton4", QStringLiteral("综艺"), {296, 4, 89, 22});
    connect(spSkinButton1, &QPushButton::clicked, this, &TAppForm::spSkinButton1Click);
    connect(spSkinButton2, &QPushButton::clicked, this, &TAppForm::spSkinButton2Click);
    connect(spSkinButton3, &QPushButton::clicked, this, &TAppForm::spSkinButton3Click);
    connect(spSkinButton4, &QPushButton::clicked, this, &TAppForm::spSkinButton4Click);
    CheckBox1 = new QCheckBox(QStringLiteral("自动识别视频页进行去广告、超高清播放"), TopPanel);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(392, 3, 249, 25);
    // The checkbox starts checked.
    CheckBox1->setChecked(true);

    using NewWindows = WebViewOptions::NewWindows;
    // The video view hands addresses of new windows to the window, which receives them in
    // MainWebNewWindow3.
    MainWeb = new TWebView({NewWindows::HandToWindow, /*errorPage=*/false, /*silent=*/true,
                            /*textSelection=*/false, /*scrollBars=*/true},
                           Tab3);
    MainWeb->setObjectName("MainWeb");
    // The black background shows before and between loaded pages.
    MainWeb->page()->setBackgroundColor(Qt::black);
    connect(MainWeb, &TWebView::newWindowAddress, this, &TAppForm::MainWebNewWindow3);

    auto* layout = FillLayout(Tab3);
    layout->addWidget(TopPanel);
    layout->addWidget(MainWeb, 1);
}

}  // namespace lumio::vidora
