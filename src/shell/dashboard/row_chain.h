#pragma once

// Several list models shown as one list, one after another, so that one ListView scrolls
// through all of them and makes delegates only for the rows in sight. Each part's row signals
// pass through at the part's offset (never a reset of their own); a part without a model is one
// fixed row (a heading between two lists). The roles are joined by name, with "part" (the
// part's number) and "part_row" (the row's place within its part, renumbered as rows come and
// go) added; a role that a part does not have reads as its default.
//
//   dashboard::RowChain aside({&unread, nullptr, &activity}, {{"heading", false}, {"text", QString()}});
//   list_view.model = &aside;   // delegates choose by the "part" role

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>

#include <vector>

namespace dashboard {

class RowChain final : public QAbstractListModel {
    Q_OBJECT

public:
    RowChain(std::vector<QAbstractItemModel*> parts, QVariantMap defaults, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return names_; }

    // The first row of a part.
    int offset(int part) const;

private:
    int rows_of(int part) const;
    // The part of a row, and the row within it.
    std::pair<int, int> locate(int row) const;
    QList<int> own_roles(int part, const QList<int>& roles) const;
    // The rows of a part from `from` on changed their place within it.
    void renumber(int part, int from);

    struct Part {
        QPointer<QAbstractItemModel> model;
        bool fixed = false;           // one row without a model
        QHash<int, int> roles;        // our role -> the part's role
    };
    std::vector<Part> parts_;
    QHash<int, QByteArray> names_;
    QHash<int, QVariant> defaults_;
    int part_row_role_ = Qt::UserRole;
    int part_role_ = Qt::UserRole + 1;
};

}  // namespace dashboard
