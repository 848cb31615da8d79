#pragma once

// What a view would show of a list model, kept only from the model's row signals: inserted
// rows are read when they come, changed rows read again, removed and moved rows follow. A
// model whose signals lie leaves the mirror different from the model's rows; a reset is
// counted (row models here never reset).
//
//   test_support::RowMirror mirror(&model, "key");
//   model.replace(...);
//   QCOMPARE(mirror.rows, expected);

#include <QAbstractItemModel>

#include <string>
#include <vector>

namespace test_support {

class RowMirror {
public:
    RowMirror(QAbstractItemModel* model, const QByteArray& role) : model_(model), role_(model->roleNames().key(role, -1)) {
        for (int row = 0; row < model->rowCount(); ++row) rows.push_back(read(row));
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row) rows.insert(rows.begin() + row, read(row));
        });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, [this](const QModelIndex&, int first, int last) {
            rows.erase(rows.begin() + first, rows.begin() + last + 1);
        });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, model,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                             std::vector<std::string> block(rows.begin() + first, rows.begin() + last + 1);
                             rows.erase(rows.begin() + first, rows.begin() + last + 1);
                             const int at = destination > last ? destination - int(block.size()) : destination;
                             rows.insert(rows.begin() + at, block.begin(), block.end());
                         });
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>&) {
                             for (int row = top.row(); row <= bottom.row(); ++row) rows[std::size_t(row)] = read(row);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] {
            ++resets;
            rows.clear();
            for (int row = 0; row < model_->rowCount(); ++row) rows.push_back(read(row));
        });
    }

    std::vector<std::string> rows;
    int resets = 0;

private:
    std::string read(int row) const { return model_->data(model_->index(row, 0), role_).toString().toStdString(); }

    QAbstractItemModel* model_;
    int role_;
};

}  // namespace test_support
