// The history page's model against the scripted server: the query of each filter, paging, the
// order of answers (an older answer arriving late is dropped), selection and keys.
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <map>

#include "i18n.h"
#include "i18n_signal.h"
#include "kit/layers.h"
#include "kit/popup_menu.h"
#include "project_pages/history.h"
#include "sdk/api_client.h"
#include "shell/page.h"
#include "shell/route.h"
#include "support/http_server.h"
#include "support/stderr_capture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using project_pages::HistoryPage;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// A history page of commits named by their batch ids, each of one change of task "t-<batch>".
QByteArray history_answer(const std::vector<std::string>& batches, std::optional<int> next_page = std::nullopt) {
    json commits = json::array();
    for (const auto& batch : batches) {
        // All other ids follow from the batch: "c1" gives event "e-c1" and task "t-c1". Every
        // commit has the same time but a task of its own, so the commits share a day and never a
        // session.
        commits.push_back({{"batch_id", batch},
                           {"created_at", "2025-03-05T12:00:00Z"},
                           {"events", json::array({{{"id", "e-" + batch},
                                                    {"batch_id", batch},
                                                    {"is_revertible", true},
                                                    {"verb", "task_updated"},
                                                    {"subject_type", "task"},
                                                    {"subject_id", "t-" + batch},
                                                    {"subject_label", "Task " + batch},
                                                    {"actor", {{"id", "u1"}, {"email", "ada@example.com"}, {"is_agent", false}}},
                                                    {"created_at", "2025-03-05T12:00:00Z"}}})}});
    }
    // One member is a person and one an agent, for the test of the people menu. The agent has no
    // display name.
    json answer{{"commits", commits},
                {"members", json::array({{{"id", "u1"}, {"email", "ada@example.com"}, {"display_name", "Ada"}, {"is_agent", false}},
                                         {{"id", "bot"}, {"email", "bot@example.com"}, {"is_agent", true}}})},
                {"columns", json::array()},
                {"task_types", json::array()}};
    // The last page says so with an explicit null; the key is present in either case.
    answer["next_page"] = next_page ? json(*next_page) : json(nullptr);
    return QByteArray::fromStdString(answer.dump());
}

// Only the abilities vary between tests; they decide whether the page may undo.
QByteArray project_answer(const json& abilities) {
    return QByteArray::fromStdString(json{{"project",
                                           {{"id", "p1"}, {"slug", "atlas"}, {"name", "Atlas"}, {"public_link", false},
                                            {"is_member", true}, {"is_owner", false}, {"can_manage", false},
                                            {"can_delete", false}, {"disable_tests", false}, {"abilities", abilities}}}}
                                         .dump());
}

// The query of a request, decoded: "types[]=moves&search=a b".
QString query_text(const RecordedRequest& request) {
    QStringList pairs;
    // A plus stands for a space in a query, and it is replaced before the percent decoding. The
    // other way round, an encoded plus would be lost too: "a+b%2Bc" must give "a b+c".
    for (const auto& [key, value] : request.query_items())
        pairs << QUrl::fromPercentEncoding(key) + "=" + QUrl::fromPercentEncoding(QByteArray(value).replace('+', ' '));
    return pairs.join('&');
}

// The items of these answers are single changes, so their ids are event ids, and cutting the two
// characters of "e-" gives back the batch: "e-c3" becomes "c3". An item made of a batch would lose
// the start of its own id.
std::vector<std::string> batch_ids(const HistoryPage& page) {
    std::vector<std::string> ids;
    for (const auto& id : project_pages::history_feed::item_ids(page.days())) ids.push_back(id.substr(2));
    return ids;
}

// Null when there are no toasts. The pointer leads into the live list, so tests call this again
// after each step instead of keeping the result.
const kit::Toast* last_toast() {
    const auto& toasts = kit::Toasts::instance().records();
    return toasts.empty() ? nullptr : &toasts.back();
}

void clear_toasts() {
    // A copy, because dismiss changes the list that would otherwise be walked.
    const auto toasts = kit::Toasts::instance().records();
    for (const auto& toast : toasts) kit::Toasts::instance().dismiss(toast.id);
}

// Builds an answer from what matters to a toast: how many events were undone, the reasons for
// those skipped, in order, and the batch of the undo if there is one. The event ids are fillers.
sdk::ActivityBatchesRevertResult revert_answer(int reverted, std::vector<std::string> reasons,
                                               std::optional<std::string> batch = std::nullopt) {
    sdk::ActivityBatchesRevertResult answer;
    for (int i = 0; i < reverted; ++i) answer.reverted.push_back("r" + std::to_string(i));
    for (auto& reason : reasons) answer.skipped.push_back({"s", std::move(reason)});
    answer.batch_id = std::move(batch);
    return answer;
}

}  // namespace

// Lets the data rows hand these structures to the tests through a QVariant.
Q_DECLARE_METATYPE(sdk::ActivityBatchesRevertResult)
Q_DECLARE_METATYPE(project_pages::history_feed::HistoryItem)

class HistoryPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Shared with the pages that make_page creates. It is bound to the origin of one server, so
    // init makes a new one for each test.
    std::shared_ptr<sdk::ApiClient> api;
    // The answers of the history requests, by query; otherwise a page of one commit named
    // "q:<query>", so the feed tells which request it came from.
    std::map<QString, Reply> answers;
    // The handler reads this when the request arrives, so a test that needs other abilities must
    // set it before it makes the page.
    QByteArray project = project_answer(json{{"history_revert", "own"}});
    std::vector<std::pair<std::string, std::string>> opened;

    // The queries in order of arrival at the server, the first load included as an empty string.
    // Requests of the project and of undoing are left out by their path.
    QStringList history_queries() const {
        QStringList queries;
        for (int i = 0; i < server->request_count(); ++i) {
            const auto request = server->request(i);
            if (request.path.endsWith("/history")) queries << query_text(request);
        }
        return queries;
    }

    // Opening a task is only recorded, as the pair of project slug and task id, so tests can check
    // the navigation without a shell.
    std::unique_ptr<HistoryPage> make_page() {
        return std::make_unique<HistoryPage>(api, "atlas", [this](const std::string& slug, const std::string& task) {
            opened.emplace_back(slug, task);
        });
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so neither answers nor recorded requests
    // pass from one to the next.
    void init() {
        // The toasts live in one instance for the whole process and would outlast the page that
        // raised them.
        clear_toasts();
        answers.clear();
        opened.clear();
        project = project_answer(json{{"history_revert", "own"}});
        server = std::make_unique<HttpServer>();
        server->set_handler([this](const RecordedRequest& request) {
            // The project is told apart by its path. Everything else is looked up by its query
            // alone, so tests that post undo requests install a handler of their own.
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project);
            const auto found = answers.find(query_text(request));
            if (found != answers.end()) return found->second;
            return Reply::json(200, history_answer({"q:" + query_text(request).toStdString()}));
        });
        // Made after the server, whose origin it needs.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
    }

    // Each row carries its change as a function, so one test body covers single filters and
    // sequences. The query expected is the one of the last request, not of every request on the
    // way.
    void filters_make_the_query_data() {
        QTest::addColumn<std::function<void(HistoryPage&)>>("change");
        QTest::addColumn<QString>("query");
        using F = std::function<void(HistoryPage&)>;
        // After trimming nothing is left, and then the parameter is absent altogether, not sent as
        // "search=".
        QTest::newRow("a search of spaces sends no search") << F([](HistoryPage& p) { p.set_search("   "); }) << "";
        QTest::newRow("the search is trimmed") << F([](HistoryPage& p) { p.set_search("  fix it \t"); }) << "search=fix it";
        QTest::newRow("a type toggled twice is no filter") << F([](HistoryPage& p) {
            p.toggle_type("moves");
            p.toggle_type("moves");
        }) << "";
        // The order of the parameters is fixed, types before actors and the search before the
        // period, so the whole query can be compared as a text.
        QTest::newRow("types and people, in key order") << F([](HistoryPage& p) {
            p.toggle_type("deleted");
            p.toggle_actor("u1");
        }) << "types[]=deleted&actors[]=u1";
        QTest::newRow("period, then all time") << F([](HistoryPage& p) {
            p.set_period("week");
            p.set_period("");
        }) << "";
        QTest::newRow("period with search") << F([](HistoryPage& p) {
            p.set_search("x");
            p.set_period("day");
        }) << "search=x&period=day";
        // Without this, a filter unknown to the page would reach the server as "types[]=nonsense".
        QTest::newRow("an unknown type is ignored") << F([](HistoryPage& p) { p.toggle_type("nonsense"); }) << "";
    }

    void filters_make_the_query() {
        QFETCH(std::function<void(HistoryPage&)>, change);
        QFETCH(QString, query);
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        // The first load has no filters, so its query is empty and the commit is named just "q:".
        // Waiting for it here keeps its answer apart from the one that the change brings.
        QCOMPARE(batch_ids(*page), std::vector<std::string>{"q:"});
        change(*page);
        // The feed is the answer of the newest request.
        QTRY_VERIFY(!page->loading());
        // The name of the commit repeats the query it answered, so this checks both what was asked
        // and that the feed came from it.
        QCOMPARE(batch_ids(*page), std::vector<std::string>{"q:" + query.toStdString()});
    }

    void every_filter_change_reloads() {
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        page->set_period("month");
        page->set_period("month");  // the period already chosen still reloads
        page->set_search("a");
        page->set_search("ab");     // one request per change of the text
        // The first load and four changes make five. Nothing holds back or merges the requests,
        // even when the period stays the same or the text grows by a letter.
        QTRY_COMPARE(history_queries().size(), 5);
        // The requests run side by side: they may arrive in any order.
        QStringList queries = history_queries().mid(1);
        // Sorting removes the dependence on arrival. The first load is cut off before that: it had
        // been answered by the time of the first change, so it is surely at the front.
        queries.sort();
        QCOMPARE(queries, (QStringList{"period=month", "period=month", "search=a&period=month", "search=ab&period=month"}));
    }

    void more_appends_and_a_filter_change_replaces() {
        answers.emplace("", Reply::json(200, history_answer({"c3", "c2"}, 3)));
        answers.emplace("page=3", Reply::json(200, history_answer({"c2", "c1"})));  // c2 again: shown once
        answers.emplace("types[]=moves", Reply::json(200, history_answer({"m1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QVERIFY(page->has_more());
        page->load_more();
        QTRY_COMPARE(batch_ids(*page), (std::vector<std::string>{"c3", "c2", "c1"}));
        // Without filters the page number is the whole query; it is the number that the first
        // answer named, not a count kept by the page.
        QCOMPARE(history_queries().last(), QString("page=3"));
        QVERIFY(!page->has_more());
        page->toggle_type("moves");
        // The new filter discards c3, c2 and c1 instead of adding m1 to them.
        QTRY_COMPARE(batch_ids(*page), (std::vector<std::string>{"m1"}));
        QCOMPARE(history_queries().last(), QString("types[]=moves"));
    }

    void an_older_answer_arriving_late_is_dropped() {
        // The delay turns the order around: the request sent first is answered last.
        answers.emplace("search=a", Reply::json(200, history_answer({"old"})).after(400ms));
        answers.emplace("search=ab", Reply::json(200, history_answer({"new"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        page->set_search("a");
        page->set_search("ab");
        QTRY_COMPARE(batch_ids(*page), (std::vector<std::string>{"new"}));
        QVERIFY(!page->loading());
        // The project, the first load and the two searches. Only then is the delayed answer known
        // to be under way, so the wait that follows covers it.
        QTRY_COMPARE(server->request_count(), 4);
        // Longer than the 400 ms of the delay, so an answer wrongly accepted would have replaced
        // the feed by now.
        QTest::qWait(600);  // the old answer has come and gone
        QCOMPARE(batch_ids(*page), (std::vector<std::string>{"new"}));
    }

    void a_page_of_old_filters_is_not_appended() {
        answers.emplace("", Reply::json(200, history_answer({"c2"}, 2)));
        // Page 2 is still on its way when the type is toggled below. Its answer belongs to the
        // unfiltered list and must not be added to the new one.
        answers.emplace("page=2", Reply::json(200, history_answer({"c1"})).after(400ms));
        answers.emplace("types[]=edits", Reply::json(200, history_answer({"e1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        page->load_more();
        page->toggle_type("edits");
        QTRY_COMPARE(batch_ids(*page), (std::vector<std::string>{"e1"}));
        // The outdated page is still being waited for, but it no longer counts as loading.
        QVERIFY(!page->loading());
        QTest::qWait(600);
        QCOMPARE(batch_ids(*page), (std::vector<std::string>{"e1"}));
    }

    void more_waits_for_the_first_page_of_new_filters() {
        answers.emplace("", Reply::json(200, history_answer({"c9"}, 3)));
        // The delay leaves time to look at the page between the new search and its first answer.
        answers.emplace("search=x", Reply::json(200, history_answer({"x9"}, 2)).after(300ms));
        answers.emplace("search=x&page=2", Reply::json(200, history_answer({"x8"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QVERIFY(page->has_more());
        page->set_search("x");
        // The old list's next page means nothing under the new search: not offered, not asked.
        QVERIFY(!page->has_more());
        page->load_more();
        QTRY_COMPARE(batch_ids(*page), (std::vector<std::string>{"x9"}));
        QVERIFY(page->has_more());
        page->load_more();
        QTRY_COMPARE(batch_ids(*page), (std::vector<std::string>{"x9", "x8"}));
        // There is no "page=3" with or without the search: the call made while the search was
        // loading sent nothing and was not kept for later.
        QCOMPARE(history_queries(), (QStringList{"", "search=x", "search=x&page=2"}));
    }

    void a_failed_first_page_offers_no_old_page() {
        // The failure is written to stderr; the capture has to exist before the request is sent.
        test_support::StderrCapture capture;
        answers.emplace("", Reply::json(200, history_answer({"c9"}, 3)));
        answers.emplace("search=x", Reply::json(500, "{}"));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        page->set_search("x");
        QTRY_VERIFY(!page->loading());
        QVERIFY(!page->has_more());
        page->load_more();
        // Time for a request that should not exist to reach the server; without it the comparison
        // could pass too early.
        QTest::qWait(100);
        QCOMPARE(history_queries(), (QStringList{"", "search=x"}));
        const auto& rows = page->row_records();
        // The row list has to agree with has_more, since the view offers the button by this row.
        QVERIFY(std::none_of(rows.begin(), rows.end(), [](const auto& row) { return row.kind == project_pages::HistoryRow::More; }));
    }

    void an_empty_page_offers_no_more_row() {
        // The answer names a next page but brings no commits. Even the row for loading more is
        // left out then, so the list is entirely empty.
        answers.emplace("", Reply::json(200, history_answer({}, 2)));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QCOMPARE(page->change_count(), 0);
        QVERIFY(page->row_records().empty());
    }

    void loading_clears_with_the_newest_answer() {
        answers.emplace("search=a", Reply::json(200, history_answer({"a"})));
        answers.emplace("search=ab", Reply::json(200, history_answer({"ab"})).after(400ms));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        page->set_search("a");
        page->set_search("ab");
        QTRY_COMPARE(server->request_count(), 4);
        // Enough for the undelayed answer to be handled, and well under the 400 ms of the newest
        // one.
        QTest::qWait(150);
        QVERIFY(page->loading());  // the older answer came first
        QTRY_VERIFY(!page->loading());
        QCOMPARE(batch_ids(*page), (std::vector<std::string>{"ab"}));
    }

    // Walks through three cases: a failure with nothing loaded, a recovery by a new search, and a
    // failure over a feed already shown. Only the first may turn the page into an error.
    void failures_keep_what_was_loaded() {
        test_support::StderrCapture capture;
        answers.emplace("", Reply::json(500, "{}"));
        answers.emplace("search=x", Reply::json(200, history_answer({"x1"})));
        answers.emplace("search=xy", Reply::json(500, "{}"));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().failed());
        QCOMPARE(page->load_state().failure, kit::LoadState::Failure::Server);
        page->set_search("x");
        // The new search loads: the page is no longer failed while its answer is on the way.
        QVERIFY(page->load_state().loading());
        QTRY_VERIFY(page->load_state().ready());
        page->set_search("xy");
        // While a feed is shown, a reload shows only in loading(); load_state() stays ready, so
        // the view does not swap the list for a spinner.
        QVERIFY(page->load_state().ready());  // the feed shown stays while it reloads
        QTRY_VERIFY(!page->loading());
        QVERIFY(page->load_state().ready());
        QCOMPARE(batch_ids(*page), (std::vector<std::string>{"x1"}));
        // After the third request the page shows no error of its own, so the log is where the
        // failure can be found.
        QVERIFY(capture.text().find("load the project's history") != std::string::npos);
    }

    void people_and_the_right_to_undo_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("can_revert");
        // The ability comes as a text or as a boolean: "own" and true grant the right. "none", a
        // missing key and an answer that cannot be read all leave it denied, which is also the
        // state before the project has arrived.
        QTest::newRow("own") << project_answer(json{{"history_revert", "own"}}) << true;
        QTest::newRow("true") << project_answer(json{{"history_revert", true}}) << true;
        QTest::newRow("none") << project_answer(json{{"history_revert", "none"}}) << false;
        QTest::newRow("absent") << project_answer(json::object()) << false;
        QTest::newRow("the project fails") << QByteArray("not json") << false;
    }

    void people_and_the_right_to_undo() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, can_revert);
        test_support::StderrCapture capture;
        project = answer;
        answers.emplace("", Reply::json(200, history_answer({"c1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QTRY_COMPARE(server->request_count(), 2);
        // The server has counted both requests, but that does not mean the page has handled the
        // answers; without the wait, a wrongly granted right could go unnoticed.
        QTest::qWait(50);
        QCOMPARE(page->can_revert(), can_revert);
        // Agents are not offered as people.
        kit::PopupMenu people;
        page->people_menu()->fill(people);
        // The answer lists two members, and the agent is dropped.
        QCOMPARE(people.rowCount(), 1);
        QCOMPARE(people.data(people.index(0), kit::PopupMenu::LabelRole).toString(), QString("Ada"));
        QVERIFY(!people.data(people.index(0), kit::PopupMenu::CheckedRole).toBool());
        // A choice filters by the person, and the menu opened again shows the tick.
        people.activate(0);
        QCOMPARE(page->actor_count(), 1);
        kit::PopupMenu again;
        // The menu is filled anew each time it opens, so the tick has to come from the page's
        // filter and not from the menu that was used for choosing.
        page->people_menu()->fill(again);
        QVERIFY(again.data(again.index(0), kit::PopupMenu::CheckedRole).toBool());
    }

    void selection_follows_the_feed() {
        // The searches return subsets of the first feed, so each one shows what happens to a
        // selection that is still there or has gone.
        answers.emplace("", Reply::json(200, history_answer({"c3", "c2", "c1"})));
        answers.emplace("search=c", Reply::json(200, history_answer({"c3", "c2"})));
        answers.emplace("search=c1", Reply::json(200, history_answer({"c1"})));
        answers.emplace("search=none", Reply::json(200, history_answer({})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QCOMPARE(page->selection(), std::optional<std::string>("e-c3"));  // the first item
        page->move_selection(-1);
        QCOMPARE(page->selection(), std::optional<std::string>("e-c3"));  // no wrap at the top
        page->move_selection(+1);
        page->move_selection(+1);
        page->move_selection(+1);
        // Three steps down from c3 with only two items below it: the third step stays at the end.
        QCOMPARE(page->selection(), std::optional<std::string>("e-c1"));  // none at the bottom
        page->move_selection(-1);
        page->set_search("c");
        QTRY_COMPARE(batch_ids(*page).size(), 2u);
        // Moved back up by one, the selection was c2, which the new answer still contains at
        // another distance from the end. It is kept by id and not by position.
        QCOMPARE(page->selection(), std::optional<std::string>("e-c2"));  // still loaded: kept
        page->set_search("c1");
        QTRY_COMPARE(batch_ids(*page).size(), 1u);
        QCOMPARE(page->selection(), std::optional<std::string>("e-c1"));  // gone: the first item
        page->set_search("none");
        QTRY_COMPARE(batch_ids(*page).size(), 0u);
        QCOMPARE(page->selection(), std::nullopt);
        page->move_selection(+1);
        // In an empty feed moving neither fails nor invents a selection.
        QCOMPARE(page->selection(), std::nullopt);
    }

    void a_new_selection_changes_two_rows() {
        answers.emplace("", Reply::json(200, history_answer({"c2", "c1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        auto* rows = page->rows();
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        page->select("e-c1");
        // One signal for the row that loses the selection and one for the row that gains it. A
        // reset would make the view rebuild all its rows.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(reset.count(), 0);
    }

    void keys_of_the_page() {
        answers.emplace("", Reply::json(200, history_answer({"c2", "c1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QSignalSpy search(page.get(), &HistoryPage::focus_search);
        // The result tells whether the page used the key; false leaves it to others.
        QVERIFY(page->key_pressed(Qt::Key_Down, Qt::NoModifier, 0, {}));
        QCOMPARE(page->selection(), std::optional<std::string>("e-c1"));
        QVERIFY(page->key_pressed(Qt::Key_Up, Qt::NoModifier, 0, {}));
        QCOMPARE(page->selection(), std::optional<std::string>("e-c2"));
        QVERIFY(page->key_pressed(Qt::Key_Return, Qt::NoModifier, 0, {}));
        QCOMPARE(opened, (std::vector<std::pair<std::string, std::string>>{{"atlas", "t-c2"}}));
        // The first item was selected by itself, and the slash is reported as a signal, since the
        // search field belongs to the view.
        QVERIFY(page->key_pressed(Qt::Key_Slash, Qt::NoModifier, 0, "/"));
        QCOMPARE(search.count(), 1);
        QVERIFY(!page->key_pressed(Qt::Key_Escape, Qt::NoModifier, 0, {}));  // no rollback shown
        // Z acts only together with Ctrl.
        QVERIFY(!page->key_pressed(Qt::Key_Z, Qt::NoModifier, 0, "z"));
    }
    void keys_ignore_modifiers_they_do_not_name_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("effect");
        // The enum values are turned into plain numbers here, because the columns hold int and the
        // rows combine several modifiers.
        const int alt = Qt::AltModifier, shift = Qt::ShiftModifier, meta = Qt::MetaModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("alt down") << int(Qt::Key_Down) << alt << "" << true << "select e-c1";
        QTest::newRow("shift down") << int(Qt::Key_Down) << shift << "" << true << "select e-c1";
        QTest::newRow("meta alt down") << int(Qt::Key_Down) << (meta | alt) << "" << true << "select e-c1";
        QTest::newRow("alt enter") << int(Qt::Key_Return) << alt << "" << true << "open t-c2";
        // Only Ctrl and Shift take part in choosing the action of Z: Ctrl alone undoes, Ctrl with
        // Shift opens the rollback. Alt and Meta may be held as well without changing that, but do
        // not replace Ctrl, as the rows with Alt or Shift alone show.
        QTest::newRow("ctrl alt z") << int(Qt::Key_Z) << (ctrl | alt) << "z" << true << "undo";
        QTest::newRow("ctrl meta shift z") << int(Qt::Key_Z) << (ctrl | meta | shift) << "Z" << true << "rollback";
        QTest::newRow("alt z") << int(Qt::Key_Z) << alt << "z" << false << "none";
        QTest::newRow("shift z") << int(Qt::Key_Z) << shift << "Z" << false << "none";
        QTest::newRow("alt escape without a rollback") << int(Qt::Key_Escape) << alt << "" << false << "none";
    }

    void keys_ignore_modifiers_they_do_not_name() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, handled);
        QFETCH(QString, effect);
        test_support::StderrCapture capture;
        answers.emplace("", Reply::json(200, history_answer({"c2", "c1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        // The right to undo comes with the project's answer, which may arrive after the history.
        // Without this wait Ctrl+Z could be pressed too early and do nothing.
        QTRY_VERIFY(page->can_revert());
        QCOMPARE(page->key_pressed(key, modifiers, 0, text), handled);
        // Compares the full path, so an undo sent for another event than the selected e-c2 would
        // not count.
        auto posted = [&](const QByteArray& path) {
            for (int i = 0; i < server->request_count(); ++i)
                if (server->request(i).method == "POST" && server->request(i).path == path) return true;
            return false;
        };
        if (effect == "undo") QTRY_VERIFY(posted("/api/v1/p/atlas/activity/e-c2/revert"));
        if (effect == "rollback") QVERIFY(page->rollback_shown());
        // The feed starts with c2 selected, and only an arrow moves that; every other key must
        // leave the selection as it was.
        QCOMPARE(page->selection(), std::optional<std::string>(effect == "select e-c1" ? "e-c1" : "e-c2"));
        QCOMPARE(opened.size(), std::size_t(effect == "open t-c2" ? 1 : 0));
        if (effect != "rollback") QVERIFY(!page->rollback_shown());
        // The rollback is left out as well as the undo, because opening it already posts a request
        // for its preview.
        if (effect != "undo" && effect != "rollback") {
            QTest::qWait(50);
            for (int i = 0; i < server->request_count(); ++i) QVERIFY(server->request(i).method != "POST");
        }
    }

    void day_headings_follow_midnight_and_the_language() {
        answers.emplace("", Reply::json(200, history_answer({"c1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        const QDate day = page->days().front().date;
        // 300 ms before midnight by the page's clock, so the timer that the page sets for the
        // change of day runs out soon.
        QDateTime now(day, QTime(23, 59, 59, 700));
        // The clock refers to the local variable, so assigning to it later moves the page's time
        // without telling the page.
        page->set_clock([&now] { return now; });
        auto heading = [&] { return page->row_records().front().text; };
        QCOMPARE(heading(), project_pages::day_label(day, day));
        QVERIFY(heading().rfind("Today, ", 0) == 0);
        // Only the midnight timer can see the clock move past midnight.
        now = QDateTime(day.addDays(1), QTime(0, 0, 0, 100));
        QTRY_COMPARE_WITH_TIMEOUT(heading(), project_pages::day_label(day, day.addDays(1)), 10000);
        QVERIFY(heading().rfind("Yesterday, ", 0) == 0);
        // The locale is set first and the signal sent after it, since the page builds its headings
        // anew on the signal with the locale then in force.
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        // Worked out while Russian is in force, to be compared after the language has gone to
        // English and back.
        const std::string russian = project_pages::day_label(day, day.addDays(1));
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(heading(), project_pages::day_label(day, day.addDays(1)));
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(heading(), russian);
        QVERIFY(heading().rfind("Вчера, ", 0) == 0);
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
    }

    void the_factory_opens_history_and_leaves_placeholders() {
        shell::PageContext context;
        context.navigate_to_task = [this](const std::string& slug, const std::string& task) { opened.emplace_back(slug, task); };
        answers.emplace("", Reply::json(200, history_answer({"c1"})));
        // The factory returns a page that the caller owns; the unique_ptr takes it over at once.
        std::unique_ptr<shell::Page> page(
            project_pages::open(shell::ShellRoute::project_page("atlas", shell::ProjectPageKind::History), context, api));
        auto* history = qobject_cast<HistoryPage*>(page.get());
        QVERIFY(history);
        QCOMPARE(history->slug(), std::string("atlas"));
        QTRY_VERIFY(history->load_state().ready());
        // The selection is the feed's first item without any key pressed, so this opens the task
        // of c1, through the function given in the context.
        history->open_selected_task();  // the context's navigation is the page's
        QCOMPARE(opened, (std::vector<std::pair<std::string, std::string>>{{"atlas", "t-c1"}}));
    }

    void undo_toasts_data() {
        QTest::addColumn<sdk::ActivityBatchesRevertResult>("answer");
        QTest::addColumn<QString>("success_text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("follow");
        const int success = int(view_notice::Kind::Success);
        const int warning = int(view_notice::Kind::Warning);
        using T = project_pages::UndoToast;
        // As soon as anything is skipped, the counts replace the success text. Three events were
        // undone, so it is still a success, and the batch id makes it possible to bring them back.
        QTest::newRow("partly, with a batch") << revert_answer(3, {"changed", "missing"}, "b9") << "Change 1 undone" << success
                                              << "Undone: 3, skipped: 2" << int(T::Back);
        // Text and offer are decided separately: the first reason gives the text, while "changed"
        // at any place among the reasons offers to undo anyway. Here it comes second.
        QTest::newRow("nothing undone: the first reason") << revert_answer(0, {"missing", "changed"}) << "" << warning
                                                          << "Not undone: the task or column is gone" << int(T::Anyway);
        // Force would not help with an event already undone, so nothing more is offered.
        QTest::newRow("nothing undone, nothing changed") << revert_answer(0, {"already_reverted"}) << "" << warning
                                                         << "Not undone: already undone" << int(T::None);
        QTest::newRow("a reason without a text shows its key") << revert_answer(0, {"solar_flare"}) << "" << warning
                                                                << "Not undone: history.reasons.solar_flare" << int(T::None);
        // A success text is used only when everything was undone. The next row has neither a text
        // nor a batch: the count takes the text's place, and without a batch nothing can be
        // brought back.
        QTest::newRow("success text") << revert_answer(1, {}, "b9") << "Task restored" << success << "Task restored" << int(T::Back);
        QTest::newRow("batch: the count") << revert_answer(2, {}) << "" << success << "2 changes undone" << int(T::None);
        QTest::newRow("nothing at all: the count of zero") << revert_answer(0, {}) << "" << success << "0 changes undone" << int(T::None);
    }

    void undo_toasts() {
        QFETCH(sdk::ActivityBatchesRevertResult, answer);
        QFETCH(QString, success_text);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, follow);
        const auto toast = project_pages::undo_toast(answer, success_text.toStdString());
        QCOMPARE(int(toast.kind), kind);
        QCOMPARE(QString::fromStdString(toast.text), text);
        QCOMPARE(int(toast.follow), follow);
    }

    void undo_and_its_follow_ups() {
        answers.emplace("", Reply::json(200, history_answer({"c2", "c1"})));
        // Served in this order, one for each post; a fourth post would make at() throw. The first
        // skips everything, once for "changed"; the second undoes the change as batch u1; the
        // third undoes that batch.
        std::vector<QByteArray> revert_answers{
            R"({"reverted":[],"skipped":[{"event_id":"e-c2","reason":"missing"},{"event_id":"e-c2","reason":"changed"}],"tasks":[],"deleted_task_ids":[]})",
            R"({"batch_id":"u1","reverted":["e-c2"],"skipped":[],"tasks":[],"deleted_task_ids":[]})",
            R"({"batch_id":"u2","reverted":["x"],"skipped":[],"tasks":[],"deleted_task_ids":[]})"};
        std::size_t next = 0;
        server->set_handler([&](const RecordedRequest& request) {
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project);
            if (request.method == "POST") return Reply::json(200, revert_answers.at(next++));
            return Reply::json(200, history_answer({"c2", "c1"}));
        });
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QTRY_VERIFY(page->can_revert());
        // Path and body together, so the order, the target and the force flag of each request can
        // be checked in a single comparison.
        auto posts = [&] {
            QStringList out;
            for (int i = 0; i < server->request_count(); ++i) {
                const auto request = server->request(i);
                if (request.method == "POST") out << QString::fromUtf8(request.path + " " + request.body);
            }
            return out;
        };
        auto history_count = [&] { return history_queries().size(); };
        QVERIFY(page->key_pressed(Qt::Key_Z, Qt::ControlModifier, 0, "z"));
        QTRY_VERIFY(last_toast());
        QCOMPARE(last_toast()->text, QStringLiteral("Not undone: the task or column is gone"));
        QCOMPARE(last_toast()->action_id, QStringLiteral("history-revert-anyway"));
        QTRY_COMPARE(history_count(), 2);  // every outcome reloads
        // Runs the toast's action as a press on its button would. The toast is looked up anew each
        // time, since every outcome raises another.
        kit::Toasts::instance().run_action(last_toast()->id);
        QTRY_COMPARE(posts().size(), 2);
        QTRY_COMPARE(last_toast()->action_id, QStringLiteral("history-bring-back"));
        // The text names the short form of the id: "e-c2" loses its hyphen and becomes "ec2".
        QCOMPARE(last_toast()->text, QStringLiteral("Change e-c2 undone").replace("e-c2", QString::fromStdString(project_pages::history_feed::short_hash("e-c2"))));
        kit::Toasts::instance().run_action(last_toast()->id);
        QTRY_COMPARE(posts().size(), 3);
        QTRY_COMPARE(last_toast()->text, QStringLiteral("Undo reverted"));
        // The follow-ups differ in their target: undoing anyway repeats the same event with force,
        // while bringing back undoes the batch u1, the id of which came with the answer before.
        QCOMPARE(posts(), (QStringList{R"(/api/v1/p/atlas/activity/e-c2/revert {"force":false,"dry_run":false})",
                                       R"(/api/v1/p/atlas/activity/e-c2/revert {"force":true,"dry_run":false})",
                                       R"(/api/v1/p/atlas/activity/batches/u1/revert {"force":false,"dry_run":false})"}));
        // The first load and one reload for each of the three outcomes.
        QTRY_COMPARE(history_count(), 4);
        // "Undo reverted" hides itself; a toast offering "Undo anyway" would have waited.
        QTRY_VERIFY_WITH_TIMEOUT(kit::Toasts::instance().records().empty(), kit::Toasts::hide_delay_ms + 3000);
    }

    void failed_undo_and_rollback_toast_the_display_text_data() {
        QTest::addColumn<bool>("rollback");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The answer has a message and errors by field. The toast shows the status and the message
        // and leaves the fields out.
        const QByteArray with_fields = R"({"message":"Cannot undo","errors":{"events":["is locked"]}})";
        QTest::newRow("undo, api error with fields") << false << 422 << with_fields << "422 Unprocessable Entity: Cannot undo";
        QTest::newRow("undo, no message") << false << 500 << QByteArray("{}")
                                          << "500 Internal Server Error: The server answered with status 500 Internal Server Error.";
        QTest::newRow("rollback, api error with fields") << true << 409 << with_fields << "409 Conflict: Cannot undo";
    }

    void failed_undo_and_rollback_toast_the_display_text() {
        QFETCH(bool, rollback);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        test_support::StderrCapture capture;
        server->set_handler([&](const RecordedRequest& request) {
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project);
            if (request.method == "POST") {
                // The preview of a rollback answers; its application fails.
                if (request.body.contains("\"dry_run\":true"))
                    return Reply::json(200, R"({"reverted":["e-c1"],"skipped":[],"tasks":[],"deleted_task_ids":[]})");
                return Reply::json(status, body);
            }
            return Reply::json(200, history_answer({"c1"}));
        });
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QTRY_VERIFY(page->can_revert());
        // Both ways end in a post that fails. A rollback first needs its preview to be answered,
        // and the marked change shows that it was; only then is there something to apply.
        if (rollback) {
            page->preview_selection();
            QTRY_COMPARE(page->marked_count(), 1);
            page->apply_rollback();
        } else {
            page->undo_selection();
        }
        QTRY_VERIFY(last_toast());
        QCOMPARE(last_toast()->kind, int(kit::Toasts::Kind::Error));
        QCOMPARE(last_toast()->text, text);
    }

    void undo_anyway_stays_open() {
        answers.emplace("", Reply::json(200, history_answer({"c1"})));
        server->set_handler([&](const RecordedRequest& request) {
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project);
            if (request.method == "POST")
                return Reply::json(200, R"({"reverted":[],"skipped":[{"event_id":"e-c1","reason":"changed"}],"tasks":[],"deleted_task_ids":[]})");
            return Reply::json(200, history_answer({"c1"}));
        });
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QTRY_VERIFY(page->can_revert());
        page->undo_selection();
        QTRY_VERIFY(last_toast());
        QCOMPARE(last_toast()->action_id, QStringLiteral("history-revert-anyway"));
        // Longer than the time after which a toast hides by itself. This one asks for a decision,
        // so it has to remain.
        QTest::qWait(kit::Toasts::hide_delay_ms + 500);
        QVERIFY(last_toast());
    }

    void nothing_is_sent_without_the_right_or_anything_to_undo() {
        project = project_answer(json{{"history_revert", false}});
        answers.emplace("", Reply::json(200, history_answer({"c1"})));
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QTRY_COMPARE(server->request_count(), 2);
        // The key counts as handled even though the right is missing, so it does not go on to
        // something else that knows Ctrl+Z.
        QVERIFY(page->key_pressed(Qt::Key_Z, Qt::ControlModifier, 0, "z"));
        QVERIFY(page->key_pressed(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0, "Z"));
        QVERIFY(!page->rollback_shown());
        // A copy of the selected item; changing it does not touch the page's feed.
        auto item = *page->selected_item();
        item.events.front().is_revertible = false;
        page->undo_selected(item);
        QTest::qWait(200);
        // Only the project and the first load, so neither the keys nor the direct call reached the
        // server.
        QCOMPARE(server->request_count(), 2);
        QCOMPARE(last_toast(), nullptr);
    }

    void rollback_preview_and_apply() {
        answers.emplace("", Reply::json(200, history_answer({"c2", "c1"})));
        QByteArray preview = R"({"reverted":["e-c2"],"skipped":[],"tasks":[],"deleted_task_ids":[]})";
        server->set_handler([&](const RecordedRequest& request) {
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project);
            if (request.path.endsWith("/rollback")) {
                // The delay keeps the preview open long enough to be cancelled or replaced before
                // its answer.
                if (request.body.contains("\"dry_run\":true")) return Reply::json(200, preview).after(200ms);
                return Reply::json(200, R"({"batch_id":"rb","reverted":["e-c2"],"skipped":[],"tasks":[],"deleted_task_ids":[]})");
            }
            return Reply::json(200, history_answer({"c2", "c1"}));
        });
        auto page = make_page();
        QTRY_VERIFY(page->load_state().ready());
        QTRY_VERIFY(page->can_revert());
        // A preview cancelled before its answer: the answer changes nothing.
        QVERIFY(page->key_pressed(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0, "Z"));
        QVERIFY(page->rollback_shown());
        // The banner is shown at once, before any number is known; until the answer comes the page
        // says that it is counting.
        QVERIFY(page->rollback_counting());
        QVERIFY(page->key_pressed(Qt::Key_Escape, Qt::NoModifier, 0, {}));
        QVERIFY(!page->rollback_shown());
        // Twice the delay of the preview, so the cancelled answer has arrived and would have
        // reopened the banner.
        QTest::qWait(400);
        QVERIFY(!page->rollback_shown());
        // A preview of another point replaces the first; only the newest answer counts.
        const auto first = page->selected_item()->events.front();
        page->preview_rollback(first);
        // Differs from the first only in its id, so it concerns the same task, and the list of
        // changes stays comparable.
        auto second = first;
        second.id = "e-other";
        page->preview_rollback(second);
        QTRY_VERIFY(!page->rollback_counting());
        QCOMPARE(page->rollback()->point.id, std::string("e-other"));
        QCOMPARE(page->marked_count(), 1);
        // Only the point's task stays listed; its change is marked.
        std::string rows;
        // The star marks a change that the rollback would undo. The check below wants e-c2 with a
        // star and e-c1 absent, since c1 concerns another task.
        for (const auto& row : page->row_records()) rows += row.id + (row.marked ? "*" : "") + " ";
        QVERIFY2(rows.find("e-c2*") != std::string::npos && rows.find("e-c1") == std::string::npos, rows.c_str());
        page->apply_rollback();
        QVERIFY(page->rollback_applying());
        QTRY_VERIFY(!page->rollback_shown());
        QCOMPARE(last_toast()->text, QStringLiteral("Task rolled back · 1 change"));
        QCOMPARE(last_toast()->action_id, QStringLiteral("history-bring-back"));
        int rollbacks = 0;
        for (int i = 0; i < server->request_count(); ++i)
            if (server->request(i).path == "/api/v1/p/atlas/activity/e-other/rollback") ++rollbacks;
        // Both requests go to the same path and differ only in "dry_run". The path has the id of
        // the second point, so the replaced preview was not the one applied.
        QCOMPARE(rollbacks, 2);  // the preview and the rollback
    }

    void a_failed_preview_closes_the_banner_quietly() {
        test_support::StderrCapture capture;
        answers.emplace("", Reply::json(200, history_answer({"c1"})));
        server->set_handler([&](const RecordedRequest& request) {
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project);
            if (request.path.endsWith("/rollback")) return Reply::json(500, "{}");
            return Reply::json(200, history_answer({"c1"}));
        });
        auto page = make_page();
        // The preview needs the right to undo and a selected change, and these come from two
        // answers in no fixed order.
        QTRY_VERIFY(page->can_revert());
        QTRY_VERIFY(page->load_state().ready());
        page->preview_selection();
        QVERIFY(page->rollback_shown());
        QTRY_VERIFY(!page->rollback_shown());
        // Nothing was changed by asking for a preview, so its failure is only logged; contrast the
        // toast after a failed rollback.
        QCOMPARE(last_toast(), nullptr);
        QVERIFY(capture.text().find("preview a rollback") != std::string::npos);
    }
    void inspector_actions_data() {
        using project_pages::history_feed::HistoryItem;
        using project_pages::history_feed::HistoryItemKind;
        QTest::addColumn<HistoryItem>("item");
        QTest::addColumn<bool>("can_revert");
        QTest::addColumn<QString>("expected");  // undo, label, commit count, rollback, open, undone
        // The base of all rows: an edit of a task that can be undone and has not been. Each row
        // changes just what it is about.
        auto event = [](std::string id, std::string verb = "task_updated") {
            sdk::ActivityEvent e;
            e.id = std::move(id);
            e.verb = std::move(verb);
            e.subject_type = "task";
            e.subject_id = "t1";
            e.is_revertible = true;
            return e;
        };
        // Leaves is_revertible set, so the mark of having been undone must by itself rule out
        // another undo.
        auto undone = [&](std::string id) {
            auto e = event(std::move(id));
            e.reverted_by = sdk::ActivityEventRevertedBy{"u", "ub", std::nullopt, std::nullopt};
            return e;
        };
        // Without a list of its own the commit consists of this one event, which makes the commit
        // count 1.
        auto change = [](sdk::ActivityEvent e, std::vector<sdk::ActivityEvent> commit = {}) {
            if (commit.empty()) commit = {e};
            return HistoryItem{e.id, "b", {e}, commit, {}, HistoryItemKind::Change};
        };
        // The label and the count are filled in without the right too; whoever shows them has to
        // look at the leading flag.
        QTest::newRow("without the right only open") << change(event("e1")) << false << "0 history.undo 1 0 1 0";
        QTest::newRow("a change of a task") << change(event("e1")) << true << "1 history.undo 1 1 1 0";
        // Its one event is undone, so nothing is left to count and the last flag is set. Rolling
        // back to this point stays possible.
        QTest::newRow("all undone: struck, no undo") << change(undone("e1")) << true << "0 history.undo 0 1 1 1";
        // Of the commit's three events e3 is already undone, so an undo of the whole commit would
        // cover 2.
        QTest::newRow("two undoable in the commit") << change(event("e1"), {event("e1"), event("e2"), undone("e3")}) << true
                                                    << "1 history.undo 2 1 1 0";
        auto revert = event("e1");
        revert.reverts_event_id = "e0";
        QTest::newRow("an undo offers no rollback") << change(revert) << true << "1 history.undo 1 0 1 0";
        // The deleted task cannot be opened or rolled back; undoing the deletion brings it back,
        // hence the other label.
        auto deletion = event("e1", "task_deleted");
        deletion.subject_deleted = true;
        QTest::newRow("a deleted task is restored, not opened") << change(deletion) << true << "1 history.restore_task 1 0 0 0";
        // The move m2 can still be undone, which is enough to offer the undo and keeps the item
        // from counting as undone. A batch has no single task to open or roll back, and it gives 0
        // as its commit count, since its own undo already covers the commit.
        const std::vector<sdk::ActivityEvent> moves{undone("m1"), event("m2", "task_moved")};
        QTest::newRow("a batch move, one still undoable")
            << HistoryItem{"b", "b", moves, moves, {}, HistoryItemKind::BatchMove} << true << "1 history.undo_move 0 0 0 0";
    }

    void inspector_actions() {
        using project_pages::history_feed::HistoryItem;
        QFETCH(HistoryItem, item);
        QFETCH(bool, can_revert);
        QFETCH(QString, expected);
        const auto a = project_pages::inspector_actions(item, can_revert);
        const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                .arg(int(a.can_undo))
                                .arg(QString::fromStdString(a.undo_label))
                                .arg(a.commit_count)
                                .arg(int(a.can_roll_back))
                                .arg(int(a.can_open))
                                .arg(int(a.undone));
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(HistoryPageTest)
#include "history_page_test.moc"
