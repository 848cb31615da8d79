#pragma once

// The notifications of a list that are not read yet, as a row model of their own over the
// inbox's list (no copy of a notification): it follows the list's inserts, removes, moves and
// read marks with row signals, so a view keeps its delegates; a row leaves when it is marked
// read. The roles are the list's.
//
//   inbox::UnreadNotifications unread(inbox->notifications());
//   list_view.model = &unread;   // "Waiting for you"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "kit/record_list_model.h"

namespace inbox {

class UnreadNotifications final : public kit::RecordListModelBase {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // `source`: rows with the role "is_read"; none gives an empty model.
    explicit UnreadNotifications(QAbstractItemModel* source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The source row of each row.
    const std::vector<int>& source_rows() const { return rows_; }

private:
    bool is_unread(int source_row) const;
    // Rows [from, to) of rows_ whose source rows lie in [first, last].
    std::pair<int, int> span(int first, int last) const;
    void shift(int from_source_row, int by);
    void insert_row(int source_row);
    void remove_at(int row);
    void on_inserted(int first, int last);
    void on_removed(int first, int last);
    void on_moved(int first, int last, int destination);
    void on_changed(int first, int last, const QList<int>& roles);
    void rebuild();

    QPointer<QAbstractItemModel> source_;
    int read_role_ = -1;
    std::vector<int> rows_;  // ascending
};

}  // namespace inbox
