#pragma once

// The inputs of the relations sections: the child field (create a child from its text, or find a
// task to take as a child), the link picker's search field, and which link picker is open. The
// panel owns one per open task; its fields call the on_* handlers, the relations views call
// pick_task, submit_child, toggle_link_picker and the model's unlink and chain toggles.
//
//   auto inputs = std::make_unique<RelationsInputs>(api, "acme", task_id);
//   inputs->on_child_text("Write the release notes");
//   inputs->on_child_enter();  // creates the child, empties the field and the results

#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "task/relations.h"

namespace relations {

// Which link picker is open; its value is the byte the panel keeps.
enum class LinkPicker : std::uint8_t {
    WaitsFor = 0,  // picking a task the open task waits for
    Blocks = 1,    // picking a task that waits for the open task
    None = 2,      // no picker: the results feed the child field
};

class RelationsInputs final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString child_text READ child_text_q NOTIFY changed)
    Q_PROPERTY(QString search_text READ search_text_q NOTIFY changed)
    Q_PROPERTY(QString child_placeholder READ child_placeholder CONSTANT)
    Q_PROPERTY(QString search_placeholder READ search_placeholder CONSTANT)

public:
    // Builds the relations model (its first load starts at once) and shows the save-failure toast
    // once for each failed change.
    RelationsInputs(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id, Wait wait = {},
                    QObject* parent = nullptr);

    TaskRelations& relations() { return *relations_; }
    const TaskRelations& relations() const { return *relations_; }
    LinkPicker picker() const { return picker_; }
    const std::string& child_text() const { return child_text_; }
    const std::string& search_text() const { return search_text_; }
    static QString child_placeholder();
    static QString search_placeholder();

    // The child field's text changed: the picker closes and the whole text, untrimmed, is searched.
    void on_child_text(std::string text);
    // Enter in the child field: its trimmed text becomes a child (submit_child).
    void on_child_enter();
    // The search field's text changed: the whole text is searched; the picker stays.
    void on_search_text(std::string text);
    // Enter in the search field: the first result shown is picked, even while a newer search waits.
    void on_search_enter();

    // Creates a child from typed text; nothing for an empty text or one naming a task by its id
    // (that task is taken from the results instead).
    void submit_child(const std::string& text);
    // A chosen result: taken as a child with no picker open, else linked in the picker's direction.
    void pick_task(LinkedTask task);
    // Opens the picker, switches its direction, or closes it when it is already open that way.
    void toggle_link_picker(LinkPicker direction);
    void close_link_picker();

Q_SIGNALS:
    // The panel renders again (relations, picker or field texts changed).
    void changed();
    // The search field should take the keyboard focus (the picker just opened or switched).
    void search_focus_requested();
    // A change of the relations failed; the toast has been shown.
    void save_failed();

private:
    QString child_text_q() const { return QString::fromStdString(child_text_); }
    QString search_text_q() const { return QString::fromStdString(search_text_); }

    std::unique_ptr<TaskRelations> relations_;
    LinkPicker picker_ = LinkPicker::None;
    std::string child_text_;
    std::string search_text_;
};

}  // namespace relations
