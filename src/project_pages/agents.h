#pragma once

// The project's agents page: the agents as the service sent them (JSON objects read by pointer),
// their rows, the vacation switch, the removal after a confirmation, the editor of one agent and
// the link to the agents' set-up on the web. Made by the shell for a project's agents route; it
// loads the list at once.
//
//   auto* page = new project_pages::AgentsPage(api, "atlas", window);
//   page->set_vacation("a-1", true);   // shown at once, then PATCH …/agents/a-1/vacation, then a reload
//   page->remove("a-1");               // out of the list at once, then DELETE; a failure reloads
//
// Vacation changes and removals are optimistic: a failure shows the toast "agents.save_failed" and
// the reload brings back what the service holds. Answers that arrive after the page went are
// dropped.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "avatar.h"
#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/json.h"
#include "sdk/result.h"
#include "shell/page.h"
#include "task/page_openers.h"

namespace sdk {
class ApiClient;
}

namespace project_pages {

class AgentEditor;

namespace agents {

// The member at a JSON pointer ("/connection/provider_label") when it is a text; none when it is
// missing, of another kind, or the pointer does not parse.
std::optional<std::string> text_at(const sdk::Json& value, const char* pointer);

// Drops every agent whose "/id" is the text `id`, byte for byte; agents without a text id stay.
// The others keep their order.
void remove_by_id(std::vector<sdk::Json>& agents, const std::string& id);

// The present texts of a fixed list, in order (present ones stay even when empty).
template <std::size_t N>
std::vector<std::string> present_texts(const std::array<std::optional<std::string>, N>& parts) {
    std::vector<std::string> out;
    for (const auto& part : parts)
        if (part) out.push_back(*part);
    return out;
}

// Texts joined with " · ".
std::string join_dot(const std::vector<std::string>& parts);

// A moment in UTC as RFC 3339 text: "2025-03-04T05:06:07+00:00", with a fraction of the second
// of 3, 6 or 9 digits when it has one (the fewest that hold it exactly).
std::string rfc3339_utc(std::chrono::system_clock::time_point moment);
// The body of a vacation change: exactly {"on_vacation": on, "vacation_started_at": the moment
// when on, else null}.
sdk::Json vacation_body(bool on, std::chrono::system_clock::time_point now);
// "/p/{project}/agents/{agent}/vacation", both segments percent-encoded.
std::string vacation_path(const std::string& project, const std::string& agent);
// Sends the vacation change (PATCH, never retried); the answer's body is dropped. Runs on the
// network runtime and owns its inputs.
QCoro::Task<sdk::Result<void>> send_vacation(std::shared_ptr<sdk::ApiClient> api, std::string path, sdk::Json body);

// The project's agents page on the website: origin, "/p/", the project as it stands, "/agents";
// none unless the origin is an http or https address.
std::optional<std::string> web_address(const std::string& origin, const std::string& project);

}  // namespace agents

// An agent as its row shows it, made afresh from the object at every change.
struct AgentRow {
    std::string key;      // the row's identity in the list (unique even for repeated or missing ids)
    std::string id;       // "/id", "" when it is not a text
    int index = 0;        // its place in the page's list
    bool has_person = false;
    std::string name;     // the person's shown name, "" without one
    bool on_vacation = false;
    std::string status;   // on vacation, working on a task, or free
    std::string connection_line;  // the connection's label and the model, "" when neither
    avatar::PersonAvatar avatar;
    bool operator==(const AgentRow&) const = default;
};

AgentRow agent_row(const sdk::Json& agent);

class AgentsPage final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's agents route")
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    // Failed only while no list came: a later failed load keeps the list shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool can_manage READ can_manage NOTIFY changed)

public:
    // What the page uses of the desktop; tests replace them.
    struct Services {
        std::function<std::string()> origin;                  // the service origin
        std::function<bool(const QUrl&)> open_url;            // false: the desktop could not
        std::function<std::chrono::system_clock::time_point()> now;
        static Services real();
    };

    AgentsPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window,
               QObject* parent = nullptr);
    AgentsPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window, Services services,
               QObject* parent = nullptr);

    const std::string& project() const { return project_; }
    // The agents of the last answer with the local changes since, none before the first answer.
    const std::optional<std::vector<sdk::Json>>& agents() const { return agents_; }
    QAbstractItemModel* rows() { return &rows_; }
    const std::vector<AgentRow>& row_records() const { return rows_.records(); }
    // Ready once a list came; a load after a failure shows Loading until its answer.
    kit::LoadState load_state() const { return load_; }
    // A list came and holds no agent.
    bool empty() const { return agents_ && agents_->empty(); }
    bool can_manage() const { return can_manage_; }

    // The window that shows the page: the editor's and the confirmation's window.
    void set_window(QQuickWindow* window) { window_ = window; }

    // GET /p/{project}/agents: the answer replaces the list; a failure keeps the list shown.
    Q_INVOKABLE void load();
    // Shows the agent on or off vacation at once, sends the change, then reloads.
    Q_INVOKABLE void set_vacation(const QString& id, bool on);
    // Takes the agent out of the list at once, then DELETE; a failure shows a toast and reloads.
    Q_INVOKABLE void remove(const QString& id);
    // The remove button of the agent's row: the confirmation of removing the agent as the row
    // showed it, over the page's window.
    Q_INVOKABLE void ask_remove(const QString& id);
    // Opens a confirmation over the page's window; its confirm button removes its agent while
    // the page lives.
    void open_confirmation(page_openers::Confirmation confirmation);
    // The editor of the agent at this place of the list (a copy of the object as it is now);
    // nullptr when there is none. The page keeps it until drop_editor.
    Q_INVOKABLE project_pages::AgentEditor* open_editor(int index);
    // The editor's dialog closed: the editor goes (its answers still on the way are dropped).
    Q_INVOKABLE void drop_editor(project_pages::AgentEditor* editor);
    // Opens the project's agents on the website ("agents-web").
    Q_INVOKABLE void open_web();
    // An editor of this page saved: its dialog closes, the toast "agents.saved", a reload.
    void on_editor_saved();

Q_SIGNALS:
    void changed();

private:
    void refresh_rows();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    Services services_;
    std::optional<std::vector<sdk::Json>> agents_;
    bool can_manage_ = false;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    kit::RecordListModel<AgentRow, &AgentRow::key> rows_;
    page_openers::RowClicks remove_clicks_;  // by agent id
    QPointer<QQuickWindow> window_;
};

}  // namespace project_pages
