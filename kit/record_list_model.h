#pragma once

// The one list model for a list of records keyed by id. A view-model keeps its records here and
// hands the model to QML; the roles come from one table per record view:
//
//   struct Card { std::string id; std::string title; bool pending = false; };
//   const kit::RecordRoles<Card> card_roles = {
//       kit::role("card_id", &Card::id),
//       kit::role("title", &Card::title),
//       kit::role("pending", &Card::pending),
//   };
//   kit::RecordListModel<Card> cards{card_roles};
//   cards.replace(next_cards);   // row inserts, removes, moves and dataChanged, never a reset
//   cards.remove_rows(2, 4);     // a caller that knows what changed says so, run by run
//
// replace() compares the new list with the shown one by id: rows that left are removed, new
// ones inserted, reordered ones moved (the fewest moves: rows on a longest run kept in order
// stay), and rows whose role values changed get dataChanged naming only those roles, so views
// keep their delegates. reset() is for a genuinely new source (another board, another user).
// Ids are unique within a list; of repeated ids only the first row keeps its delegate.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kit {

// A field's value as QML reads it. Text is UTF-8 std::string in records and QString in QML.
inline QVariant to_variant(const std::string& value) { return QString::fromStdString(value); }
inline QVariant to_variant(const std::vector<std::string>& values) {
    QStringList list;
    list.reserve(qsizetype(values.size()));
    for (const auto& value : values) list.append(QString::fromStdString(value));
    return list;
}
template <class T>
QVariant to_variant(const std::optional<T>& value) {
    return value ? to_variant(*value) : QVariant();
}
template <class T>
    requires(std::is_enum_v<T>)
QVariant to_variant(T value) {
    return QVariant::fromValue(value);
}
template <class T>
    requires(std::is_arithmetic_v<T>)
QVariant to_variant(T value) {
    if constexpr (std::is_same_v<T, bool>) return QVariant(value);
    else if constexpr (std::is_floating_point_v<T>) return QVariant(double(value));
    else if constexpr (std::is_signed_v<T>) return QVariant(qint64(value));
    else return QVariant(quint64(value));
}
inline QVariant to_variant(const QString& value) { return value; }
inline QVariant to_variant(const QVariant& value) { return value; }

// One role: its name in QML, its value, and whether two records agree on it (cheaper than
// comparing values, and exact for the field's own type).
template <class Record>
struct RecordRole {
    QByteArray name;
    std::function<QVariant(const Record&)> value;
    std::function<bool(const Record&, const Record&)> same;
};

template <class Record>
using RecordRoles = std::vector<RecordRole<Record>>;

// A role over a field of the record.
template <class Record, class Field>
RecordRole<Record> role(QByteArray name, Field Record::*field) {
    return {std::move(name), [field](const Record& r) { return to_variant(r.*field); },
            [field](const Record& a, const Record& b) { return a.*field == b.*field; }};
}

// A role over a value worked out from the record; two records agree when the values are equal.
template <class Record, class Get>
    requires std::invocable<const Get&, const Record&>
RecordRole<Record> role(QByteArray name, Get get) {
    return {std::move(name), [get](const Record& r) { return to_variant(get(r)); },
            [get](const Record& a, const Record& b) { return get(a) == get(b); }};
}

// The part without the record type, for moc: the count that QML may bind to.
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void count_changed();

protected:
    // Emits one dataChanged per run of neighbouring rows that changed the same roles.
    void emit_changes(const std::vector<std::pair<int, QList<int>>>& changed_rows);
};

// IdField: the record's key, a member whose type has == and std::hash (std::string, int ...).
template <class Record, auto IdField = &Record::id>
class RecordListModel : public RecordListModelBase {
public:
    using Key = std::remove_cvref_t<decltype(std::declval<const Record&>().*IdField)>;

    explicit RecordListModel(RecordRoles<Record> roles, QObject* parent = nullptr)
        : RecordListModelBase(parent), roles_(std::move(roles)) {}

