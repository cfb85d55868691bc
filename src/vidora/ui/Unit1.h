#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "LaunchMode.h"
#include "PlayerHandOff.h"
#include "SearchState.h"
#include "SkinMessage.h"
#include "Unit2.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeView;

namespace lumio::vidora {

class AnchorPanel;
class TCaptionBar;
class TSeedListModel;
class TWebView;

// What the main window needs from the program entry.
struct TAppFormOptions {
    std::string programDir;     // where Player, the loader and FilterKeyList.dat are
    std::string firstArgument;  // the first command-line argument (the launch token)
    LoaderImage loader;         // the loader check made at close
};

// TAppForm: vidora's only window. A frameless, dark, resizable window with our own caption bar
// whose four caption tabs switch the pages of Page1: the home page, the search page, the video
// portal and the applications page. Everything that plays goes through PlayLink, PlayAdFree or
// PlayCustom, which hand an enciphered argument to Player.
class TAppForm : public QWidget, public IPlayTarget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 1012;
    static constexpr int kClientHeight = 600;

    explicit TAppForm(TAppFormOptions options, QWidget* parent = nullptr);
    ~TAppForm() override;

    void PlayLink(const std::string& link) override;
    void PlayAdFree(const std::string& videoId);
    void PlayCustom(const CustomPlayRequest& request) override;

    // Components, named as on the form.
    TCaptionBar* SkinForm1 = nullptr;
    TSkinMessage* Message1 = nullptr;
    QTabWidget* Page1 = nullptr;
    QWidget* Tab1 = nullptr;
    QWidget* Tab2 = nullptr;
    QWidget* Tab3 = nullptr;
    QWidget* Tab4 = nullptr;
    TWebView* HomeWeb = nullptr;
    AnchorPanel* Panel2 = nullptr;
    QLabel* searchLabel = nullptr;
    QComboBox* SearchKeyEdit = nullptr;
    QPushButton* SearchButton = nullptr;
    QLabel* spSkinStdLabel1 = nullptr;
    QSpinBox* PageEdit = nullptr;
    QWidget* TempPanel = nullptr;
    QTreeView* TempSeedListView = nullptr;
    QWidget* TopPanel = nullptr;
    QPushButton* spSkinButton1 = nullptr;
    QPushButton* spSkinButton2 = nullptr;
    QPushButton* spSkinButton3 = nullptr;
    QPushButton* spSkinButton4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    TWebView* MainWeb = nullptr;
    TWebView* AppsWeb = nullptr;
    QMenu* Menu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N4 = nullptr;
    QAction* N3 = nullptr;
    QAction* N2 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* BatchTimer = nullptr;

    // Files above this size are no keyword list anyone wrote; they are not read.
    static constexpr std::uintmax_t kMaxFilterKeyListBytes = 4 * 1024 * 1024;

    bool NeedDataCheck() const { return FNeedDataCheck; }
    const TSearchState& SearchState() const { return *FSearchState; }
    TSeedListModel* SeedListModel() const { return seedModel_; }

    // Handlers named by the form.
    void SkinForm1CaptionTabChange(int index);
    void MainWebNewWindow3(const QUrl& address);
    void spSkinButton1Click();
    void spSkinButton2Click();
    void spSkinButton3Click();
    void spSkinButton4Click();
    void Timer3Timer();

    // The search page (Unit1Search.cpp).
    void SearchButtonClick();
    void SearchKeyEditEnter();
    void SearchKeyEditExit();
    void SearchKeyEditKeyDown(int key);
    void BatchTimerTimer();
    void RefreshSeedList();
    void TempSeedListViewColumnClick(int column);
    void TempSeedListViewSelectItem(bool selected);
    void N1Click();
    void N2Click();
    void N4Click();
    // A dropped file (UTF-8 path): a torrent is played as its magnet link; anything else, and
    // every failure, is ignored without a word.
    void PlayTorrentFile(const std::string& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void BuildLayout();  // Unit1Layout.cpp
    void BuildSearchPage();
    void BuildVideoPage();
    void FormCreate();
    void LoadBlockedKeywords();
    void FormClose();
    void PlayArgument(const std::string& argument);
    void NavigatePortal(const char* path);
    Qt::Edges EdgesAt(const QPoint& pos) const;
    void WireSearchPage();
    QString PageCountText();
    void AddKeywordToHistory();
    void Warn(const QString& text);
    int FirstSelectedRow() const;
    void StopSearchThreads();

    TAppFormOptions options_;
    bool closeDutiesDone_ = false;

    // The state of the search page: results, seen hashes, blocked keywords, counters and flags.
    // Shared with the search threads, which keep it alive while they can still touch it.
    std::shared_ptr<TSearchState> FSearchState = std::make_shared<TSearchState>();
    // Runs the search threads' calls (their end notifications) on the window thread.
    std::shared_ptr<platform::QueueDispatcher> dispatcher_;
    TSeedListModel* seedModel_ = nullptr;
    bool FNeedDataCheck = false;
    std::shared_ptr<std::atomic<bool>> FClosing = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace lumio::vidora
