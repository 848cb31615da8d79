/*
 * Shows a project's task types as a list of attributes, and lets them be created, edited and
 * deleted. A load fetches the project and its task types together; the project decides whether the
 * user may manage attributes, the types become the rows. Deletions and saved forms change
 * task_types_ directly, after which refresh_rows rebuilds the rows and their delete handlers and
 * changed is emitted. Forms belong to the page and are released through drop_form, which waits for
 * a save in progress.
 */
#include "project_pages/attributes.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <unordered_map>

#include "abilities.h"
#include "bridge.h"
#include "color.h"
#include "sdk/api/projects.h"
#include "sdk/api/task_types.h"
#include "task/page_openers.h"
#include "view_failure.h"

namespace project_pages {

namespace attributes {

QCoro::Task<LoadAnswers> load_project_and_types(std::shared_ptr<sdk::ApiClient> api, std::string slug) {
    // Both start now (each runs to its first suspension at once); then both are awaited, so a
    // failure of one neither stops nor shortens the other.
    auto project = sdk::projects::get(api, slug);
    // Both calls get copies of the client and the slug; moving them into the first would leave
    // nothing for the second.
    auto types = sdk::task_types::list(api, slug);
    // Both answers start out empty, and apply_load reads one that is still empty as a network task
    // that ended without a result.
    LoadAnswers answers;
    answers.project.emplace(co_await std::move(project));
    answers.task_types.emplace(co_await std::move(types));
    co_return answers;
}

void remove_by_id(std::vector<sdk::TaskType>& list, const std::string& id) {
    std::erase_if(list, [&](const sdk::TaskType& type) { return type.id == id; });
}

// Replacing keeps the type at its place in the list, while an unknown id goes to the end. With no
// list yet, one is started that holds just this type.
void upsert(std::optional<std::vector<sdk::TaskType>>& list, sdk::TaskType type) {
    if (!list) {
        list.emplace();
        list->push_back(std::move(type));
        return;
    }
    const auto same = std::find_if(list->begin(), list->end(), [&](const sdk::TaskType& t) { return t.id == type.id; });
    if (same != list->end()) *same = std::move(type);
    else list->push_back(std::move(type));
}

std::vector<AttributeRow> rows(const std::vector<sdk::TaskType>& types) {
    std::vector<AttributeRow> out;
    out.reserve(types.size());
    std::unordered_map<std::string, int> seen;
    for (const auto& type : types) {
        AttributeRow row;
        // Repeated ids get numbered keys: three types with the id t give "t", "t#1" and "t#2".
        const int n = seen[type.id]++;
        row.key = n == 0 ? type.id : type.id + "#" + std::to_string(n);
        row.id = type.id;
        row.name = type.name;
        row.description = type.description.value_or("");
        // A colour that does not parse becomes a default QColor, which is invalid, so isValid()
        // tells it apart from a real black.
        row.color = color::parse_hex(type.color).value_or(QColor());
        row.text_color = color::parse_hex(type.text_color).value_or(QColor());
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace attributes

namespace {

using attributes::AttributeRow;

kit::RecordRoles<AttributeRow> attribute_row_roles() {
    return {
        kit::role("attribute_id", &AttributeRow::id),
        kit::role("name", &AttributeRow::name),
        kit::role("description", &AttributeRow::description),
        kit::role<AttributeRow>("color", [](const AttributeRow& row) { return QVariant(row.color); }),
        kit::role<AttributeRow>("text_color", [](const AttributeRow& row) { return QVariant(row.text_color); }),
    };
}

// The deletion outlives the page: its failure is reported even when the page has gone.
QCoro::Task<> send_deletion(QPointer<AttributesPage> page, QPointer<QQuickWindow> window,
                            std::shared_ptr<sdk::ApiClient> api, std::string slug, std::string id) {
    auto pending = bridge::spawn_network(&sdk::task_types::delete_, std::move(api), std::move(slug), std::move(id));
    auto result = co_await std::move(pending);
    // Success leaves nothing to do, since the row went before the request was sent. While the
    // application shuts down, a failure is not reported either.
    if (result || QCoreApplication::closingDown()) co_return;
    view_failure::Options options{.report = view_failure::Report::failure("delete an attribute")};
    // Only a page that still has its window tells of it: the toast, and a new load that brings
    // the attribute back where the service keeps it.
    if (bridge::alive(page) && window) {
        options.toast = view_failure::Toast::text("attributes.delete_failed");
        // The page is tested again inside, because it may go between this check and the call.
        options.rollback = [page] {
            if (page) page->load();
        };
    }
    view_failure::handle(result.error(), std::move(options));
}

}  // namespace

AttributesPage::AttributesPage(std::shared_ptr<sdk::ApiClient> api, std::string slug, QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/ProjectPages/AttributesPageView.qml")), parent),
      api_(std::move(api)),
      slug_(std::move(slug)),
      rows_(attribute_row_roles()) {
    load();
}

bool AttributesPage::can_manage() const {
    // False until a project has come. apply_load stores the project only together with the types,
    // so a failed first load grants nothing and a failed reload keeps the earlier abilities.
    return project_ && abilities::has(project_->abilities, "attributes_manage");
}

void AttributesPage::load() {
    if (!api_) return;
    const std::uint64_t generation = ++load_generation_;
    // A list already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, slug = slug_] { return attributes::load_project_and_types(api, slug); },
        [generation](AttributesPage& self, attributes::LoadAnswers answers) {
            // A newer load raises the counter, so with two under way the older answer no longer
            // matches and is dropped.
            if (generation == self.load_generation_) self.apply_load(std::move(answers));
        });
}

// Takes both answers or neither, so the abilities and the list come from the same load.
void AttributesPage::apply_load(attributes::LoadAnswers answers) {
    // Two levels are tested: whether an answer arrived at all, and whether it holds a value or an
    // error.
    const bool project_ok = answers.project && answers.project->has_value();
    const bool types_ok = answers.task_types && answers.task_types->has_value();
    if (project_ok && types_ok) {
        project_ = std::move(answers.project->value());
        task_types_ = std::move(answers.task_types->value());
        load_ = kit::LoadState::done();
    } else {
        // One report, the project's error first; the half that came is not kept.
        const sdk::Error error = !project_ok ? (answers.project ? answers.project->error()
                                                                : sdk::Error::connection("the network task ended"))
                                             : (answers.task_types ? answers.task_types->error()
                                                                   : sdk::Error::connection("the network task ended"));
        view_failure::handle(error, {.report = view_failure::Report::failure("load the project's attributes")});
        // After an earlier success the state stays ready, and the old list remains on show despite
        // the failure.
        if (!load_.ready()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(error));
    }
    refresh_rows();
    Q_EMIT changed();
}

void AttributesPage::delete_(const QString& id) { delete_(id.toStdString()); }

// The row disappears before the service answers; send_deletion loads the list again if the request
// fails while the page and its window still exist.
void AttributesPage::delete_(const std::string& id) {
    if (task_types_) {
        attributes::remove_by_id(*task_types_, id);
        refresh_rows();
        Q_EMIT changed();
    }
    if (api_) send_deletion(this, window_, api_, slug_, id);
}

void AttributesPage::upsert_task_type(sdk::TaskType type) {
    // This does not raise the load generation, so a load already under way still applies its
    // answer and replaces the list, this type included.
    attributes::upsert(task_types_, std::move(type));
    // A list is shown now: no failure picture any more.
    load_ = kit::LoadState::done();
    refresh_rows();
    Q_EMIT changed();
}

// Takes the page as a guarded pointer, so that a form's signal can arrive after the page has gone
// and simply be ignored.
void AttributesPage::on_attribute_saved(QPointer<AttributesPage> page, sdk::TaskType type) {
    if (page) page->upsert_task_type(std::move(type));
}

void AttributesPage::drop_form_with(attribute_dialog::AttributeForm* form, QObject* dialog) {
    if (!form || !dialog) return;
    // The form may be deleted before the dialog. The pointer is then null when the dialog goes,
    // and drop_form returns at its first check.
    QPointer<attribute_dialog::AttributeForm> kept(form);
    connect(dialog, &QObject::destroyed, this, [this, kept] { drop_form(kept); });
}

// The result points into task_types_ and is valid until that list next changes; open_form copies
// the type at once for this reason.
const sdk::TaskType* AttributesPage::find(const std::string& id) const {
    if (!task_types_) return nullptr;
    const auto it = std::find_if(task_types_->begin(), task_types_->end(), [&](const auto& t) { return t.id == id; });
    return it == task_types_->end() ? nullptr : &*it;
}

attribute_dialog::AttributeForm* AttributesPage::open_form(const QString& id) {
    std::optional<sdk::TaskType> attribute;
    // An empty id asks for a form for a new attribute. An id that is not in the list gives no
    // form, which keeps an edit from turning into a creation.
    if (!id.isEmpty()) {
        const sdk::TaskType* found = find(id.toStdString());
        if (!found) return nullptr;
        attribute = *found;
    }
    // The form lives with the page: its dialog still reads it while it closes.
    auto* form = new attribute_dialog::AttributeForm(api_, slug_, std::move(attribute), this);
    // Keeps the QML engine from collecting the form, whose lifetime the page controls through
    // drop_form.
    QQmlEngine::setObjectOwnership(form, QQmlEngine::CppOwnership);
    QPointer<AttributesPage> self(this);
    connect(form, &attribute_dialog::AttributeForm::saved, this,
            [self](const sdk::TaskType& type) { on_attribute_saved(self, type); });
    return form;
}

void AttributesPage::drop_form(attribute_dialog::AttributeForm* form) {
    if (!form || form->parent() != this) return;
    // A save on its way still brings its attribute to the page; the form goes when it ends.
    if (!form->saving()) {
        form->deleteLater();
        return;
    }
    // Either signal may end the wait: changed once saving has stopped, which covers a failed save,
    // or saved. A second deleteLater does no harm. The page's own saved handler was connected
    // earlier, in open_form, so it receives the attribute before the form is scheduled to go.
    connect(form, &attribute_dialog::AttributeForm::changed, form, [form] {
        if (!form->saving()) form->deleteLater();
    });
    connect(form, &attribute_dialog::AttributeForm::saved, form, &QObject::deleteLater);
}

// Runs the handler refresh_rows stored under this id, which opens the confirmation; delete_ runs
// only once that is confirmed.
void AttributesPage::ask_delete(const QString& id) { delete_clicks_.click(id.toStdString()); }

void AttributesPage::open_confirmation(page_openers::Confirmation confirmation) {
    if (!window_) return;
    QPointer<AttributesPage> page(this);
    page_openers::open_confirmation(window_->contentItem(), confirmation, [page](const std::string& subject) {
        if (page) page->delete_(subject);
    });
}

// Rows and delete handlers are rebuilt together, so a type that has left the list can no longer be
// asked about. Without a list both end up empty.
void AttributesPage::refresh_rows() {
    delete_clicks_.clear();
    if (task_types_) {
        for (const auto& type : *task_types_)
            delete_clicks_.add(type.id, page_openers::on_click(QPointer(this), page_openers::delete_attribute(type),
                                                               &AttributesPage::open_confirmation));
    }
    rows_.replace(task_types_ ? attributes::rows(*task_types_) : std::vector<AttributeRow>{});
}

}  // namespace project_pages
