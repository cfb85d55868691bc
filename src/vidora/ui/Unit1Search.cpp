// The search page of the main window: the search bar, the results list and its menu, and files
// dropped on the window.
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "CodePage.h"
#include "SearchRequest.h"
#include "SeedListModel.h"
#include "TorrentImport.h"
#include "Unit1.h"
#include "WorkerThread.h"

namespace lumio::vidora {
namespace {

// The search state keeps text in the system ANSI code page, so keywords and status texts pass
// through these two converters on their way to and from the widgets.
QString FromAnsi(const std::string& ansi) {
    return QString::fromStdU16String(codepage::AnsiToUtf16(ansi));
}

std::string ToAnsi(const QString& text) {
    return codepage::Utf16ToAnsi(text.toStdU16String());
}

// Same text that BuildSearchPage gives the list; it is restored whenever rows are selected.
const QString kSeedListHint = QStringLiteral("双击可直接播放\n其它操作请右键");

}  // namespace

// Connects signals for widgets that BuildLayout made. It relies on setModel having run, because
// selectionModel() belongs to the model that was set.
void TAppForm::WireSearchPage() {
    connect(TempSeedListView->header(), &QHeaderView::sectionClicked, this,
            &TAppForm::TempSeedListViewColumnClick);
    // Any new selection turns the list's tooltip on. A change that only deselects turns it off.
    connect(TempSeedListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (!selected.isEmpty())
                    TempSeedListViewSelectItem(true);
                else if (!deselected.isEmpty())
                    TempSeedListViewSelectItem(false);
            });
    connect(TempSeedListView, &QAbstractItemView::doubleClicked, this, &TAppForm::N1Click);
    connect(N1, &QAction::triggered, this, &TAppForm::N1Click);
    connect(N4, &QAction::triggered, this, &TAppForm::N4Click);
    connect(N2, &QAction::triggered, this, &TAppForm::N2Click);

    connect(SearchButton, &QPushButton::clicked, this, &TAppForm::SearchButtonClick);
    connect(BatchTimer, &QTimer::timeout, this, &TAppForm::BatchTimerTimer);
    // While the box is editable, focus and keys reach its inner line edit, so both objects are
    // filtered.
    SearchKeyEdit->installEventFilter(this);
    if (SearchKeyEdit->lineEdit())
        SearchKeyEdit->lineEdit()->installEventFilter(this);
}

