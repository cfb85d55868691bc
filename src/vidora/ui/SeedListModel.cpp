/*
 * Serves a four-column table view from the shared search state without copying the result list.
 * The row count is set from outside. data calls RowTexts, which reads one record and caches its
 * texts, so the cells of one row read the state only once. SetRowCount and Repaint drop that
 * cache, and SetSortMark changes only the header's arrow.
 */
#include "SeedListModel.h"

#include <QApplication>
#include <QStyle>

#include "CodePage.h"

namespace lumio::vidora {
namespace {

// Record texts are in the ANSI code page; codepage::AnsiToUtf16 converts them for Qt.
QString FromAnsi(const std::string& ansi) {
    return QString::fromStdU16String(codepage::AnsiToUtf16(ansi));
}

// Built once on first use and shared; the order matches the columns RowTexts fills: number, name,
// size, format.
const QStringList& Captions() {
    static const QStringList captions = {QStringLiteral("编号"), QStringLiteral("影片名称"),
                                         QStringLiteral("影片大小"), QStringLiteral("影片格式")};
    return captions;
}

}  // namespace

TSeedListModel::TSeedListModel(std::shared_ptr<const TSearchState> state, QObject* parent)
    : QAbstractTableModel(parent), state_(std::move(state)) {}

void TSeedListModel::SetRowCount(int count) {
    beginResetModel();
    // Negative counts become 0, and the reset makes views drop their rows and selection.
    rows_ = std::max(count, 0);
    // Forces a fresh read, since row k may now hold another record.
    cachedRow_ = -1;
    endResetModel();
}

void TSeedListModel::Repaint() {
    cachedRow_ = -1;
    // With no rows there is no valid range to report.
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, kColumnCount - 1));
}

void TSeedListModel::SetSortMark(int column, int order) {
    sortColumn_ = column;
    sortOrder_ = order;
    // All sections are reported because the mark may leave one column and appear on another.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

int TSeedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TSeedListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

const QStringList& TSeedListModel::RowTexts(int row) const {
    // Only one row is cached: asking for row 5 after row 4 reads the state again, but asking for
    // row 5's second column after its first does not.
    if (row != cachedRow_) {
        cachedRow_ = row;
        cachedTexts_.clear();
        // RowTexts takes SearchLock for the copy of one record only.
        if (std::optional<SeedRowTexts> texts = state_->RowTexts(row)) {
            cachedTexts_ = {FromAnsi(texts->number), FromAnsi(texts->name), FromAnsi(texts->size),
                            FromAnsi(texts->format)};
        }
    }
    return cachedTexts_;
}

QVariant TSeedListModel::data(const QModelIndex& index, int role) const {
    // Rows at or beyond rows_ are never read, even if FSeedList holds more.
    if (!index.isValid() || index.row() >= rows_)
        return {};
    if (role == Qt::DisplayRole) {
        const QStringList& texts = RowTexts(index.row());
        // An empty cached list gives an empty string in every column.
        return index.column() < texts.size() ? texts[index.column()] : QString();
    }
    // Every column but the name (column 1) is centred.
    if (role == Qt::TextAlignmentRole && index.column() != 1)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

QVariant TSeedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Captions()[section];
    // The header images: the ascending mark (image 0) or the descending one (image 1).
    if (role == Qt::DecorationRole && section == sortColumn_ && sortOrder_ != 0) {
        // A positive order shows the up arrow and a negative one the down arrow.
        return QApplication::style()->standardIcon(sortOrder_ > 0 ? QStyle::SP_ArrowUp
                                                                  : QStyle::SP_ArrowDown);
    }
    return {};
}

}  // namespace lumio::vidora