    // ---- QAbstractListModel

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(records_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const int column = role - first_role;
        if (column < 0 || column >= int(roles_.size())) return {};
        return roles_[std::size_t(column)].value(records_[std::size_t(index.row())]);
    }
    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        for (std::size_t i = 0; i < roles_.size(); ++i) names.insert(first_role + int(i), roles_[i].name);
        return names;
    }

    // The role number of a role name, or -1.
    int role_of(QByteArrayView name) const {
        for (std::size_t i = 0; i < roles_.size(); ++i) {
            if (roles_[i].name == name) return first_role + int(i);
        }
        return -1;
    }

    // ---- Records

    const std::vector<Record>& records() const { return records_; }
    const Record& at(int row) const { return records_.at(std::size_t(row)); }
    int row_of(const Key& id) const {
        for (std::size_t row = 0; row < records_.size(); ++row) {
            if (id_of(records_[row]) == id) return int(row);
        }
        return -1;
    }
    const Record* find(const Key& id) const {
        const int row = row_of(id);
        return row < 0 ? nullptr : &records_[std::size_t(row)];
    }

    // Shows `next` in place of the current list through row-level changes (see the top).
    void replace(std::vector<Record> next) {
        if (same_ids(next)) {
            update_in_place(next, std::vector<char>(next.size(), 0));
            return;
        }
        const std::size_t before = records_.size();
        diff(next);
        if (records_.size() != before) Q_EMIT count_changed();
    }

    // A new source: every delegate is made again.
    void reset(std::vector<Record> records) {
        const std::size_t before = records_.size();
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
        if (records_.size() != before) Q_EMIT count_changed();
    }

    void insert(int row, Record record) {
        row = std::clamp(row, 0, int(records_.size()));
        beginInsertRows({}, row, row);
        records_.insert(records_.begin() + row, std::move(record));
        endInsertRows();
        Q_EMIT count_changed();
    }
    void append(Record record) { insert(int(records_.size()), std::move(record)); }

    // Puts `records` in at `row` (clamped) as one insertion; nothing for none. The caller keeps
    // the ids unique.
    void insert_rows(int row, std::vector<Record> records) {
        if (records.empty()) return;
        row = std::clamp(row, 0, int(records_.size()));
        beginInsertRows({}, row, row + int(records.size()) - 1);
        records_.insert(records_.begin() + row, std::make_move_iterator(records.begin()),
                        std::make_move_iterator(records.end()));
        endInsertRows();
        Q_EMIT count_changed();
    }

    // Takes the rows first..last out as one removal; false when they are not all there.
    bool remove_rows(int first, int last) {
        if (first < 0 || last < first || last >= int(records_.size())) return false;
        beginRemoveRows({}, first, last);
        records_.erase(records_.begin() + first, records_.begin() + last + 1);
        endRemoveRows();
        Q_EMIT count_changed();
        return true;
    }

    // Replaces the row with the record's id; dataChanged names only the roles that changed.
    // False when no row has that id.
    bool update(Record record) {
        const int row = row_of(id_of(record));
        if (row < 0) return false;
        auto& current = records_[std::size_t(row)];
        QList<int> changed = changed_roles(current, record);
        current = std::move(record);
        if (!changed.isEmpty()) emit_changes({{row, std::move(changed)}});
        return true;
    }

    // Removes the row with that id; false when there is none.
    bool remove(const Key& id) {
        const int row = row_of(id);
        if (row < 0) return false;
        beginRemoveRows({}, row, row);
        records_.erase(records_.begin() + row);
        endRemoveRows();
        Q_EMIT count_changed();
        return true;
    }

    // Moves the row with that id so that it ends at `to` (clamped); false when there is none.
    bool move(const Key& id, int to) {
        const int from = row_of(id);
        if (from < 0) return false;
        to = std::clamp(to, 0, int(records_.size()) - 1);
        if (to == from) return true;
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        move_row(records_, from, to);
        endMoveRows();
        return true;
    }

    static constexpr int first_role = Qt::UserRole + 1;

