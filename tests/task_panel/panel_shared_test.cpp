// The task panel's shared description against a scripted service: made at the first loaded
// record for a signed-in user, the only one saving while its document is loaded, and closed or
// replaced by a save through the task model when the panel goes.

#include <QPointer>
#include <QObject>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include "i18n.h"
#include "kit/layers.h"
#include "realtime/hub.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/collab/y_prosemirror.h"
#include "rich_text/editor_view.h"
#include "rich_text/model.h"
#include "task/panel.h"
#include "task_detail/fixture.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Reply;
using task_test::Service;

namespace {

const std::string task_path = "/p/acme/tasks/t1";
const std::string document_path = "/p/acme/tasks/t1/document";

sdk::Project project() {
    sdk::Project p;
    p.id = "p1";
    p.slug = "acme";
    p.name = "Acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* ability : {"tasks_description", "comments_create"}) abilities.emplace(ability, sdk::Json(true));
    p.abilities = abilities;
    return p;
}

sdk::Task card() {
    sdk::Task task;
    task.id = "t1";
    task.title = "Board copy";
    return task;
}

}  // namespace

class PanelSharedTest : public QObject {
    Q_OBJECT

    realtime::Realtime hub;
    std::unique_ptr<Service> service;

    std::unique_ptr<TaskPanel> open(bool signed_in) {
        auto panel = std::make_unique<TaskPanel>(service->api, project(), std::vector<sdk::Column>{}, "t1", card(),
                                                 task::TaskDetailOptions{&hub});
        TaskPanel::SharedSetup setup;
        setup.user = [signed_in]() -> std::optional<sdk::UserBrief> {
            if (!signed_in) return std::nullopt;
            sdk::UserBrief user;
            user.id = "u1";
            user.email = "u1@example.org";
            return user;
        };
        setup.options.hub = &hub;
        setup.options.trigger = [](const std::string&, const std::string&, Json) {};
        panel->set_shared_setup(std::move(setup));
        return panel;
    }

    static QString text_of(TaskPanel& panel) {
        QStringList lines;
        for (const auto& line : rich_text::RichDocument::plain_lines(panel.description_editor()->document().blocks))
            lines.append(QString::fromStdString(line));
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines.join(u'\n');
    }
    static void type(TaskPanel& panel, const std::string& text) {
        panel.description_editor()->start_editing();
        auto& core = panel.description_editor()->core();
        const uint64_t last = core.document.blocks.size() - 1;
        const uint64_t end = core.document.blocks[last].text.size();
        core.document.selection = {{last, end}, {last, end}};
        core.input_replace(std::nullopt, text);
    }

private Q_SLOTS:
    void init() {
        service = std::make_unique<Service>();
        auto task = Service::task_json("t1", "Fix the login");
        task["body"] = "Stored text.";
        service->answer_load(task);
        service->set("PATCH", task_path, Service::ok({{"task", task}}));
    }
    void cleanup() { service.reset(); }

