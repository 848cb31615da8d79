/*
 * Shows a project's agents as list rows and carries out the user's changes to them. The page holds
 * the agents as JSON objects in agents_, and agent_row derives what a row displays from one such
 * object. A load, a vacation switch and a removal follow the same path: change agents_, call
 * refresh_rows to rebuild the rows and their remove handlers, then emit changed. Requests run as
 * network tasks, and their answers come back to the page through a guarded pointer or a load
 * generation number, so a late answer is ignored. The helpers in the agents namespace build texts,
 * paths and request bodies without touching the page.
 */
#include "project_pages/agents.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickItem>

#include <cstdio>
#include <unordered_map>

#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/dialog_slot.h"
#include "kit/layers.h"
#include "project_pages/agent_editor.h"
#include "sdk/api/path.h"
#include "sdk/api/project_agents.h"
#include "sdk/api_client.h"
#include "sdk/record_table.h"
#include "session.h"
#include "task/page_openers.h"
#include "view_failure.h"
#include "view_notice.h"

namespace project_pages {

namespace agents {

std::optional<std::string> text_at(const sdk::Json& value, const char* pointer) {
    try {
        // Built inside the try because the constructor throws when the pointer's syntax is wrong,
        // and callers expect none instead of an exception.
        const sdk::Json::json_pointer at(pointer);
        if (!value.contains(at)) return std::nullopt;
        const sdk::Json& found = value.at(at);
        if (!found.is_string()) return std::nullopt;
        return found.get<std::string>();
    } catch (const sdk::Json::exception&) {
        // A pointer through a text or a number, or an array index that is not one.
        return std::nullopt;
    }
}

void remove_by_id(std::vector<sdk::Json>& agents, const std::string& id) {
    // A missing id reads as none, which differs from every text, the empty one included. Removing
    // "" therefore drops agents whose id is "" and keeps those that have no id.
    std::erase_if(agents, [&](const sdk::Json& agent) { return text_at(agent, "/id") == id; });
}

std::string join_dot(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        // The separator depends on what has been written so far, not on the part's position: ""
        // then "x" gives "x", while "a" then "" gives "a" with a dangling separator. agent_row
        // filters empty texts out before it calls this.
        if (!out.empty()) out += " \u00b7 ";
        out += part;
    }
    return out;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto nanos = duration_cast<nanoseconds>(moment.time_since_epoch());
    auto seconds = duration_cast<std::chrono::seconds>(nanos);
    auto fraction = nanos - seconds;
    // duration_cast rounds toward zero, so a moment before 1970 leaves a negative fraction.
    // Borrowing one second makes it positive: 0.25 s before the epoch becomes second -1 plus 0.75
    // s, printed as 1969-12-31T23:59:59.750+00:00.
    if (fraction.count() < 0) {
        seconds -= std::chrono::seconds(1);
        fraction += std::chrono::seconds(1);
    }
    const sys_days day = floor<days>(sys_seconds(seconds));
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> time(sys_seconds(seconds) - day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    std::string out = text;
    const long long n = fraction.count();
    if (n != 0) {
        char digits[16];
        // The nanoseconds are padded to nine digits first, so cutting the tail keeps the value.
        // 5000000 becomes "005000000" and is written .005, 120000 is written .000120, and 1500
        // needs all nine digits: .000001500.
        std::snprintf(digits, sizeof digits, "%09lld", n);
        std::size_t keep = 9;
        if (n % 1000000 == 0) keep = 3;
        else if (n % 1000 == 0) keep = 6;
        out += '.';
        out.append(digits, keep);
    }
    return out + "+00:00";
}

sdk::Json vacation_body(bool on, std::chrono::system_clock::time_point now) {
    sdk::Json body = sdk::Json::object();
    body["on_vacation"] = on;
    // The key is present in both cases: switching off sends an explicit null instead of leaving
    // the member out. Both branches are wrapped in sdk::Json because the conditional needs one
    // common type.
    body["vacation_started_at"] = on ? sdk::Json(rfc3339_utc(now)) : sdk::Json(nullptr);
    return body;
}

std::string vacation_path(const std::string& project, const std::string& agent) {
    return sdk::api::path("/p/{}/agents/{}/vacation", project, agent);
}

QCoro::Task<sdk::Result<void>> send_vacation(std::shared_ptr<sdk::ApiClient> api, std::string path, sdk::Json body) {
    auto answer = co_await api->send("PATCH", std::move(path), sdk::QueryList(), std::move(body));
    if (!answer) co_return std::move(answer).error();
    co_return sdk::Unit{};
}

std::optional<std::string> web_address(const std::string& origin, const std::string& project) {
    const QUrl url(QString::fromStdString(origin));
    const QString scheme = url.scheme().toLower();
    // Text without a scheme has no host either and is turned down here, as is another scheme such
    // as ftp.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return origin + "/p/" + project + "/agents";
}

}  // namespace agents

namespace {

// The size the row draws the avatar at, before the interface scale.
constexpr double avatar_size = 36;

// The row's key has no role here because the list model is given it directly, as the member that
// identifies a record.
kit::RecordRoles<AgentRow> agent_row_roles() {
    return {
        kit::role("agent_id", &AgentRow::id),
        kit::role("agent_index", &AgentRow::index),
        kit::role("has_person", &AgentRow::has_person),
        kit::role("name", &AgentRow::name),
        kit::role("on_vacation", &AgentRow::on_vacation),
        kit::role("status", &AgentRow::status),
        kit::role("connection_line", &AgentRow::connection_line),
        kit::role<AgentRow>("avatar", [](const AgentRow& row) { return QVariant::fromValue(row.avatar); }),
    };
}

// The vacation change outlives nothing: its answer is dropped once the page went.
QCoro::Task<> send_vacation_change(QPointer<AgentsPage> page, std::shared_ptr<sdk::ApiClient> api, std::string path,
                                   sdk::Json body) {
    // The task receives its own values and no pointer to the page, so the page may go while the
    // request is under way.
    auto pending = bridge::spawn_network(&agents::send_vacation, std::move(api), std::move(path), std::move(body));
    auto result = co_await std::move(pending);
    if (!bridge::alive(page)) co_return;
    if (!result)
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("change an agent's vacation"),
                                              .toast = view_failure::Toast::text("agents.save_failed")});
    // Success or not, the service's state is shown again.
    page->load();
}

