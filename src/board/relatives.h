#pragma once

// The relatives focus: the board narrowed to one task's parent or children. The rows come from
// GET /p/{project}/tasks/{task}/relations, read as the relations record: an answer of another
// shape fails the load like any other failure (reported, and the focus ends). An answer for a
// focus that has changed meanwhile is dropped.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "kit/load_state.h"
#include "sdk/json.h"
#include "sdk/models/tasks.h"

namespace board {
class Board;
}

namespace relatives {

struct RelativeRow {
    std::string id;
    std::optional<std::string> column_id;
    std::string title;
    bool operator==(const RelativeRow&) const = default;
};

// A row from one JSON value: an object with a string "id"; otherwise nothing.
std::optional<RelativeRow> read_row(const sdk::Json& value);
// The rows of the values that read as rows, in their order.
std::vector<RelativeRow> read_rows(std::span<const sdk::Json> values);
std::vector<RelativeRow> single_row(std::optional<RelativeRow> row);
// The rows a relations answer gives: the last ancestor for the parent, else all children.
std::vector<RelativeRow> rows_of(const sdk::TasksRelationsResult& relations, bool parent);

// The focus on one task (what the card menu's "Show child tasks" / "Show parent task" opens).
// Its load state is that of the newest focus's rows: Idle with no focus, Loading until they
// come, Ready with them; Failed once a load failed, which also ends the focus.
class RelativesFocus final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board view")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(bool parent READ parent NOTIFY changed)
    Q_PROPERTY(QString taskId READ task_id NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)

public:
    explicit RelativesFocus(board::Board* board, QObject* parent = nullptr);

    bool active() const { return focus_.has_value(); }
    kit::LoadState load_state() const { return load_; }
    bool parent() const { return focus_ && focus_->parent; }
    QString task_id() const;
    QString title() const;
    const std::vector<RelativeRow>& rows() const;
    // Whether the task is one of the focus's rows, or the focused task itself.
    bool in_family(const std::string& task_id) const;

    // Focuses on the task's parent (parent = true) or children and fetches them.
    Q_INVOKABLE void load(const QString& task_id, const QString& title, bool parent);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();
    // The newest focus's rows came (after the changed() that shows them).
    void arrived();

private:
    struct Focus {
        std::string task_id;
        std::string title;
        bool parent = false;
        std::uint64_t generation = 0;
        std::vector<RelativeRow> rows;
    };
    QPointer<board::Board> board_;
    std::optional<Focus> focus_;
    kit::LoadState load_;
    std::uint64_t generation_ = 0;
};

}  // namespace relatives
