/*
 * Joins several item models into one flat list and keeps it in step with them through their
 * signals. The constructor gives each role name a number and connects each model; after that,
 * offset() turns a part's row into a chain row and locate() does the reverse for data(). Both
 * count the parts' rows afresh on each call, so there is no stored offset to go stale. Row changes
 * are forwarded as begin and end pairs around the part's own change, and renumber() then refreshes
 * part_row.
 */
#include "shell/dashboard/row_chain.h"

#include <algorithm>

namespace dashboard {

RowChain::RowChain(std::vector<QAbstractItemModel*> parts, QVariantMap defaults, QObject* parent) : QAbstractListModel(parent) {
    names_.insert(part_role_, "part");
    names_.insert(part_row_role_, "part_row");
    QHash<QByteArray, int> numbers;
    // A name met before keeps its number, so parts that share a role name share the role; new
    // names count up from part_role_ + 1.
    const auto number_of = [&](const QByteArray& name) {
        auto found = numbers.find(name);
        if (found != numbers.end()) return *found;
        const int role = part_role_ + 1 + int(numbers.size());
        numbers.insert(name, role);
        names_.insert(role, name);
        return role;
    };
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) defaults_.insert(number_of(it.key().toUtf8()), it.value());
    for (QAbstractItemModel* model : parts) {
        Part part;
        part.model = model;
        // Kept apart from the pointer, because a destroyed model leaves a null pointer too and
        // must count as no rows, not one.
        part.fixed = model == nullptr;
        if (model) {
            const auto their = model->roleNames();
            for (auto it = their.cbegin(); it != their.cend(); ++it) part.roles.insert(number_of(it.value()), it.key());
        }
        parts_.push_back(std::move(part));
    }
    for (int index = 0; index < int(parts_.size()); ++index) {
        QAbstractItemModel* model = parts_[std::size_t(index)].model;
        if (!model) continue;
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this, index](const QModelIndex&, int first, int last) {
            // offset() sums the parts before this one, so this part's own changing count does not
            // disturb it.
            beginInsertRows({}, offset(index) + first, offset(index) + last);
        });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this, index](const QModelIndex&, int first, int) {
            endInsertRows();
            renumber(index, first);
        });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this, index](const QModelIndex&, int first, int last) {
            beginRemoveRows({}, offset(index) + first, offset(index) + last);
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this, index](const QModelIndex&, int first, int) {
            endRemoveRows();
            renumber(index, first);
        });
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this,
                [this, index](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                    const int at = offset(index);
                    // Both sides give the destination as a row before the move, so adding the
                    // offset is enough.
                    beginMoveRows({}, at + first, at + last, {}, at + destination);
                });
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this, index](const QModelIndex&, int first, int, const QModelIndex&, int destination) {
                    endMoveRows();
                    // Rows from the upper end of the move on may have shifted: moving row 5 to 2
                    // renumbers from 2.
                    renumber(index, std::min(first, destination));
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this, index](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                    const int at = offset(index);
                    Q_EMIT dataChanged(this->index(at + top.row()), this->index(at + bottom.row()), own_roles(index, roles));
                });
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { Q_EMIT layoutAboutToBeChanged(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Q_EMIT layoutChanged(); });
        // A part that goes away takes its rows along.
        connect(model, &QObject::destroyed, this, [this] {
            // QPointer is null by the time destroyed() is emitted, so rows_of() already counts
            // nothing for this part and the reset has no work between its two halves.
            beginResetModel();
            endResetModel();
        });
    }
}

int RowChain::rows_of(int part) const {
    const Part& p = parts_[std::size_t(part)];
    if (p.fixed) return 1;
    return p.model ? p.model->rowCount() : 0;
}

int RowChain::offset(int part) const {
    int at = 0;
    for (int i = 0; i < part; ++i) at += rows_of(i);
    return at;
}

int RowChain::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return offset(int(parts_.size()));
}

std::pair<int, int> RowChain::locate(int row) const {
    for (int part = 0; part < int(parts_.size()); ++part) {
        const int rows = rows_of(part);
        // With parts of 3, 1 and 5 rows, row 4 passes 3 and 1 and ends as row 0 of part 2; an
        // empty part is passed over.
        if (row < rows) return {part, row};
        row -= rows;
    }
    return {-1, -1};
}

QVariant RowChain::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const auto [part, row] = locate(index.row());
    if (part < 0) return {};
    if (role == part_role_) return part;
    if (role == part_row_role_) return row;
    const Part& p = parts_[std::size_t(part)];
    const auto theirs = p.roles.find(role);
    // Fixed rows have no roles of their own, so they read defaults. A value the part returns goes
    // out as it is, even an invalid one.
    if (theirs == p.roles.end() || !p.model) return defaults_.value(role);
    return p.model->data(p.model->index(row, 0), *theirs);
}

void RowChain::renumber(int part, int from) {
    const int rows = rows_of(part);
    // Removing a part's last rows leaves nothing to renumber.
    if (from >= rows) return;
    const int at = offset(part);
    Q_EMIT dataChanged(index(at + from), index(at + rows - 1), {part_row_role_});
}

QList<int> RowChain::own_roles(int part, const QList<int>& roles) const {
    QList<int> out;
    const auto& map = parts_[std::size_t(part)].roles;
    // An empty list means all roles to Qt and stays empty here.
    for (int role : roles) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value() == role) out.append(it.key());
        }
    }
    return out;
}

}  // namespace dashboard