QCoro::Task<> send_removal(QPointer<AgentsPage> page, std::shared_ptr<sdk::ApiClient> api, std::string project,
                           std::string agent) {
    auto pending = bridge::spawn_network(&sdk::project_agents::delete_, std::move(api), std::move(project), std::move(agent));
    auto result = co_await std::move(pending);
    // Success needs no reload, because remove() already took the agent out of the list.
    if (result || !bridge::alive(page)) co_return;
    view_failure::handle(result.error(), {.report = view_failure::Report::failure("remove an agent"),
                                          .toast = view_failure::Toast::text("agents.save_failed"),
                                          .rollback = [page] {
                                              // Checked again, since the handler keeps this
                                              // function and the page may be gone by the time it
                                              // is called.
                                              if (page) page->load();
                                          }});
}

}  // namespace

// Reads each field leniently, so an object of an unexpected shape still gives a row: empty id, no
// person, not on vacation, idle. The caller fills in key and index, which depend on the place in
// the list.
AgentRow agent_row(const sdk::Json& agent) {
    AgentRow row;
    row.id = agents::text_at(agent, "/id").value_or("");
    if (agent.is_object()) {
        const auto person = agent.find("agent");
        if (person != agent.end() && person->is_object()) {
            // A person that does not decode is treated like a missing one: has_person stays false
            // and the name stays empty, without a report.
            auto user = sdk::decode<sdk::UserBrief>(*person);
            if (user) {
                row.has_person = true;
                row.name = user->display_label();
                row.avatar = avatar::user_avatar(user.value(), avatar_size);
            }
        }
        const auto vacation = agent.find("on_vacation");
        // Anything but a JSON true counts as not on vacation, so null or the text "true" reads as
        // false.
        row.on_vacation = vacation != agent.end() && vacation->is_boolean() && vacation->get<bool>();
    }
    // A resolved model wins even when it is empty.
    auto model = agents::text_at(agent, "/resolved_model");
    // "/model" is consulted when the resolved model is missing or not a text. With a resolved
    // model of "" and a model of "m", the empty text is kept here and dropped below, so the line
    // shows the label alone.
    if (!model) model = agents::text_at(agent, "/model");
    const auto label = agents::text_at(agent, "/connection/provider_label");
    const auto non_empty = [](std::optional<std::string> text) {
        return text && !text->empty() ? text : std::nullopt;
    };
    row.connection_line = agents::join_dot(
        agents::present_texts(std::array<std::optional<std::string>, 2>{non_empty(label), non_empty(model)}));
    // Vacation comes first: an agent on vacation shows that even while it has an active run.
    if (row.on_vacation) {
        row.status = i18n::translate("agents.on_vacation");
    } else if (const auto task = agents::text_at(agent, "/active_run/task_title")) {
        row.status = i18n::translate_with("agents.working_on", {{"task", *task}});
    } else {
        row.status = i18n::translate("agents.idle");
    }
    return row;
}

