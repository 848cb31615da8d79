// Two shared descriptions of one task, each with its own API client and realtime connection to
// the local service, typing at the same time: both end with the same text and document state,
// and a reset of the stored document brings both through a reload without losing it.

#include <QTest>

#include <memory>
#include <string>

#include "realtime/hub.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/collab/y_prosemirror.h"
#include "rich_text/editor_view.h"
#include "sdk/api_client.h"
#include "support/live_peer.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "task/panel.h"
#include "task/shared_description.h"

using test_support::LocalService;
using test_support::wait_until;

namespace {

struct Client {
    std::shared_ptr<sdk::ApiClient> api;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<rich_text::RichEditor> editor;
    std::unique_ptr<task::SharedDescription> shared;

    Client(const LocalService& service, const std::string& project_id, const std::string& task, const char* name) {
        api = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        api->set_token(service.seeded_token().toStdString());
        hub = std::make_unique<realtime::Realtime>();
        hub->set_session(api);
        editor = std::make_unique<rich_text::RichEditor>(rich_text::TextSize::Normal, true);
        task::SharedDescription::Options options;
        options.api = api;
        options.hub = hub.get();
        shared = std::make_unique<task::SharedDescription>(project_id, "atlas", task, editor.get(), true,
                                                           sdk::Json{{"id", "u1"}, {"name", name}, {"color", "#3366ff"}},
                                                           options);
    }
    ~Client() {
        shared.reset();
        editor.reset();
        hub.reset();
    }
    std::string text() const {
        std::string out;
        for (const auto& block : editor->document().blocks) out += block.text + "\n";
        return out;
    }
    void type_at_end(const std::string& text) {
        auto& core = editor->core();
        const uint64_t last = core.document.blocks.size() - 1;
        const uint64_t end = core.document.blocks[last].text.size();
        core.document.selection = {{last, end}, {last, end}};
        core.input_replace(std::nullopt, text);
    }
    // The shared fragment as the JavaScript binding reads it, and the state vector in base64.
    sdk::Json fragment_json() const {
        auto json = rich_text::collab::y_prosemirror::fragment_to_json(shared->document().fragment);
        return json;
    }
    std::string state_vector() const {
        return rich_text::collab::base64::encode(rich_text::collab::state_vector(shared->document()));
    }
    void type_at_start(const std::string& text) {
        editor->core().document.selection = {{0, 0}, {0, 0}};
        editor->core().input_replace(std::nullopt, text);
    }
};

}  // namespace

class SharedDescriptionEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::string project_id;
    std::string task;

    // Both clients' channels are joined on the service.
    bool joined(const std::string& channel) const {
        const auto state = service.control("GET", "/realtime").body.dump();
        std::size_t count = 0;
        for (std::size_t at = state.find(channel); at != std::string::npos; at = state.find(channel, at + 1)) ++count;
        return count >= 2;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service.start(), qPrintable(service.error()));
        const QString token = service.seeded_token();
        project_id = service.api("GET", "/p/atlas", token).body["project"].value("id", "");
        const auto columns = service.api("GET", "/p/atlas/columns", token).body["columns"];
        const auto page = service.api(
            "GET", QString::fromStdString("/p/atlas/columns/" + columns[0].value("id", "") + "/tasks"), token);
        task = page.body["tasks"][0].value("id", "");
        QVERIFY(!project_id.empty() && !task.empty());
    }

    void typing_at_once_loses_nothing() {
        Client a(service, project_id, task, "Ann");
        Client b(service, project_id, task, "Bo");
        const auto loaded = [](Client& c) { return c.shared->load_state() == task::LoadState::Loaded; };
        QVERIFY(wait_until([&] { return loaded(a) && loaded(b); }, 20000));
        QVERIFY(wait_until([&] { return joined(a.shared->channel()); }, 20000));
        // The seeding (when the history was empty) reaches both.
        QVERIFY(wait_until([&] { return a.text() == b.text(); }, 10000));

        for (int i = 0; i < 5; ++i) {
            a.type_at_start("a" + std::to_string(i));
            b.type_at_end("b" + std::to_string(i));
            QTest::qWait(20);
        }
        QVERIFY2(wait_until([&] { return a.text() == b.text() && a.text().find("a4a3a2a1a0") != std::string::npos &&
                                         a.text().find("b0b1b2b3b4") != std::string::npos; },
                            20000),
                 (a.text() + " | " + b.text()).c_str());
        // The texts can agree a moment before the last update has reached both documents.
        QVERIFY(wait_until([&] { return a.state_vector() == b.state_vector(); }, 20000));
        // Both saved: the service holds what they typed.
        QVERIFY(wait_until([&] { return !a.shared->saving() && !b.shared->saving(); }, 20000));

        // The stored document is reset (the description replaced outside): both reload, and an
        // edit made just before the reset is written back.
        const auto before = a.shared->generation();
        a.type_at_end("!");
        const QString token = service.seeded_token();
        const auto patched = service.api("PATCH", QString::fromStdString("/p/atlas/tasks/" + task), token,
                                         {{"body_doc", {{"type", "doc"}, {"content", sdk::Json::array({{{"type", "paragraph"}, {"content", sdk::Json::array({{{"type", "text"}, {"text", "replaced"}}})}}})}}}});
        QCOMPARE(patched.status, 200);
        QVERIFY(wait_until([&] { return a.shared->generation() && a.shared->generation() != before && loaded(a) &&
                                        b.shared->generation() == a.shared->generation() && loaded(b); },
                           20000));
        QVERIFY2(wait_until([&] { return a.text() == b.text(); }, 20000), (a.text() + " | " + b.text()).c_str());
        a.shared->close();
        b.shared->close();
    }

    // The web app's client (pusher-js, yjs, y-prosemirror, in node) and ours edit one description
    // at once, see each other's cursors, and come through a reset and a 409 together.
    void a_javascript_client_edits_beside_ours() {
        Client ours(service, project_id, task, "Ann");
        const auto loaded = [&] { return ours.shared->load_state() == task::LoadState::Loaded; };
        QVERIFY(wait_until(loaded, 20000));
        test_support::LivePeer peer(service, project_id, task, "u9", "Nora", "#c2185b");
        QVERIFY(peer.started());
        QVERIFY(peer.ask({{"cmd", "ready"}}).is_object());
        // Which one seeded the history does not matter: both read the same document.
        const auto same = [&] {
            const auto state = peer.ask({{"cmd", "state"}});
            return state.is_object() && state["json"] == ours.fragment_json() &&
                   state["sv"] == ours.state_vector();
        };
        QVERIFY(wait_until(same, 20000));

        for (int i = 0; i < 5; ++i) {
            ours.type_at_end("o" + std::to_string(i));
            QVERIFY(peer.ask({{"cmd", "type"}, {"text", "n" + std::to_string(i)}, {"at", 0}}).is_object());
            QTest::qWait(15);
        }
        QVERIFY2(wait_until([&] { return same() && ours.text().find("n4n3n2n1n0") != std::string::npos &&
                                         ours.text().find("o0o1o2o3o4") != std::string::npos; },
                            20000),
                 (ours.text() + " | " + peer.ask({{"cmd", "state"}}).dump()).c_str());

        // Each sees the other's cursor: ours right after the peer's last word, the peer's at
        // the end of ours.
        const auto nora_at = [&]() -> std::optional<rich_text::RemoteCursor> {
            for (const auto& cursor : ours.editor->remote_cursors())
                if (cursor.name == "Nora") return cursor;
            return std::nullopt;
        };
        // The awareness travels apart from the updates: an older state (a cursor after an
        // earlier word) may show first, so wait for the one after the last word.
        QVERIFY(wait_until([&] { return nora_at().has_value(); }, 20000));
        QCOMPARE(nora_at()->color, std::string("#c2185b"));
        QVERIFY2(wait_until([&] { return nora_at() && nora_at()->head == rich_text::TextPosition{0, 2}; }, 20000),
                 std::to_string(nora_at() ? nora_at()->head.offset : 0).c_str());
        // A cursor is published only while the editor has the focus.
        ours.editor->set_focused(true);
        ours.editor->core().after_change();
        sdk::Json peer_cursors;
        QVERIFY2(wait_until([&] {
            peer_cursors = peer.ask({{"cmd", "state"}})["cursors"];
            return peer_cursors.is_array() && !peer_cursors.empty() && peer_cursors[0]["name"] == "Ann" &&
                   peer_cursors[0]["head"].is_number_integer();
        }, 20000), peer_cursors.dump().c_str());
        QCOMPARE(peer_cursors[0]["color"].get<std::string>(), std::string("#3366ff"));

        // Everything saved, the description is replaced outside: both reload the new generation
        // and show the replacement (nothing was left to write back).
        QVERIFY(wait_until([&] { return !ours.shared->saving() && peer.ask({{"cmd", "state"}})["saving"] == false; }, 20000));
        const QString token = service.seeded_token();
        const auto replace = [&](const char* text) {
            return service.api("PATCH", QString::fromStdString("/p/atlas/tasks/" + task), token,
                               {{"body_doc", {{"type", "doc"}, {"content", sdk::Json::array({{{"type", "paragraph"}, {"content", sdk::Json::array({{{"type", "text"}, {"text", text}}})}}})}}}}).status;
        };
        const auto generation = ours.shared->generation();
        QCOMPARE(replace("first replacement"), 200);
        QVERIFY(wait_until([&] { return loaded() && ours.shared->generation() != generation &&
                                        peer.ask({{"cmd", "state"}})["generation"] == *ours.shared->generation(); },
                           20000));
        QVERIFY2(wait_until([&] { return same() && ours.text().find("first replacement") != std::string::npos; }, 20000),
                 ours.text().c_str());

        // The peer misses the next reset: its save is refused with 409, it reloads and writes its
        // editor's document (what it typed, over the text it still showed) back on top, and ours
        // receives it.
        QVERIFY(peer.ask({{"cmd", "hold_resets"}, {"on", true}}).is_object());
        const auto second = ours.shared->generation();
        QCOMPARE(replace("second replacement"), 200);
        QVERIFY(wait_until([&] { return loaded() && ours.shared->generation() != second; }, 20000));
        QVERIFY2(wait_until([&] { return ours.text().find("second replacement") != std::string::npos; }, 20000),
                 ours.text().c_str());
        QVERIFY(peer.ask({{"cmd", "type"}, {"text", "late "}, {"at", 0}}).is_object());
        QVERIFY(peer.ask({{"cmd", "hold_resets"}, {"on", false}}).is_object());
        QVERIFY2(wait_until([&] { return same() && ours.text().find("late first replacement") != std::string::npos; },
                            20000),
                 (ours.text() + " | " + peer.ask({{"cmd", "state"}}).dump()).c_str());
        QVERIFY(wait_until([&] { return !ours.shared->saving(); }, 20000));
        ours.shared->close();
    }

    // The task panel's description, once its shared document has loaded, is saved as document
    // updates: a PATCH of the whole description would replace what the others typed (and reset
    // the stored document).
    void the_panels_description_is_saved_through_the_document() {
        auto api = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        api->set_token(service.seeded_token().toStdString());
        realtime::Realtime hub;
        hub.set_session(api);
        sdk::Project project;
        project.id = project_id;
        project.slug = "atlas";
        project.name = "Atlas";
        sdk::MapOrList<sdk::Json> abilities;
        abilities.emplace("tasks_description", sdk::Json(true));
        project.abilities = abilities;
        const int since = int(service.requests().size());
        auto panel = std::make_unique<task_panel::TaskPanel>(api, project, std::vector<sdk::Column>{}, task,
                                                              std::nullopt, task::TaskDetailOptions{&hub});
        task_panel::TaskPanel::SharedSetup setup;
        setup.user = [] {
            sdk::UserBrief user;
            user.id = "u1";
            user.email = "ann@example.org";
            return std::optional<sdk::UserBrief>(user);
        };
        setup.options.hub = &hub;
        panel->set_shared_setup(std::move(setup));
        QVERIFY(wait_until([&] { return panel->shared_description() &&
                                        panel->shared_description()->load_state() == task::LoadState::Loaded; },
                           20000));
        auto* editor = panel->description_editor();
        QVERIFY(editor->editable());
        editor->start_editing();
        auto& core = editor->core();
        const uint64_t last = core.document.blocks.size() - 1;
        core.document.selection = {{last, core.document.blocks[last].text.size()},
                                   {last, core.document.blocks[last].text.size()}};
        core.input_replace(std::nullopt, " typed in the panel");
        QVERIFY(panel->shared_description()->saving());
        QVERIFY(wait_until([&] { return !panel->shared_description()->saving(); }, 20000));
        // The leave-quietly path: blur and the panel going send nothing more through the task.
        Q_EMIT editor->editor_event(rich_text::RichEditorEvent::Blur);
        panel.reset();
        QTest::qWait(500);

        const std::string task_path = "/api/v1/p/atlas/tasks/" + task;
        int posts = 0;
        for (const auto& request : service.requests(since)) {
            const std::string method = request.value("method", "");
            const std::string path = request.value("path", "");
            QVERIFY2(!(method == "PATCH" && path == task_path), path.c_str());
            if (method == "POST" && path == task_path + "/document") ++posts;
        }
        QVERIFY(posts >= 1);
        // The stored document holds the text: a new reader sees it.
        Client reader(service, project_id, task, "Bo");
        QVERIFY(wait_until([&] { return reader.shared->load_state() == task::LoadState::Loaded; }, 20000));
        QVERIFY2(reader.text().find("typed in the panel") != std::string::npos, reader.text().c_str());
        reader.shared->close();
    }
};

QTEST_MAIN(SharedDescriptionEndToEnd)
#include "shared_description_test.moc"