    void the_shared_description_comes_with_the_first_load_for_a_signed_in_user_data() {
        QTest::addColumn<bool>("signed_in");
        QTest::newRow("signed in") << true;
        QTest::newRow("nobody signed in") << false;
    }
    void the_shared_description_comes_with_the_first_load_for_a_signed_in_user() {
        QFETCH(bool, signed_in);
        service->set("GET", document_path, Service::ok({{"generation", 3}, {"updates", Json::array()}}));
        auto panel = open(signed_in);
        // The board's copy is not the loaded record: nothing shared yet.
        QVERIFY(panel->has_task());
        QVERIFY(!panel->shared_description());
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_loaded(), 10000);
        auto* editor = panel->description_editor();
        if (!signed_in) {
            QVERIFY(!panel->shared_description());
            QVERIFY(editor->editable());
            QVERIFY(panel->can_edit_description());
            QTest::qWait(200);
            QCOMPARE(service->count("GET", document_path), std::size_t(0));
            return;
        }
        auto* shared = panel->shared_description();
        QVERIFY(shared);
        QCOMPARE(shared->channel(), std::string("presence-projects.p1.tasks.t1"));
        QVERIFY(shared->writable());
        // Read-only while the document loads, editable once it has.
        if (shared->load_state() == task::LoadState::Loading) {
            QVERIFY(!editor->editable());
            QVERIFY(!panel->can_edit_description());
        }
        QTRY_COMPARE(shared->load_state(), task::LoadState::Loaded);
        QVERIFY(editor->editable());
        QVERIFY(panel->can_edit_description());
        QVERIFY(panel->can_comment());
        QCOMPARE(shared->generation(), std::optional<int64_t>(3));
        // Later records make no other shared description.
        panel->retry();
        QTest::qWait(200);
        QCOMPARE(panel->shared_description(), shared);
        QCOMPARE(service->count("GET", document_path), std::size_t(1));
    }

    // While the document is loaded the edits go out as document updates, never as a PATCH of
    // the whole description (that would overwrite what the others typed); the save reply's
    // excerpt reaches the task record, and the zen's save state follows the shared one.
    void a_loaded_shared_description_is_the_only_one_saving() {
        service->set("GET", document_path, Service::ok({{"generation", 1}, {"updates", Json::array()}}));
        service->set("POST", document_path, Service::ok({{"id", 7}, {"generation", 1}, {"excerpt", "Typed"}}));
        auto panel = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->shared_description() &&
                                     panel->shared_description()->load_state() == task::LoadState::Loaded,
                                 10000);
        int status_updates = 0;
        bool seen_saving = false;
        connect(panel.get(), &TaskPanel::description_status_changed, this, [&] {
            ++status_updates;
            if (panel->description_status().saving && panel->description_status().saving()) seen_saving = true;
        });
        type(*panel, "Typed");
        // On a busy machine the save may already be answered here: what counts is that it showed.
        QVERIFY(seen_saving || (panel->description_status().saving && panel->description_status().saving()));
        QVERIFY(status_updates > 0);
        Q_EMIT panel->description_editor()->editor_event(rich_text::RichEditorEvent::Blur);
        QVERIFY(!panel->description_saver().timer_pending());
        QTRY_COMPARE(service->count("POST", document_path), std::size_t(1));
        QTRY_COMPARE(panel->detail()->task()->excerpt, std::string("Typed"));
        QTRY_VERIFY(!panel->description_status().saving());
        QTest::qWait(2500);
        QCOMPARE(service->count("PATCH", task_path), std::size_t(0));
    }

    // The panel going: a loaded shared description saves what is still in its batches; one that
    // never loaded leaves a changed description to the task model, and an unchanged one unsent.
    void closing_saves_through_the_right_channel_data() {
        QTest::addColumn<bool>("document_loads");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("patches");
        QTest::newRow("loaded, typed") << true << "More" << 1 << 0;
        QTest::newRow("load failed, typed") << false << "More" << 0 << 1;
        QTest::newRow("load failed, untouched") << false << "" << 0 << 0;
    }
    void closing_saves_through_the_right_channel() {
        QFETCH(bool, document_loads);
        QFETCH(QString, typed);
        QFETCH(int, posts);
        QFETCH(int, patches);
        service->set("GET", document_path,
                     document_loads ? Service::ok({{"generation", 1}, {"updates", Json::array()}})
                                    : Service::fail(500, "broken"));
        service->set("POST", document_path, Service::ok({{"id", 1}, {"generation", 1}}));
        auto panel = open(true);
        const auto settled = document_loads ? task::LoadState::Loaded : task::LoadState::Failed;
        QTRY_VERIFY_WITH_TIMEOUT(panel->shared_description() && panel->shared_description()->load_state() == settled,
                                 10000);
        // A failed load leaves the description editable, saved through the task model.
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_editor()->editable(), 10000);
        if (!typed.isEmpty()) type(*panel, typed.toStdString());
        panel.reset();
        QTRY_COMPARE(int(service->count("POST", document_path)), posts);
        QTRY_COMPARE(int(service->count("PATCH", task_path)), patches);
        QTest::qWait(300);
        QCOMPARE(int(service->count("POST", document_path)), posts);
        QCOMPARE(int(service->count("PATCH", task_path)), patches);
        if (patches) {
            const auto body = Json::parse(service->requests("PATCH", task_path).front().body.toStdString());
            QVERIFY(body.dump().find("More") != std::string::npos);
        }
    }

    // Text typed while a save is on its way, when the panel then goes, is saved after it.
    void text_queued_behind_a_save_in_flight_is_saved_after_the_panel_goes() {
        service->set("GET", document_path, Service::ok({{"generation", 1}, {"updates", Json::array()}}));
        service->on("POST", document_path,
                    Service::ok({{"id", 1}, {"generation", 1}}).after(std::chrono::milliseconds(400)));
        service->on("POST", document_path, Service::ok({{"id", 2}, {"generation", 1}}));
        auto panel = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->shared_description() &&
                                     panel->shared_description()->load_state() == task::LoadState::Loaded,
                                 10000);
        type(*panel, "First");
        Q_EMIT panel->description_editor()->editor_event(rich_text::RichEditorEvent::Blur);
        QTRY_COMPARE_WITH_TIMEOUT(service->count("POST", document_path), std::size_t(1), 10000);
        QVERIFY(panel->shared_description()->request_in_flight());
        type(*panel, " second");
        panel.reset();
        QTRY_COMPARE_WITH_TIMEOUT(service->count("POST", document_path), std::size_t(2), 10000);
        const auto body = Json::parse(service->requests("POST", document_path)[1].body.toStdString());
        QVERIFY(body["body_doc"].dump().find("First second") != std::string::npos);
        QCOMPARE(service->count("PATCH", task_path), std::size_t(0));
    }

    // Another participant's change replaces the editor's content and clears its history: the
    // toolbar shows that at once (undo no longer available, marks of the new caret).
    void a_remote_update_refreshes_the_description_toolbar() {
        service->set("GET", document_path, Service::ok({{"generation", 1}, {"updates", Json::array()}}));
        service->set("POST", document_path, Service::ok({{"id", 1}, {"generation", 1}}));
        auto panel = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->shared_description() &&
                                     panel->shared_description()->load_state() == task::LoadState::Loaded,
                                 10000);
        type(*panel, "Mine");
        auto* tools = panel->description_tools();
        tools->refresh();
        const auto button = [tools](const std::string& id) {
            for (const auto& b : tools->button_records())
                if (b.id == id) return b;
            return rich_text::ToolButton{};
        };
        QVERIFY(button("tool-undo").available);

        auto* shared = panel->shared_description();
        auto peer = rich_text::collab::new_doc(99);
        QVERIFY(rich_text::collab::apply_update(peer, rich_text::collab::encode_state(shared->document())));
        const auto before = rich_text::collab::state_vector(peer);
        peer.doc->transact([&](crdt::Transaction& txn) {
            rich_text::collab::y_prosemirror::update_fragment(txn, peer.fragment, Json::parse(R"({"type":"doc",
                "content":[{"type":"paragraph","content":[{"type":"text","text":"Theirs"}]}]})"));
        });
        const auto update = rich_text::collab::encode_diff(peer, before);
        shared->on_realtime_event(realtime::RealtimeEvent::Message{
            shared->channel(), "TaskDocumentUpdated",
            Json{{"update", rich_text::collab::base64::encode(update)}, {"generation", 1}}});
        QVERIFY(panel->description_editor()->document().blocks.front().text.find("Theirs") != std::string::npos);
        QVERIFY(panel->description_editor()->core().history.undo_stack().empty());
        QVERIFY(!button("tool-undo").available);
        // The panel goes; what it still had to save goes out, and the description follows it.
        QPointer<task::SharedDescription> kept = shared;
        panel.reset();
        QTRY_VERIFY_WITH_TIMEOUT(kept.isNull(), 10000);
    }

    // A description save sent as the panel goes and failing after it has gone is reported, with
    // its toast, and kept: the next panel of the task puts the text back into its editor,
    // unsaved, and saves it again (through the task model, or through the shared document once
    // that has loaded). A third opening finds nothing more.
    void a_save_failing_after_the_panel_went_comes_back_with_the_next_panel_data() {
        QTest::addColumn<bool>("shared_loads");
        QTest::newRow("saved again through the task model") << false;
        QTest::newRow("saved again through the shared document") << true;
    }
    void a_save_failing_after_the_panel_went_comes_back_with_the_next_panel() {
        QFETCH(bool, shared_loads);
        auto& toasts = kit::Toasts::instance();
        const auto last_toast = [&toasts] { return toasts.records().back(); };
        service->set("GET", document_path, Service::fail(500, "broken"));
        service->set("PATCH", task_path, Service::fail(500, "down"));
        auto panel = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_editor()->editable(), 10000);
        type(*panel, " Kept");
        const auto toasts_before = toasts.records().size();
        task_test::StderrCapture err;
        panel.reset();
        QTRY_COMPARE_WITH_TIMEOUT(service->count("PATCH", task_path), std::size_t(1), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.records().size(), toasts_before + 1, 10000);
        const std::string reported = err.text();
        QVERIFY2(reported.find("save a description: 500 Internal Server Error: down") != std::string::npos,
                 reported.c_str());
        QCOMPARE(last_toast().kind, int(kit::Toasts::Kind::Error));
        QCOMPARE(last_toast().text.toStdString(), i18n::translate("task.description_kept"));

        auto task = Service::task_json("t1", "Fix the login");
        task["body"] = "Stored text.";
        service->set("PATCH", task_path, Service::ok({{"task", task}}));
        // The shared document starts from the stored description: the text the draft was typed over.
        const Json stored_doc = Json::parse(R"({"type": "doc", "content": [{"type": "paragraph",
            "content": [{"type": "text", "text": "Stored text."}]}]})");
        if (shared_loads)
            service->set("GET", document_path,
                         Service::ok({{"generation", 1}, {"updates", Json::array()}, {"body_doc", stored_doc}}));
        service->set("POST", document_path, Service::ok({{"id", 1}, {"generation", 1}}));
        panel = open(true);
        QTRY_COMPARE_WITH_TIMEOUT(text_of(*panel), QStringLiteral("Stored text. Kept"), 10000);
        QVERIFY(panel->description_editor()->editable());
        QCOMPARE(last_toast().kind, int(kit::Toasts::Kind::Info));
        QCOMPARE(last_toast().text.toStdString(), i18n::translate("task.description_draft_restored"));
        if (shared_loads) {
            QTRY_COMPARE_WITH_TIMEOUT(service->count("POST", document_path), std::size_t(1), 10000);
            const auto body = Json::parse(service->requests("POST", document_path)[0].body.toStdString());
            QVERIFY(body.dump().find("Stored text. Kept") != std::string::npos);
        } else {
            // Two seconds after it came back, as if just typed.
            QTRY_COMPARE_WITH_TIMEOUT(service->count("PATCH", task_path), std::size_t(2), 10000);
            const auto body = Json::parse(service->requests("PATCH", task_path)[1].body.toStdString());
            QVERIFY(body["body_doc"].dump().find("Stored text. Kept") != std::string::npos);
            QTRY_VERIFY(!panel->description_saver().saving());
        }
        panel.reset();

        const auto toasts_now = toasts.records().size();
        panel = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_editor()->editable(), 10000);
        QTest::qWait(200);
        QCOMPARE(toasts.records().size(), toasts_now);
        if (!shared_loads) QCOMPARE(text_of(*panel), QStringLiteral("Stored text."));
        panel.reset();
        QTest::qWait(200);
        QCOMPARE(service->count("PATCH", task_path), std::size_t(shared_loads ? 1 : 2));
    }

    // A kept draft is put back only over the text it was typed over: when the description has
    // changed since, the draft goes with a warning and the newer text stays, unsaved over.
    void a_kept_draft_does_not_replace_a_description_changed_since() {
        auto& toasts = kit::Toasts::instance();
        service->set("GET", document_path, Service::fail(500, "broken"));
        service->set("PATCH", task_path, Service::fail(500, "down"));
        auto panel = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_editor()->editable(), 10000);
        type(*panel, " Kept");
        task_test::StderrCapture err;
        panel.reset();
        QTRY_COMPARE_WITH_TIMEOUT(service->count("PATCH", task_path), std::size_t(1), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.records().back().text.toStdString(),
                                  i18n::translate("task.description_kept"), 10000);

        auto task = Service::task_json("t1", "Fix the login");
        task["body"] = "Rewritten by Ana.";
        service->answer_load(task);
        service->set("PATCH", task_path, Service::ok({{"task", task}}));
        panel = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_editor()->editable(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.records().back().text.toStdString(),
                                  i18n::translate("task.description_draft_dropped"), 10000);
        QCOMPARE(toasts.records().back().kind, int(kit::Toasts::Kind::Warning));
        QCOMPARE(text_of(*panel), QStringLiteral("Rewritten by Ana."));
        panel.reset();
        QTest::qWait(200);
        QCOMPARE(service->count("PATCH", task_path), std::size_t(1));
    }
};

QTEST_MAIN(PanelSharedTest)
#include "panel_shared_test.moc"
