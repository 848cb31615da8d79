// The roles page's model and the new-role form against a scripted service: which role each load
// opens, the bodies of save and create, what a refused or unsendable save keeps and shows,
// deletion and duplication, and the abilities panel's rows.
#include <QTest>

#include <nlohmann/json.hpp>

#include "kit/layers.h"
#include "project_pages/roles.h"
#include "project_pages/roles_editor.h"
#include "sdk/api_client.h"
#include "support/http_server.h"
#include "support/stderr_capture.h"
#include "support/toasts.h"

using nlohmann::json;
using project_pages::RoleCreate;
using project_pages::RoleEdit;
using project_pages::RolesPage;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// Runs RolesPage and RoleCreate over an ApiClient that talks to a local HttpServer, so a test sees
// both the model's state and the exact requests. init() starts a new server and client for each
// test, and the handler reads roles, list_status and the reply members when a request arrives; a
// test therefore sets them before the action that should meet them. Answers come later through the
// event loop, so results are polled with QTRY macros and requests are counted by method. The
// helpers in role_abilities and roles_editor are called directly.
json role(std::int64_t id, const std::string& name, json abilities = json::object()) {
    return {{"id", id}, {"name", name}, {"color", "#3984ff"}, {"icon", "star"}, {"is_default", false},
            {"system_key", nullptr}, {"members_count", 2}, {"abilities", std::move(abilities)}};
}

// tasks_move stands after comments_create, so the tasks group comes back: grouped by adjacency,
// this list makes three blocks, not two.
json permissions() {
    return json::array({{{"key", "tasks_create"}, {"group", "tasks"}, {"scoped", false}},
                        {{"key", "tasks_title"}, {"group", "tasks"}, {"scoped", true}},
                        {{"key", "comments_create"}, {"group", "comments"}, {"scoped", false}},
                        {{"key", "tasks_move"}, {"group", "tasks"}, {"scoped", false}}});
}

using test_support::toast_texts;

using test_support::clear_toasts;

// Filled by position, so the order must stay that of the struct's fields: key, group, scoped.
sdk::ProjectRolesListResultPermission permission(std::string key, std::string group, bool scoped) {
    return {std::move(key), std::move(group), scoped};
}

}  // namespace

// Qt Test runs the private slots as tests in the order of declaration, with init() called before
// each one. The helpers above the slots are plain members and are not run.
class RolesPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    // What the scripted service lists, and how it answers the changes.
    json roles;
    Reply patch_reply = Reply::json(200, R"({"data":{"id":1,"name":"x","is_default":false,"abilities":{}}})");
    // Copying fails unless a test sets another reply, so a test of a successful copy brings its
    // own 201.
    Reply duplicate_reply = Reply::json(500, R"({"message":"Copying failed."})");
    Reply delete_reply = Reply::empty(204);
    // init() does not reset this reply or delete_reply, so a test that changes one has to put it
    // back at its end.
    Reply create_reply = Reply::json(201, R"({"data":{"id":77,"name":"New","is_default":false,"abilities":{}}})");
    // With a status other than 200 each GET is answered with that status; PATCH, POST and DELETE
    // keep their own replies.
    int list_status = 200;

    // Keeps the order of arrival, so sent("POST")[1] is the second POST of the current test.
    std::vector<RecordedRequest> sent(const QByteArray& method) const {
        std::vector<RecordedRequest> out;
        for (const auto& request : server->requests())
            if (request.method == method) out.push_back(request);
        return out;
    }
    // Every GET is answered with the role list, so this counts list loads. Tests take it before an
    // action and expect one more afterwards.
    int gets() const { return int(sent("GET").size()); }

    // A page whose first load has answered (or failed).
    std::unique_ptr<RolesPage> loaded_page() {
        // Constructing the page starts its first load; no load() call is needed. The space in the
        // slug lets the tests see that it is escaped in paths, as "my%20proj".
        auto page = std::make_unique<RolesPage>(api, "my proj");
        // Only a warning, because QVERIFY returns without a value and cannot be used in a function
        // that returns a page.
        if (!QTest::qWaitFor([&] { return !page->load_state().loading(); }, 10000)) qWarning("the roles did not load");
        return page;
    }

