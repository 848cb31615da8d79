#pragma once

// The attributes page of a project: its custom attributes (the service's task types) as coloured
// chips, in the service's order, with edit and delete for those who manage them.
//
//   auto* page = new project_pages::AttributesPage(api, "atlas");   // starts its load at once
//   page->set_window(window);          // where a failed deletion shows its toast
//   page->delete_("ty1");              // out of the list at once, then DELETE; a failure reloads
//   page->upsert_task_type(saved);     // after the attribute dialog saved
//   AttributesPageView.qml { page: page }  the view

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/models/project.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"
#include "shell/page.h"
#include "task/attribute_dialog.h"
#include "task/page_openers.h"

namespace sdk {
class ApiClient;
}

namespace project_pages {

namespace attributes {

// The two answers of one load. (Empty only when the network task died; read as a connection
// failure.)
struct LoadAnswers {
    std::optional<sdk::Result<sdk::Project>> project;
    std::optional<sdk::Result<std::vector<sdk::TaskType>>> task_types;
};
// GET /p/{slug} and GET /p/{slug}/task_types at the same time; done when both are.
QCoro::Task<LoadAnswers> load_project_and_types(std::shared_ptr<sdk::ApiClient> api, std::string slug);

// Takes every entry with this id out of the list, keeping the others' order.
void remove_by_id(std::vector<sdk::TaskType>& list, const std::string& id);
// A saved attribute into the list: the first entry with its id is replaced in place, else it
// goes at the end; no list yet becomes a list of this one.
void upsert(std::optional<std::vector<sdk::TaskType>>& list, sdk::TaskType type);

// One attribute as its row shows it.
struct AttributeRow {
    std::string key;  // the row's identity in the list (unique even when an id repeats)
    std::string id;
    std::string name;
    std::string description;  // "" when it has none
    QColor color;             // invalid when the service's text is not "#RRGGBB"
    QColor text_color;
    bool operator==(const AttributeRow&) const = default;
};
std::vector<AttributeRow> rows(const std::vector<sdk::TaskType>& types);

}  // namespace attributes

class AttributesPage final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's attributes route")
    // Failed while no list came since; a later failed load keeps the list shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    // The project came and grants "attributes_manage": the add, edit and delete buttons.
    Q_PROPERTY(bool can_manage READ can_manage NOTIFY changed)
    // Roles: key, attribute_id, name, description, color, text_color.
    Q_PROPERTY(kit::RecordListModelBase* rows READ rows CONSTANT)

public:
    // Starts the first load at once unless `api` is null (then nothing is asked: tests hand the
    // answers in through apply_load).
    AttributesPage(std::shared_ptr<sdk::ApiClient> api, std::string slug, QObject* parent = nullptr);

    const std::string& slug() const { return slug_; }
    const std::optional<sdk::Project>& project() const { return project_; }
    const std::optional<std::vector<sdk::TaskType>>& task_types() const { return task_types_; }
    kit::LoadState load_state() const { return load_; }
    bool can_manage() const;
    kit::RecordListModelBase* rows() { return &rows_; }
    const std::vector<attributes::AttributeRow>& row_records() const { return rows_.records(); }

    // The window that shows the page (none: not shown).
    void set_window(QQuickWindow* window) { window_ = window; }

    // GET the project and its attributes together; stored only when both came.
    Q_INVOKABLE void load();
    // What a load's continuation does with the two answers.
    void apply_load(attributes::LoadAnswers answers);
    // Out of the list at once, then DELETE /p/{slug}/task_types/{id}; a failure shows a toast
    // in the page's window and reloads.
    Q_INVOKABLE void delete_(const QString& id);
    void delete_(const std::string& id);
    // A saved attribute from the dialog: replaced in place or appended.
    void upsert_task_type(sdk::TaskType type);
    // The same through a weak handle: nothing when the page is gone.
    static void on_attribute_saved(QPointer<AttributesPage> page, sdk::TaskType type);

    // The form of the attribute dialog: a new attribute for an empty id, else a copy of the
    // attribute with that id (nullptr when the list has none). Its save comes back here.
    Q_INVOKABLE attribute_dialog::AttributeForm* open_form(const QString& id);
    // The dialog of `form` is gone: the form goes too, once a save on its way has ended.
    Q_INVOKABLE void drop_form(attribute_dialog::AttributeForm* form);
    // The same when `dialog` is destroyed.
    Q_INVOKABLE void drop_form_with(attribute_dialog::AttributeForm* form, QObject* dialog);
    // The delete button of the attribute's row: the deletion's confirmation of the attribute as
    // the row showed it.
    Q_INVOKABLE void ask_delete(const QString& id);
    // Opens a confirmation over the page's window; its delete button deletes its attribute
    // while the page lives.
    void open_confirmation(page_openers::Confirmation confirmation);

Q_SIGNALS:
    void changed();

private:
    const sdk::TaskType* find(const std::string& id) const;
    void refresh_rows();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string slug_;
    std::optional<sdk::Project> project_;
    std::optional<std::vector<sdk::TaskType>> task_types_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    kit::LoadState load_;
    kit::RecordListModel<attributes::AttributeRow, &attributes::AttributeRow::key> rows_;
    page_openers::RowClicks delete_clicks_;  // by attribute id
    QPointer<QQuickWindow> window_;
};

}  // namespace project_pages
