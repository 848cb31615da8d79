// Cost of the record list model on a board-sized list: 5,000 cards shown, then the list given
// again with one card's title changed (one task event). Prints the signals it sent and the time
// of replace() alone (the median of many rounds); the target is one dataChanged in under 1 ms.

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/record_list_model.h"

namespace {

struct Card {
    std::string id;
    std::string title;
    std::string column_id;
    std::string assignee;
    double position = 0;
    bool pending = false;
};

const kit::RecordRoles<Card> card_roles = {
    kit::role("card_id", &Card::id),         kit::role("title", &Card::title),
    kit::role("column_id", &Card::column_id), kit::role("assignee", &Card::assignee),
    kit::role("position", &Card::position),   kit::role("pending", &Card::pending),
};

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int rows = 5000;
    constexpr int rounds = 200;

    std::vector<Card> board;
    board.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        board.push_back(Card{"0190c0de-0000-7000-8000-" + std::to_string(100000000000 + i), "Card number " + std::to_string(i),
                             "column-" + std::to_string(i % 8), "person-" + std::to_string(i % 40), double(i), false});
    }
    kit::RecordListModel<Card> model(card_roles);
    model.replace(board);

    int data_changed = 0;
    int structural = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++data_changed; });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        QObject::connect(&model, signal, [&] { ++structural; });
    }
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++structural; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++structural; });

    // Each round changes another card's title; the copies are made before the clock starts.
    std::vector<double> one_change_ms;
    int most_signals = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Card> next = model.records();
        next[std::size_t(round * 24 % rows)].title += " (edited)";
        data_changed = 0;
        const auto start = Clock::now();
        model.replace(std::move(next));
        one_change_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        most_signals = std::max(most_signals, data_changed);
    }

    const int structural_on_changes = structural;

    // For comparison: one card moved to another place (ids differ in order: the full diff).
    std::vector<double> one_move_ms;
    for (int round = 0; round < rounds / 4; ++round) {
        std::vector<Card> next = model.records();
        std::rotate(next.begin() + 10, next.begin() + 11, next.begin() + 4000);
        const auto start = Clock::now();
        model.replace(std::move(next));
        one_move_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    std::printf("record list model: %d rows\n", rows);
    std::printf("  replace with one changed row: %7.3f ms (median of %d; target: under 1 ms), "
                "at most %d dataChanged per replace, %d row inserts/removes/moves/resets\n",
                median(one_change_ms), rounds, most_signals, structural_on_changes);
    std::printf("  replace with one moved row:   %7.3f ms (median of %d)\n", median(one_move_ms), rounds / 4);
    return most_signals == 1 && structural_on_changes == 0 ? 0 : 1;
}