AgentsPage::Services AgentsPage::Services::real() {
    Services services;
    services.origin = [] { return session::api_base_url(); };
    services.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    services.now = [] { return std::chrono::system_clock::now(); };
    return services;
}

AgentsPage::AgentsPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window, QObject* parent)
    : AgentsPage(std::move(api), std::move(project), window, Services::real(), parent) {}

AgentsPage::AgentsPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window,
                       Services services, QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/ProjectPages/AgentsView.qml")), parent),
      api_(std::move(api)),
      project_(std::move(project)),
      services_(std::move(services)),
      rows_(agent_row_roles()),
      window_(window) {
    // The rows hold translated status texts, so a new language needs them rebuilt; no request is
    // needed for that.
    i18n::on_language_changed(this, [this] { refresh_rows(); });
    load();
}

// Has to run after every change to agents_, because the rows and the remove handlers are copies of
// what it held at the last rebuild.
void AgentsPage::refresh_rows() {
    std::vector<AgentRow> rows;
    if (agents_) {
        rows.reserve(agents_->size());
        std::unordered_map<std::string, int> seen;
        for (std::size_t i = 0; i < agents_->size(); ++i) {
            auto row = agent_row((*agents_)[i]);
            row.index = int(i);
            // The "a:" prefix keeps a real id "#" apart from the key for a missing id. The ids x,
            // x and "" give the keys "a:x", "a:x#1" and "#"; a second missing id gives "##1".
            const std::string base = row.id.empty() ? std::string("#") : "a:" + row.id;
            const int n = seen[base]++;
            row.key = n == 0 ? base : base + "#" + std::to_string(n);
            rows.push_back(std::move(row));
        }
    }
    // Cleared first so that an agent no longer listed leaves no handler behind. Each handler
    // carries the name shown in this rebuild.
    remove_clicks_.clear();
    for (const auto& row : rows)
        remove_clicks_.add(row.id, page_openers::on_click(QPointer(this), page_openers::remove_agent(row.id, row.name),
                                                          &AgentsPage::open_confirmation));
    // Comes last because it moves the rows away, and the loop above still reads them.
    rows_.replace(std::move(rows));
}

void AgentsPage::load() {
    if (!api_) return;
    const std::uint64_t generation = ++load_generation_;
    // A list already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, project = project_] { return sdk::project_agents::list(api, project); },
        [generation](AgentsPage& self, sdk::Result<sdk::ProjectAgentsListResult> result) {
            // Loads can overlap. If a second one starts before the first answers, the first
            // carries 1 while the counter stands at 2, and its answer is dropped, whether it is a
            // list or a failure.
            if (generation != self.load_generation_) return;
            if (result) {
                std::vector<sdk::Json> list;
                list.reserve(result->agents.size());
                for (const auto& agent : result->agents) {
                    // Each agent arrives as key and value pairs. They are gathered into one JSON
                    // object because text_at and agent_row read by pointer and member name.
                    sdk::Json object = sdk::Json::object();
                    for (const auto& [key, value] : agent) object[key] = value;
                    list.push_back(std::move(object));
                }
                self.agents_ = std::move(list);
                self.can_manage_ = result->can_manage;
                self.load_ = kit::LoadState::done();
            } else {
                // agents_ and can_manage_ are left as they were. The failed state is set only when
                // no list has been shown, so a failed reload does not replace the list with an
                // error.
                view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the project's agents")});
                if (!self.load_.ready()) self.load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
            }
            self.refresh_rows();
            Q_EMIT self.changed();
        });
}