// Enter or Return in the keyword box is consumed by returning true, so the combo box does not also
// handle it. Focus changes toggle the hint text.
bool TAppForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SearchKeyEdit || (SearchKeyEdit && watched == SearchKeyEdit->lineEdit())) {
        switch (event->type()) {
            case QEvent::FocusIn:
                SearchKeyEditEnter();
                break;
            case QEvent::FocusOut:
                // Opening the drop-down list does not leave the box.
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                    SearchKeyEditExit();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    // SearchKeyEditKeyDown acts only on the code 13.
                    SearchKeyEditKeyDown(13);
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Clears the box on focus only when it still shows the hint, so a typed keyword survives
// refocusing.
void TAppForm::SearchKeyEditEnter() {
    if (SearchKeyEdit->currentText() == QString::fromUtf8(kKeywordPlaceholder))
        SearchKeyEdit->setEditText(QString());
}

// Puts the hint back when focus leaves an empty box.
void TAppForm::SearchKeyEditExit() {
    if (SearchKeyEdit->currentText().isEmpty())
        SearchKeyEdit->setEditText(QString::fromUtf8(kKeywordPlaceholder));
}

void TAppForm::SearchKeyEditKeyDown(int key) {
    // Enter starts a search only while none runs; a held-down Enter repeats into nothing.
    if (key == 13 && SearchButton->isEnabled())
        SearchButtonClick();
}

// Clamps a numeric depth and writes it back into the box. For example, "250" shows and returns
// "100", "0" becomes "1", and "abc" returns "abc" unchanged. cleanText drops any prefix or suffix
// first.
QString TAppForm::PageCountText() {
    // The depth box keeps to 1..100 as a spin box does when it is left; a text that is no
    // number at all stays as typed and is refused by the search.
    const QString text = PageEdit->cleanText().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return text;
    const int bounded = std::clamp(value, PageEdit->minimum(), PageEdit->maximum());
    PageEdit->setValue(bounded);
    return QString::number(bounded);
}

// Adds the state's current keyword unless an entry equal to it, ignoring case in ANSI form,
// already exists. For example, "abc" is skipped when "ABC" is listed.
void TAppForm::AddKeywordToHistory() {
    for (int i = 0; i < SearchKeyEdit->count(); ++i) {
        if (SameTextIgnoringCase(ToAnsi(SearchKeyEdit->itemText(i)), FSearchState->FKeyword))
            return;
    }
    // Adding the first item would make it current and replace the text of the box.
    const QString text = SearchKeyEdit->currentText();
    SearchKeyEdit->addItem(FromAnsi(FSearchState->FKeyword));
    SearchKeyEdit->setEditText(text);
}

void TAppForm::Warn(const QString& text) {
    Message1->Show(text, QString::fromUtf8(kWarningCaption), TSkinMessage::Icon::Warning,
                   TSkinMessage::Buttons::Ok);
}

// The depth is normalised before the search starts, so the box shows the value that was used. A
// started search clears the list and disables the button, which also blocks Enter, until
// BatchTimerTimer sees it finish. A bad depth still records the keyword. Busy does nothing.
void TAppForm::SearchButtonClick() {
    const QString pages = PageCountText();
    switch (BeginSearch(FSearchState, ToAnsi(SearchKeyEdit->currentText()), ToAnsi(pages),
                        dispatcher_)) {
        case SearchStart::Started:
            AddKeywordToHistory();
            seedModel_->SetRowCount(0);
            SearchKeyEdit->setEditText(QString::fromUtf8(kSearchingText));
            SearchButton->setEnabled(false);
            BatchTimer->start();
            break;
        case SearchStart::MissingKeyword:
            Warn(QString::fromUtf8(kKeywordPlaceholder));
            SearchKeyEdit->setFocus();
            break;
        case SearchStart::BlockedKeyword:
            Warn(QString::fromUtf8(kBlockedKeywordText));
            break;
        case SearchStart::BadPageCount:
            AddKeywordToHistory();
            // The message quotes the depth text exactly as typed.
            Warn(QStringLiteral("'%1' is not a valid integer value").arg(pages));
            break;
        case SearchStart::Busy:
            break;
    }
}

// Polls the search state once a second. Progress only updates the status text in the keyword box;
// only Finished stops the timer, loads the rows and re-enables the button.
void TAppForm::BatchTimerTimer() {
    const BatchTick tick = BatchTimerTick(*FSearchState);
    switch (tick.kind) {
        case BatchTick::Unchanged:
            break;
        case BatchTick::Progress:
            SearchKeyEdit->setEditText(FromAnsi(tick.text));
            break;
        case BatchTick::Finished:
            BatchTimer->stop();
            RefreshSeedList();
            SearchKeyEdit->setEditText(FromAnsi(tick.text));
            SearchButton->setEnabled(true);
            break;
    }
}

// Resets the model's row count to the current length of the state's seed list.
void TAppForm::RefreshSeedList() {
    seedModel_->SetRowCount(FSearchState->SeedListLength());
}

// The state sorts and returns the order; the model records the header mark and repaints.
void TAppForm::TempSeedListViewColumnClick(int column) {
    const int order = FSearchState->SortByColumn(column);
    seedModel_->SetSortMark(column, order);
    seedModel_->Repaint();
}

void TAppForm::TempSeedListViewSelectItem(bool selected) {
    TempSeedListView->setToolTip(selected ? kSeedListHint : QString());
}

// Returns the lowest selected row index, not the row clicked first, or -1 when nothing is
// selected. For example, rows 5, 2 and 7 selected give 2.
int TAppForm::FirstSelectedRow() const {
    const QModelIndexList rows = TempSeedListView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return std::min_element(rows.begin(), rows.end(),
                            [](const auto& a, const auto& b) { return a.row() < b.row(); })
        ->row();
}

// Serves both a double-click and the menu entry; the state hands the link it resolves to PlayLink.
void TAppForm::N1Click() {
    FSearchState->PlaySeed(FirstSelectedRow(), [this](const std::string& link) { PlayLink(link); });
}

void TAppForm::N4Click() {
    FSearchState->OpenDownloadRedirect(FirstSelectedRow());
}

// Does nothing on an empty list. Otherwise it asks first, then clears the state before shrinking
// the model to zero rows.
void TAppForm::N2Click() {
    if (seedModel_->rowCount() == 0)
        return;
    const auto answer =
        Message1->Show(QStringLiteral("您确定要清空搜索结果吗？"), QStringLiteral("确认"),
                       TSkinMessage::Icon::Confirmation, TSkinMessage::Buttons::YesNo);
    if (answer == TSkinMessage::Result::Yes) {
        FSearchState->ClearSeeds();
        seedModel_->SetRowCount(0);
    }
}

// The timer stops first so no tick reads the state during shutdown; the wait for the worker
// threads is bounded at 2 seconds.
void TAppForm::StopSearchThreads() {
    BatchTimer->stop();
    // Fetches abort, pauses end, and workers waiting for the window are let go, so the search
    // threads end promptly and never touch the window afterwards.
    platform::WorkerThread::RequestStopAll();
    dispatcher_->Shutdown();
    platform::WorkerThread::WaitForAll(std::chrono::seconds(2));
}

// Only drags that carry URLs are accepted.
void TAppForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TAppForm::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first file is looked at; the drop itself finishes before it is read.
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return;
    const std::string path = urls.front().toLocalFile().toStdString();
    // A queued call lets the drop finish before the file is read; the path is captured by value as
    // UTF-8.
    QMetaObject::invokeMethod(
        this, [this, path] { PlayTorrentFile(path); }, Qt::QueuedConnection);
}

void TAppForm::PlayTorrentFile(const std::string& path) {
    // Every failure before the player is silent (the core swallows them).
    vidora::PlayTorrentFile(path, [this](const std::string& link) { PlayLink(link); });
}

}  // namespace lumio::vidora
