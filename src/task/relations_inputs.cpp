/*
 * Turns typing, Enter and picks from the child field and the link search field into calls on the
 * relations model, and passes the model's signals on. Both fields feed the model's one search, so
 * picker_ decides what a picked result means: a child when it is None, a link otherwise.
 */
#include "task/relations_inputs.h"

#include "i18n.h"
#include "rich_text/unicode.h"
#include "view_failure.h"

namespace relations {

RelationsInputs::RelationsInputs(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id,
                                 Wait wait, QObject* parent)
    : QObject(parent), relations_(new_state(std::move(api), std::move(project), std::move(task_id), std::move(wait))) {
    connect(relations_.get(), &TaskRelations::changed, this, &RelationsInputs::changed);
    connect(relations_.get(), &TaskRelations::save_failed, this, [this] {
        view_failure::show(view_failure::Toast::text("task.save_failed"));
        Q_EMIT save_failed();
    });
}

QString RelationsInputs::child_placeholder() {
    return QString::fromStdString(i18n::translate("task.child_placeholder"));
}

QString RelationsInputs::search_placeholder() {
    return QString::fromStdString(i18n::translate("task.search_placeholder"));
}

void RelationsInputs::on_child_text(std::string text) {
    // Copied first, because the move below leaves text without a usable value.
    child_text_ = text;
    picker_ = LinkPicker::None;
    relations_->search(std::move(text));
}

void RelationsInputs::on_child_enter() { submit_child(std::string(rich_text::unicode::trim(child_text_))); }

void RelationsInputs::on_search_text(std::string text) {
    search_text_ = text;
    relations_->search(std::move(text));
}

void RelationsInputs::on_search_enter() {
    const auto& results = relations_->results();
    if (results.empty()) return;
    pick_task(results.front());
}

void RelationsInputs::submit_child(const std::string& text) {
    if (text.empty()) return;
    // A text that holds a task id returns before anything is cleared, so the found task can still
    // be picked from the results.
    for (auto run : hex_runs(text))
        if (is_task_id(run)) return;
    relations_->create_child(text);
    relations_->clear_search();
    child_text_.clear();
    Q_EMIT changed();
}

// The task comes by value: on_search_enter() passes an element of the results, which
// clear_search() may drop.
void RelationsInputs::pick_task(LinkedTask task) {
    if (picker_ == LinkPicker::None) {
        relations_->take_as_child(std::move(task));
        child_text_.clear();
        Q_EMIT changed();
        return;
    }
    // The direction has to be read before close_link_picker() sets picker_ back to None.
    relations_->link(picker_ == LinkPicker::Blocks, std::move(task));
    close_link_picker();
}

void RelationsInputs::toggle_link_picker(LinkPicker direction) {
    if (picker_ != LinkPicker::None && picker_ == direction) {
        close_link_picker();
        return;
    }
    picker_ = direction;
    // Switching direction starts afresh, with neither the old text nor its results.
    search_text_.clear();
    Q_EMIT search_focus_requested();
    relations_->clear_search();
    Q_EMIT changed();
}

void RelationsInputs::close_link_picker() {
    picker_ = LinkPicker::None;
    search_text_.clear();
    relations_->clear_search();
    Q_EMIT changed();
}

}  // namespace relations