private:
    static const Key& id_of(const Record& record) { return record.*IdField; }

    QList<int> changed_roles(const Record& before, const Record& after) const {
        QList<int> changed;
        for (std::size_t i = 0; i < roles_.size(); ++i) {
            if (!roles_[i].same(before, after)) changed.append(first_role + int(i));
        }
        return changed;
    }

    bool same_ids(const std::vector<Record>& next) const {
        if (next.size() != records_.size()) return false;
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (!(id_of(records_[i]) == id_of(next[i]))) return false;
        }
        return true;
    }

    // Moves element `from` of the list so that it ends at `to`.
    template <class List>
    static void move_row(List& list, int from, int to) {
        const auto first = list.begin();
        if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
        else std::rotate(first + to, first + from, first + from + 1);
    }

    // Rows already in next's order: takes next's records, telling views which roles changed.
    // `fresh` marks rows inserted by the diff, which hold their record already.
    void update_in_place(std::vector<Record>& next, const std::vector<char>& fresh) {
        std::vector<std::pair<int, QList<int>>> changes;
        for (std::size_t row = 0; row < next.size(); ++row) {
            if (fresh[row]) continue;
            QList<int> changed = changed_roles(records_[row], next[row]);
            records_[row] = std::move(next[row]);
            if (!changed.isEmpty()) changes.emplace_back(int(row), std::move(changed));
        }
        emit_changes(changes);
    }

    void diff(std::vector<Record>& next) {
        // Where each id goes; a repeated id in `next` counts as a new row after its first.
        std::unordered_map<Key, int> next_row;
        next_row.reserve(next.size());
        std::vector<char> fresh(next.size(), 1);
        for (std::size_t i = 0; i < next.size(); ++i) next_row.try_emplace(id_of(next[i]), int(i));

        // target[row]: the row in `next` of each shown record; -1 for rows that leave.
        std::vector<int> target(records_.size(), -1);
        for (std::size_t row = 0; row < records_.size(); ++row) {
            const auto it = next_row.find(id_of(records_[row]));
            if (it == next_row.end() || !fresh[std::size_t(it->second)]) continue;  // gone, or repeated
            target[row] = it->second;
            fresh[std::size_t(it->second)] = 0;
        }

        // 1. Removals, from the end in runs of neighbouring rows.
        for (int row = int(records_.size()) - 1; row >= 0;) {
            if (target[std::size_t(row)] >= 0) {
                --row;
                continue;
            }
            int first = row;
            while (first > 0 && target[std::size_t(first - 1)] < 0) --first;
            beginRemoveRows({}, first, row);
            records_.erase(records_.begin() + first, records_.begin() + row + 1);
            target.erase(target.begin() + first, target.begin() + row + 1);
            endRemoveRows();
            row = first - 1;
        }

        // 2. Rows on a longest increasing run of targets keep their place; the others move.
        const std::vector<char> stays = longest_increasing(target);

        // 3. From the end of `next` backwards, each row goes just before the row of the one
        //    after it (the anchor; none: the end). Rows that stay are already in order.
        const auto row_of_target = [&](int wanted) {
            return int(std::find(target.begin(), target.end(), wanted) - target.begin());
        };
        int anchor = -1;
        const auto anchor_row = [&] { return anchor < 0 ? int(records_.size()) : row_of_target(anchor); };
        for (int i = int(next.size()) - 1; i >= 0;) {
            if (fresh[std::size_t(i)]) {
                // A run of new rows goes in at once.
                int first = i;
                while (first > 0 && fresh[std::size_t(first - 1)]) --first;
                const int at = anchor_row();
                beginInsertRows({}, at, at + (i - first));
                records_.insert(records_.begin() + at, std::make_move_iterator(next.begin() + first),
                                std::make_move_iterator(next.begin() + i + 1));
                std::vector<int> inserted(std::size_t(i - first + 1));
                for (int k = first; k <= i; ++k) inserted[std::size_t(k - first)] = k;
                target.insert(target.begin() + at, inserted.begin(), inserted.end());
                endInsertRows();
                anchor = first;
                i = first - 1;
                continue;
            }
            if (!stays_at(stays, i)) {
                const int from = row_of_target(i);
                const int to = anchor_row();
                if (to != from && to != from + 1) {
                    beginMoveRows({}, from, from, {}, to);
                    move_row(records_, from, from < to ? to - 1 : to);
                    move_row(target, from, from < to ? to - 1 : to);
                    endMoveRows();
                }
            }
            anchor = i;
            --i;
        }
        update_in_place(next, fresh);
    }

    // Marks, by target, the members of one longest strictly increasing subsequence of `targets`.
    static std::vector<char> longest_increasing(const std::vector<int>& targets) {
        std::vector<int> tails;         // index into targets of the tail of each run length
        std::vector<int> previous(targets.size(), -1);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const auto it = std::lower_bound(tails.begin(), tails.end(), targets[i],
                                             [&](int index, int value) { return targets[std::size_t(index)] < value; });
            if (it != tails.begin()) previous[i] = *(it - 1);
            if (it == tails.end()) tails.push_back(int(i));
            else *it = int(i);
        }
        int max_target = -1;
        for (int t : targets) max_target = std::max(max_target, t);
        std::vector<char> member(std::size_t(max_target + 1), 0);
        for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[std::size_t(i)]) {
            member[std::size_t(targets[std::size_t(i)])] = 1;
        }
        return member;
    }
    static bool stays_at(const std::vector<char>& stays, int target) {
        return target < int(stays.size()) && stays[std::size_t(target)];
    }

    RecordRoles<Record> roles_;
    std::vector<Record> records_;
};

}  // namespace kit
