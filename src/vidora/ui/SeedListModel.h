#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <optional>

#include "SearchState.h"

namespace lumio::vidora {

// The rows of TempSeedListView: a virtual list over the search state's FSeedList. The model holds
// no results of its own; it reads one record under SearchLock when the view asks for a row and
// keeps the texts of that row, so the lock is never held while the view paints. Its row count is
// set explicitly (RefreshSeedList, ClearSeeds), so workers adding results during a search change
// nothing on screen.
class TSeedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 4;

    TSeedListModel(std::shared_ptr<const TSearchState> state, QObject* parent = nullptr);

    // Shows the first count records of FSeedList (and forgets what was read before).
    void SetRowCount(int count);
    // The order of FSeedList changed (a sort): every row is read again.
    void Repaint();
    // Shows the ascending (1) or descending (-1) mark on column, none on the others; 0: no mark.
    void SetSortMark(int column, int order);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // TempSeedListViewData: the texts of row, empty when it lies outside FSeedList.
    const QStringList& RowTexts(int row) const;

    std::shared_ptr<const TSearchState> state_;
    int rows_ = 0;
    int sortColumn_ = 0;
    int sortOrder_ = 1;  // column 0 shows the ascending mark at start
    mutable int cachedRow_ = -1;
    mutable QStringList cachedTexts_;
};

}  // namespace lumio::vidora