void AgentsPage::set_vacation(const QString& id, bool on) {
    const std::string agent = id.toStdString();
    if (agents_) {
        for (auto& object : *agents_) {
            if (agents::text_at(object, "/id") != agent) continue;
            // Changes the switch alone; the start time in this copy stays old until the reload.
            // The break stops at the first agent with the id, whereas remove() drops every one.
            object["on_vacation"] = on;
            break;
        }
        refresh_rows();
        Q_EMIT changed();
    }
    if (!api_) return;
    // Sent even if no listed agent matched the id. The reload that follows the answer settles what
    // is shown.
    send_vacation_change(this, api_, agents::vacation_path(project_, agent), agents::vacation_body(on, services_.now()));
}

void AgentsPage::remove(const QString& id) {
    const std::string agent = id.toStdString();
    if (agents_) {
        agents::remove_by_id(*agents_, agent);
        refresh_rows();
        Q_EMIT changed();
    }
    if (api_) send_removal(this, api_, project_, agent);
}

// Runs the handler refresh_rows stored for this id; it leads to open_confirmation, and confirming
// there leads to remove().
void AgentsPage::ask_remove(const QString& id) { remove_clicks_.click(id.toStdString()); }

void AgentsPage::open_confirmation(page_openers::Confirmation confirmation) {
    if (!window_) return;
    QPointer<AgentsPage> page(this);
    // The confirmation can outlast the page, so its callback holds a guarded pointer and does
    // nothing once the page has gone.
    page_openers::open_confirmation(window_->contentItem(), confirmation, [page](const std::string& subject) {
        if (page) page->remove(QString::fromStdString(subject));
    });
}

AgentEditor* AgentsPage::open_editor(int index) {
    // The index refers to agents_ in its present order, the same number agent_row's caller stored
    // in the row. The negative check precedes the cast, which would turn -1 into a huge number.
    if (!agents_ || index < 0 || std::size_t(index) >= agents_->size()) return nullptr;
    auto* editor = new AgentEditor(api_, project_, (*agents_)[std::size_t(index)], this);
    // The page is the parent and decides when the editor goes. Without this the QML engine could
    // claim an object returned from an invokable and collect it.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    QPointer<AgentsPage> page(this);
    connect(editor, &AgentEditor::saved, this, [page] {
        if (page) page->on_editor_saved();
    });
    return editor;
}

void AgentsPage::drop_editor(AgentEditor* editor) {
    // The parent check leaves an editor made by something else alone. Deletion waits for the event
    // loop, so the editor may still be running code when it is dropped.
    if (editor && editor->parent() == this) editor->deleteLater();
}

void AgentsPage::on_editor_saved() {
    // Without its window the editor's dialog is gone already: nothing to close or tell.
    if (!window_) return;
    kit::DialogSlot::instance().close(window_);
    view_notice::show_for(view_notice::Kind::Success, QString::fromStdString(i18n::translate("agents.saved")));
    // The editor worked on a copy, so agents_ lacks the saved values until this load answers.
    load();
}

void AgentsPage::open_web() {
    // Calling an unset std::function would throw; an unset origin becomes an empty text instead,
    // which web_address rejects, and the failure is reported below.
    const auto address = agents::web_address(services_.origin ? services_.origin() : std::string(), project_);
    if (!address) {
        view_failure::handle_text("the service's address is not a web address",
                                  {.report = view_failure::Report::failure("open a page on the web")});
        return;
    }
    // An unset opener is handled like one that returned false.
    if (!services_.open_url || !services_.open_url(QUrl(QString::fromStdString(*address))))
        view_failure::handle_text("the desktop could not open the address",
                                  {.report = view_failure::Report::failure("open a page on the web")});
}

}  // namespace project_pages