private Q_SLOTS:
    void init() {
        clear_toasts();
        // Many checks rest on this order: role 5 is the one opened by default and stands at row 1,
        // behind the owner entry at row 0. Role 9 has no abilities of its own.
        roles = json::array({role(5, "Designer", {{"tasks_title", "own"}}), role(9, "Tester")});
        list_status = 200;
        patch_reply = Reply::json(200, R"({"data":{"id":1,"name":"x","is_default":false,"abilities":{}}})");
        duplicate_reply = Reply::json(500, R"({"message":"Copying failed."})");
        // The previous server goes together with its recorded requests, so every count starts from
        // zero.
        server = std::make_unique<HttpServer>();
        server->set_handler([this](const RecordedRequest& request) {
            if (request.method == "GET") {
                if (list_status != 200) return Reply::json(list_status, R"({"message":"down"})");
                json body = {{"roles", roles}, {"permissions", permissions()}, {"icons", {"star", "bug"}}, {"can_manage", true}};
                return Reply::json(200, QByteArray::fromStdString(body.dump()));
            }
            if (request.method == "PATCH") return patch_reply;
            if (request.method == "DELETE") return delete_reply;
            // Both remaining cases are POSTs; only the end of the path tells a copy from a
            // creation.
            if (request.path.endsWith("/duplicate")) return duplicate_reply;
            return create_reply;
        });
        // Made after the server, since the address is the new server's origin.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        api->set_token("t");
    }

    void helpers_table() {
        using namespace project_pages;
        QCOMPARE(role_icon(std::string("rocket")), std::string("rocket"));
        // A name without a known icon, the text "null" and no name at all fall back to the shield
        // alike.
        QCOMPARE(role_icon(std::string("gear")), std::string("shield"));
        QCOMPARE(role_icon(std::string("null")), std::string("shield"));
        QCOMPARE(role_icon(std::nullopt), std::string("shield"));
        // Only the case of letters is ignored: another digit or a trailing space makes a different
        // colour.
        QVERIFY(same_color("#3984ff", "#3984FF"));
        QVERIFY(!same_color("#3984FF", "#3984F0"));
        QVERIFY(!same_color("#3984FF", "#3984FF "));
        // A text that is no complete hex colour gives a transparent fill.
        QCOMPARE(swatch_fill("#12"), QColor(Qt::transparent));

        // Grouping by adjacency: a group that comes back starts a block of its own.
        const auto blocks = role_abilities::blocks({permission("a", "tasks", false), permission("b", "comments", false),
                                                    permission("c", "tasks", true)});
        QCOMPARE(blocks.size(), std::size_t(3));
        QCOMPARE(blocks[2].group, std::string("tasks"));

        // Values: none given is everything; a given object's member as it is, missing ones off.
        struct Case {
            // values tells "no object" (nullopt) from "an empty object", which give opposite
            // results: a switch is on for the first and off for the second.
            const char* name;
            bool scoped;
            std::optional<json> values;
            bool on;
            std::string scope;
        };
        // Nothing is converted between the two kinds. A boolean under a scoped key leaves the
        // scope empty instead of becoming "all", and "all" under a switch leaves it off. The field
        // that does not belong to a row's kind stays at its default, false or "".
        const std::vector<Case> cases{
            {"no object, switch", false, std::nullopt, true, ""},
            {"no object, scope", true, std::nullopt, false, "all"},
            {"empty object, switch", false, json::object(), false, ""},
            {"empty object, scope", true, json::object(), false, "none"},
            {"scope held as a boolean", true, json{{"k", true}}, false, ""},
            {"switch held as \"all\"", false, json{{"k", "all"}}, false, ""},
            {"unknown scope", true, json{{"k", "team"}}, false, ""},
            {"own", true, json{{"k", "own"}}, false, "own"},
        };
        for (const auto& c : cases) {
            // For nullopt the value made here is not used: rows() gets a null pointer, its sign
            // for no object given.
            const sdk::Json values = c.values ? sdk::Json::parse(c.values->dump()) : sdk::Json();
            const auto rows = role_abilities::rows({permission("k", "tasks", c.scoped)}, c.values ? &values : nullptr);
            // One permission makes two rows, the group's heading and then the ability, which is
            // why the checks below read rows[1].
            QCOMPARE(rows.size(), std::size_t(2));
            QVERIFY2(rows[1].on == c.on, c.name);
            QVERIFY2(rows[1].scope == c.scope, c.name);
        }
        // Headings: the group's text upper-cased in full; a group without a text shows its key path.
        const auto rows = role_abilities::rows({permission("k", "straße", false)}, nullptr);
        // Full upper-casing turns the one letter "ß" into "SS"; changing letter by letter could
        // not lengthen the text.
        QCOMPARE(rows[0].text, std::string("ROLES.GROUPS.STRASSE"));
        QCOMPARE(role_abilities::rows({permission("k", "columns", false)}, nullptr)[0].text, std::string("BOARD"));
    }

    void save_body_fills_missing_abilities_and_refuses_unknown_values() {
        RoleEdit edit;
        edit.role_id = 3;
        // A no-break space and an ideographic space surround the name next to plain ones, and all
        // of them must go, leaving "Ops".
        edit.name = "\u00a0 Ops \u3000";
        edit.color = "#3984FF";
        // A key the request does not know, such as zz_unknown, is left out of the body, while the
        // known ones keep their values.
        edit.abilities = sdk::Json{{"zz_unknown", true}, {"tasks_move", true}, {"tasks_dates", "all"}};
        auto request = project_pages::roles_editor::save_request(edit);
        QVERIFY(request);
        const auto body = sdk::to_json(*request);
        // Comparing the text fixes the order of the members as well. The missing tasks_title and
        // tasks_description become "none" and the other missing abilities false. No icon was set,
        // so the body has no icon member.
        QCOMPARE(body.dump(),
                 std::string(R"({"name":"Ops","color":"#3984FF","is_default":false,"abilities":{"tasks_create":false,)"
                             R"("tasks_title":"none","tasks_description":"none","tasks_dates":"all","tasks_priority":false,)"
                             R"("tasks_move":true,"tasks_assign":false,"tasks_attributes":false,"tasks_parent":false,)"
                             R"("tasks_delete":false,"comments_create":false,"comments_delete_any":false,)"
                             R"("columns_manage":false,"attributes_manage":false,"members_manage":false,)"
                             R"("settings_view":false,"settings_manage":false,"history_view":false,"history_revert":false,)"
                             R"("automations_manage":false,"automations_run":false,"repository_github":false,"repository_ssh":false}})"));
        QVERIFY(!project_pages::roles_editor::unsendable(*request));

        // A scope held as a boolean forms no request at all.
        edit.abilities["tasks_title"] = true;
        // Two kinds of refusal are kept apart: here save_request() gives nothing at all, while in
        // the cases below it gives a request that unsendable() then rejects with an error.
        QVERIFY(!project_pages::roles_editor::save_request(edit));

        // An icon outside the sixteen ("null" included) or an unknown scope cannot be sent.
        for (const char* icon : {"gear", "null"}) {
            // Needed because tasks_title still holds true from above; with it no request would
            // form and the icon would not be tested.
            edit.abilities["tasks_title"] = "own";
            edit.icon = icon;
            auto odd = project_pages::roles_editor::save_request(edit);
            QVERIFY(odd);
            const auto error = project_pages::roles_editor::unsendable(*odd);
            QVERIFY(error && error->is_decode());
        }
        // A known icon again, so that the unknown scope is the only reason left for a refusal.
        edit.icon = "bug";
        edit.abilities["tasks_title"] = "team";
        auto odd = project_pages::roles_editor::save_request(edit);
        QVERIFY(odd);
        QVERIFY(project_pages::roles_editor::unsendable(*odd));
    }

    void loads_open_the_wanted_role_else_the_first() {
        auto page = loaded_page();
        QVERIFY(page->load_state().ready());
        // The first load opens the first role, not the owner.
        QCOMPARE(page->editing()->role_id, 5);
        // The owner entry and the two listed roles.
        QCOMPARE(page->row_records().size(), std::size_t(3));
        QVERIFY(!page->row_records()[0].selected);
        QVERIFY(page->row_records()[1].selected);
        // The colour is kept in the case the service sent it, and is_color() matches it whatever
        // the case.
        QCOMPARE(page->edit_color(), QStringLiteral("#3984ff"));
        QVERIFY(page->is_color("#3984FF"));

        // The owner entry: no record, every ability at its most and not editable.
        page->select_role(QStringLiteral("owner"));
        QVERIFY(page->owner_view());
        QVERIFY(page->row_records()[0].selected);
        for (const auto& row : page->ability_records())
            if (row.kind == project_pages::role_abilities::Row::Kind::Scoped) QCOMPARE(row.scope, std::string("all"));

        // A reload with no record and no wish opens the first role again.
        int gets_before = gets();
        page->load();
        // Waiting for the request first shows that load() asks the service again even though the
        // owner's view was open.
        QTRY_COMPARE(gets(), gets_before + 1);
        QTRY_VERIFY(page->editing());
        QCOMPARE(page->editing()->role_id, 5);

        // An asked-for role that is gone: the first.
        page->load(12345);
        QTRY_COMPARE(gets(), gets_before + 2);
        QTRY_COMPARE(page->editing()->role_id, 5);
        page->load(9);
        QTRY_COMPARE(page->editing()->role_id, 9);

        // A record whose role the list lacks shows the owner's view, but no entry is selected:
        // the owner entry is selected only without a record.
        sdk::ProjectRole unlisted;
        unlisted.id = 777;
        unlisted.name = "Gone";
        // Passing a record instead of an id's text opens a role that the list does not hold.
        page->select_role(std::optional(unlisted));
        QVERIFY(page->owner_view());
        for (const auto& row : page->row_records()) QVERIFY2(!row.selected, row.id.c_str());

        // An empty list leaves only the owner; the open record stays, so still nothing is selected.
        page->select_role(QStringLiteral("9"));
        roles = json::array();
        page->load();
        // Role 9 was listed until now, so the owner's view appearing is the sign that the empty
        // list has arrived.
        QTRY_VERIFY(page->owner_view());
        QCOMPARE(page->row_records().size(), std::size_t(1));
        QVERIFY(page->editing());
        QVERIFY(!page->row_records()[0].selected);
        // Choosing the owner drops the record, and only then does its entry become the selected
        // one.
        page->select_role(QStringLiteral("owner"));
        QVERIFY(page->row_records()[0].selected);
    }

    void a_failed_load_keeps_what_is_shown() {
        list_status = 503;
        test_support::StderrCapture capture;
        auto failing = loaded_page();
        QVERIFY(failing->load_state().failed());
        QCOMPARE(failing->load_state().failure, kit::LoadState::Failure::Server);
        // A retry loads again: it is no longer failed while its answer is on the way.
        list_status = 200;
        failing->load();
        // Checked with no wait in between: load() itself sets the loading state, before an answer
        // can arrive.
        QVERIFY(failing->load_state().loading());
        QTRY_VERIFY(failing->load_state().ready());
        QVERIFY(!failing->row_records().empty());

        auto page = loaded_page();
        // From here the page already has a list, so a failure must not replace it: the page stays
        // ready and the unsaved colour stays as chosen.
        list_status = 404;
        page->set_color("#7C4DFF");
        const int before = gets();
        page->load();
        QTRY_COMPARE(gets(), before + 1);
        // The count above shows only that the request arrived. The wait gives the page time to
        // take in the 404 before its state is checked.
        QTest::qWait(50);
        QVERIFY(page->load_state().ready());
        QCOMPARE(page->edit_color(), QStringLiteral("#7C4DFF"));
    }

    void save_sends_the_record_and_reopens_it() {
        auto page = loaded_page();
        page->select_role(QStringLiteral("9"));
        page->set_name(QStringLiteral("  QA  "));
        page->set_ability_scope("tasks_title", "own");
        page->set_ability_on("tasks_create", true);
        // The list comes back in another order: the saved role stays open.
        roles = json::array({role(9, "QA"), role(5, "Designer")});
        // The scripted PATCH reply names role 1, "x", so an open role 9 named "QA" at the end can
        // only come from the page's own id and the reloaded list, not from that reply.
        page->save();
        // The flag is up as soon as save() returns, before any answer.
        QVERIFY(page->saving());
        QTRY_COMPARE(int(sent("PATCH").size()), 1);
        const auto patch = sent("PATCH")[0];
        QCOMPARE(patch.path, QByteArray("/api/v1/p/my%20proj/roles/9"));
        const auto body = json::parse(patch.body.toStdString());
        QVERIFY(body["name"] == json("QA"));
        QVERIFY(body["icon"] == json("star"));
        QVERIFY(body["abilities"]["tasks_title"] == json("own"));
        QVERIFY(body["abilities"]["tasks_create"] == json(true));
        // The whole set of known abilities is sent, although role 9 listed none and only two were
        // set here.
        QCOMPARE(body["abilities"].size(), std::size_t(23));
        QTRY_VERIFY(!page->saving());
        // Polled on its own, as the reloaded list may come after saving() has ended. The record
        // held "  QA  " until the list's "QA" replaced it.
        QTRY_COMPARE(page->edit_name(), QStringLiteral("QA"));
        QCOMPARE(page->editing()->role_id, 9);
        QVERIFY(toast_texts().contains(QStringLiteral("Role saved")));
    }

    void a_refused_save_keeps_the_edits() {
        auto page = loaded_page();
        // The text under "errors" is what the user sees, in place of the general "Bad".
        patch_reply = Reply::json(422, R"({"message":"Bad","errors":{"name":["The name is taken."]}})");
        page->set_name(QStringLiteral("Taken"));
        page->set_ability_scope("tasks_title", "all");
        // Changes something only the list shows, so that the reload can be recognised in the rows
        // while the typed name stays.
        roles[0]["members_count"] = 7;
        test_support::StderrCapture capture;
        const int before = gets();
        page->save();
        QTRY_VERIFY(!page->saving());
        // A refused save reloads the list too, unlike a refused copy.
        QTRY_COMPARE(gets(), before + 1);
        QTRY_COMPARE(page->row_records()[1].members, 7);
        // The list is the service's; the record still holds what was typed and chosen.
        QCOMPARE(page->edit_name(), QStringLiteral("Taken"));
        QVERIFY(page->editing()->abilities["tasks_title"] == sdk::Json("all"));
        QVERIFY(toast_texts().contains(QStringLiteral("The name is taken.")));
        QVERIFY((capture.text().find("save a role") != std::string::npos));
    }

    void an_unsendable_icon_is_reported_and_nothing_leaves() {
        auto page = loaded_page();
        // The record takes any icon name; the check comes only when the save forms its request.
        page->set_icon(QStringLiteral("gear"));
        test_support::StderrCapture capture;
        const int before = gets();
        page->save();
        // The list is loaded again even though no PATCH went out, just as after a refusal by the
        // service.
        QTRY_COMPARE(gets(), before + 1);
        QTRY_VERIFY(!page->saving());
        QCOMPARE(int(sent("PATCH").size()), 0);
        // There is no answer to quote here, so the user gets a general text and the decode error
        // goes to stderr.
        QVERIFY(toast_texts().contains(QStringLiteral("Could not save")));
        QVERIFY((capture.text().find("save a role: decode:") != std::string::npos));
    }

    void a_record_that_forms_no_request_sends_and_shows_nothing() {
        auto page = loaded_page();
        // tasks_title is a scoped ability, so a boolean in it makes save_request() return nothing.
        page->set_ability_on("tasks_title", true);
        page->save();
        // save() gives up at once here, so the flag is not raised even for a moment.
        QVERIFY(!page->saving());
        // Leaves time for a stray request to arrive; counting at once would prove nothing.
        QTest::qWait(50);
        QCOMPARE(int(sent("PATCH").size()), 0);
        QVERIFY(toast_texts().isEmpty());
    }

    void delete_shows_the_owner_until_the_reload() {
        auto page = loaded_page();
        // Set before the deletion, because the reload that follows it reads this list; the DELETE
        // itself does not change what the service lists.
        roles = json::array({role(9, "Tester")});
        page->delete_role(5);
        // The record is dropped inside delete_role(), before the service has answered.
        QVERIFY(page->owner_view());
        QVERIFY(!page->editing());
        QTRY_COMPARE(int(sent("DELETE").size()), 1);
        QCOMPARE(sent("DELETE")[0].path, QByteArray("/api/v1/p/my%20proj/roles/5"));
        // The record comes back with the reloaded list, whose first role is now 9.
        QTRY_VERIFY(page->editing());
        QCOMPARE(page->editing()->role_id, 9);
        // A deletion that works is silent, unlike a save or a copy.
        QVERIFY(toast_texts().isEmpty());
    }

    void duplicate_fails_without_change_and_opens_the_copy_on_success() {
        auto page = loaded_page();
        page->set_name(QStringLiteral("typed"));
        {
            test_support::StderrCapture capture;
            const int before = gets();
            page->duplicate();
            QTRY_COMPARE(int(sent("POST").size()), 1);
            QTRY_VERIFY(!toast_texts().isEmpty());
            // Without an "errors" object the toast joins the status line and the service's
            // message.
            QCOMPARE(toast_texts().last(), QStringLiteral("500 Internal Server Error: Copying failed."));
            // A failed copy does not reload, so the typed name is not put at risk.
            QCOMPARE(gets(), before);
            QCOMPARE(page->edit_name(), QStringLiteral("typed"));
            QVERIFY((capture.text().find("copy a role") != std::string::npos));
        }
        // The reply's id decides which role opens: 5 is still first in the list, yet 11 must be
        // the one shown.
        duplicate_reply = Reply::json(201, QByteArray::fromStdString(json{{"data", role(11, "Designer (copy)")}}.dump()));
        roles.push_back(role(11, "Designer (copy)"));
        page->duplicate();
        QTRY_COMPARE(page->editing()->role_id, 11);
        // The role to copy is named only in the path. The body is empty, so the unsaved name
        // "typed" is not sent.
        QCOMPARE(sent("POST")[1].path, QByteArray("/api/v1/p/my%20proj/roles/5/duplicate"));
        QVERIFY(sent("POST")[1].body.isEmpty());
        QVERIFY(toast_texts().contains(QStringLiteral("Role copied")));
    }

    void edits_need_an_open_record() {
        auto page = loaded_page();
        page->select_role(QStringLiteral("owner"));
        // With the owner's view open there is no record to write to, so each of these calls must
        // return without effect.
        page->set_color("#7C4DFF");
        page->set_ability_on("tasks_create", false);
        page->set_default(true);
        page->save();
        page->duplicate();
        QVERIFY(!page->editing());
        QTest::qWait(50);
        // The single request is the page's first load.
        QCOMPARE(server->request_count(), 1);
    }

    void create_form_trims_and_sends_once() {
        auto page = loaded_page();
        // The last argument is the page to reload after a creation; the next test passes none.
        RoleCreate form(api, "my proj", {"bug"}, page.get());
        // Nothing for a blank name.
        form.set_name(QStringLiteral(" \u2003 "));
        form.save();
        QVERIFY(!form.saving());
        // "shield" goes even though the service did not offer it; two presses, one request.
        form.set_name(QStringLiteral("  Design "));
        form.set_color(QStringLiteral("#7C4DFF"));
        QVERIFY(form.is_color("#7c4dff"));
        form.save();
        // This call comes while the first is still saving, and is ignored for that reason.
        form.save();
        QTRY_VERIFY(!form.saving());
        QCOMPARE(int(sent("POST").size()), 1);
        QCOMPARE(sent("POST")[0].path, QByteArray("/api/v1/p/my%20proj/roles"));
        // Compared as text, so the order of the members counts too, as does the name without its
        // outer spaces.
        QCOMPARE(sent("POST")[0].body, QByteArray(R"({"name":"Design","color":"#7C4DFF","icon":"shield"})"));
        // The page reloads with the new role wanted (gone from the list here: the first opens).
        QTRY_COMPARE(gets(), 2);
        QVERIFY(form.error().isEmpty());
    }

    void create_form_shows_why_it_failed() {
        // With no page there is nothing to reload, so any request counted below could only be the
        // form's own.
        RoleCreate form(api, "p", {}, nullptr);
        test_support::StderrCapture capture;
        form.set_name(QStringLiteral("Ops"));
        form.set_icon(QStringLiteral("gear"));
        form.save();
        QTRY_VERIFY(!form.saving());
        // A creation that cannot be sent is shown in the form's own error text.
        QVERIFY2(form.error().startsWith("decode: "), qPrintable(form.error()));
        QCOMPARE(server->request_count(), 0);

        // The first field with a message wins: "b" is empty, so "c" gives "Name taken.", and
        // neither "d" nor the general "Invalid" is shown.
        create_reply = Reply::json(422, R"({"message":"Invalid","errors":{"b":[],"c":["Name taken."],"d":["x"]}})");
        form.set_icon(QStringLiteral("bug"));
        form.save();
        QTRY_VERIFY(!form.saving());
        QCOMPARE(form.error(), QStringLiteral("Name taken."));
        QVERIFY((capture.text().find("create a role") != std::string::npos));
        create_reply = Reply::json(201, R"({"data":{"id":77,"name":"New","is_default":false,"abilities":{}}})");
    }
};

QTEST_MAIN(RolesPageTest)
#include "roles_page_test.moc"
