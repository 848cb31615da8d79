/*
 * Keeps rows_, the ascending source row numbers whose "is_read" value is false, and serves each
 * row by reading the source through it. The constructor fills rows_ and connects the source's
 * signals; each handler renumbers or edits rows_ and announces only what changes for a view of
 * this model. Those signals arrive after the source has changed, so old row numbers must be
 * translated before they can index it again. The binary searches in span() depend on the ascending
 * order, which every edit has to preserve.
 */
#include "inbox/unread.h"

#include <algorithm>

namespace inbox {

UnreadNotifications::UnreadNotifications(QAbstractItemModel* source, QObject* parent)
    : kit::RecordListModelBase(parent), source_(source) {
    connect(this, &QAbstractItemModel::rowsInserted, this, &RecordListModelBase::count_changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &RecordListModelBase::count_changed);
    connect(this, &QAbstractItemModel::modelReset, this, &RecordListModelBase::count_changed);
    if (!source) return;
    // Without such a role this stays -1, is_unread() is false for every row and the model stays
    // empty.
    read_role_ = source->roleNames().key("is_read", -1);
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) { on_inserted(first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) { on_removed(first, last); });
    connect(source, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) { on_moved(first, last, destination); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) { on_changed(top.row(), bottom.row(), roles); });
    // A new source, or a changed order: the rows are found again.
    connect(source, &QAbstractItemModel::modelReset, this, &UnreadNotifications::rebuild);
    connect(source, &QAbstractItemModel::layoutChanged, this, &UnreadNotifications::rebuild);
    // QPointer is already null when destroyed is emitted, so this rebuild ends with no rows.
    connect(source, &QObject::destroyed, this, &UnreadNotifications::rebuild);
    for (int row = 0; row < source->rowCount(); ++row) {
        if (is_unread(row)) rows_.push_back(row);
    }
}

int UnreadNotifications::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant UnreadNotifications::data(const QModelIndex& index, int role) const {
    if (!source_ || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return source_->data(source_->index(rows_[std::size_t(index.row())], 0), role);
}

QHash<int, QByteArray> UnreadNotifications::roleNames() const { return source_ ? source_->roleNames() : QHash<int, QByteArray>{}; }

bool UnreadNotifications::is_unread(int source_row) const {
    return source_ && read_role_ >= 0 && !source_->data(source_->index(source_row, 0), read_role_).toBool();
}

// When no listed row lies in the range, both ends are equal and give the place where one would go:
// with rows_ {1, 4, 6}, span(2, 5) is {1, 2} and span(2, 3) is {1, 1}.
std::pair<int, int> UnreadNotifications::span(int first, int last) const {
    const auto from = std::lower_bound(rows_.begin(), rows_.end(), first);
    const auto to = std::upper_bound(from, rows_.end(), last);
    return {int(from - rows_.begin()), int(to - rows_.begin())};
}

void UnreadNotifications::shift(int from_source_row, int by) {
    for (int& row : rows_) {
        if (row >= from_source_row) row += by;
    }
}

void UnreadNotifications::insert_row(int source_row) {
    const int at = span(source_row, source_row).first;
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, source_row);
    endInsertRows();
}

void UnreadNotifications::remove_at(int row) {
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

// The shift comes first: with rows_ {1, 4} and unread rows inserted at 2 to 3, it gives {1, 6},
// leaving a gap the new rows fill as one block: {1, 2, 3, 6}.
void UnreadNotifications::on_inserted(int first, int last) {
    shift(first, last - first + 1);
    std::vector<int> fresh;
    for (int row = first; row <= last; ++row) {
        if (is_unread(row)) fresh.push_back(row);
    }
    if (fresh.empty()) return;
    const int at = span(first, first).first;
    beginInsertRows({}, at, at + int(fresh.size()) - 1);
    rows_.insert(rows_.begin() + at, fresh.begin(), fresh.end());
    endInsertRows();
}

// The span is taken before the shift, which would move later rows into the removed range. With
// rows_ {1, 3, 6} and source rows 2 to 4 removed, 3 is erased and 6 becomes 3.
void UnreadNotifications::on_removed(int first, int last) {
    const auto [from, to] = span(first, last);
    if (from < to) {
        beginRemoveRows({}, from, to - 1);
        rows_.erase(rows_.begin() + from, rows_.begin() + to);
        shift(last + 1, -(last - first + 1));
        endRemoveRows();
    } else {
        shift(last + 1, -(last - first + 1));
    }
}

void UnreadNotifications::on_moved(int first, int last, int destination) {
    // Source rows [first, last] now stand before what was row `destination`.
    const int count = last - first + 1;
    // Maps an old source row to its new number; `destination` counts in the old numbering. Moving
    // rows 1 to 2 before 5 turns 1, 2, 3, 4 into 3, 4, 1, 2.
    const auto moved_to = [&](int row) {
        if (row >= first && row <= last) return row - first + (destination > last ? destination - count : destination);
        if (destination > last && row > last && row < destination) return row - count;
        if (destination < first && row >= destination && row < first) return row + count;
        return row;
    };
    const auto [from, to] = span(first, last);
    std::vector<int> next(rows_.size());
    std::transform(rows_.begin(), rows_.end(), next.begin(), moved_to);
    if (from == to) {  // no unread row moved: the others keep their order
        rows_ = std::move(next);
        return;
    }
    // Rows that did not move keep their order; the moved block goes in after `kept_before` of them.
    const int block_start = next[std::size_t(from)];
    int kept_before = 0;
    for (int i = 0; i < int(next.size()); ++i) {
        if ((i < from || i >= to) && next[std::size_t(i)] < block_start) ++kept_before;
    }
    // beginMoveRows also counts its destination before the move, so a block going down adds its
    // own length. In the move above with rows_ {1, 3, 4}, two rows precede the block and the
    // target is 2 + 1 = 3.
    const int target = kept_before < from ? kept_before : kept_before + (to - from);
    std::sort(next.begin(), next.end());
    // Source numbers changed but the order shown here did not; beginMoveRows refuses such a move.
    if (target == from || target == to) {
        rows_ = std::move(next);
        return;
    }
    beginMoveRows({}, from, to - 1, {}, target);
    rows_ = std::move(next);
    endMoveRows();
}

void UnreadNotifications::on_changed(int first, int last, const QList<int>& roles) {
    // An empty role list means that any role may have changed.
    if (roles.isEmpty() || roles.contains(read_role_)) {
        for (int row = last; row >= first; --row) {
            const auto [at, end] = span(row, row);
            const bool shown = at < end;
            const bool unread = is_unread(row);
            if (unread && !shown) insert_row(row);
            if (!unread && shown) remove_at(at);
        }
    }
    // Looked up afresh, since the loop may have added or removed rows; one just marked read is no
    // longer included.
    const auto [from, to] = span(first, last);
    if (from < to) Q_EMIT dataChanged(index(from), index(to - 1), roles);
}

void UnreadNotifications::rebuild() {
    beginResetModel();
    rows_.clear();
    if (source_) {
        for (int row = 0; row < source_->rowCount(); ++row) {
            if (is_unread(row)) rows_.push_back(row);
        }
    }
    endResetModel();
}

}  // namespace inbox
