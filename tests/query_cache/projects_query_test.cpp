// The "projects" query end to end: the cache's background thread, the bridge to the network
// runtime, projects::list against the scripted local server, and the entity the shell reads.
#include <QSignalSpy>
#include <QTest>

#include "projects_query.h"
#include "support/http_server.h"

using test_support::HttpServer;
using test_support::Reply;
using namespace std::chrono_literals;

namespace {

// Builds an answer body with one project per slug; acme gets the id id-acme. Slugs go in
// unescaped, so they must not hold quotes or backslashes. An empty vector gives an empty list.
QByteArray project_list(const std::vector<std::string>& slugs) {
    std::string out = R"({"projects":[)";
    for (const auto& slug : slugs) {
        // The text ends in the opening bracket only before the first object, so the comma goes
        // between objects and not in front of them.
        if (out.back() != '[') out += ",";
        out += R"({"id":"id-)" + slug + R"(","slug":")" + slug + R"(","name":"N","public_link":false,)"
               R"("is_member":true,"is_owner":true,"can_manage":true,"can_delete":true,"disable_tests":false})";
    }
    return QByteArray::fromStdString(out + "]}");
}

std::string slugs(const projects_query::State& state) {
    if (!state.data) return "<none>";
    std::string out;
    for (const auto& p : *state.data) out += (out.empty() ? "" : ",") + p.slug;
    return out;
}

// The error is a pointer that is null while there is none; that case gives an empty text.
std::string error_text(const projects_query::State& state) { return state.error ? state.error->to_string() : ""; }

}  // namespace

// Each slot builds its own server and client, so no cached list or queued reply passes from one
// test to the next.
class ProjectsQueryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loads_the_list_into_the_entity() {
        HttpServer server;
        // The 100 ms delay keeps the fetch under way while the loading state is checked below.
        server.enqueue(Reply::json(200, project_list({"acme", "zen"})).after(100ms));
        auto api = sdk::ApiClient::create(server.origin_std() + "/api/v1");
        // Set before declare(), which starts the fetch: the request checked at the end must
        // already carry this token.
        api->set_token("secret");
        auto query = projects_query::declare(query_cache::QueryClient::new_for_ui(), api);

        const auto& first = query.state();
        QVERIFY(first.is_loading && first.is_fetching && !first.data && !first.error);
        // Attached before QTRY_COMPARE begins to turn the event loop. The later count of one means
        // that the list and the cleared flags arrive in a single change, with no half-updated
        // state in between.
        QSignalSpy spy(query.entity(), &query_cache::QueryEntityBase::changed);
        QTRY_COMPARE(slugs(query.state()), std::string("acme,zen"));
        QVERIFY(!query.state().is_loading && !query.state().is_fetching && !query.state().error);
        QCOMPARE(spy.count(), 1);

        QCOMPARE(server.request_count(), 1);
        QCOMPARE(server.request(0).target, QByteArray("/api/v1/projects"));
        QCOMPARE(server.request(0).header("authorization").value_or(""), QByteArray("Bearer secret"));
    }

    // The four replies are used in order, one for the first fetch and one for each refetch() call,
    // so their order is the script of the test.
    void failures_reach_the_state_and_keep_the_list() {
        HttpServer server;
        server.enqueue(Reply::json(403, R"({"message":"Signed out"})"));
        server.enqueue(Reply::json(200, project_list({"acme"})));
        server.enqueue(Reply::json(200, R"({"projects":[{"id":"broken"}]})"));
        server.enqueue(Reply::json(200, project_list({"zen"})));
        auto query = projects_query::declare(query_cache::QueryClient::new_for_ui(),
                                             sdk::ApiClient::create(server.origin_std() + "/api/v1"));

        QTRY_VERIFY(query.state().error != nullptr);
        QCOMPARE(error_text(query.state()), std::string("403 Forbidden: Signed out"));
        // Loading ends with the failure although there is still no data, so is_loading does not
        // simply mean that the list is missing.
        QVERIFY(!query.state().data && !query.state().is_loading && !query.state().is_fetching);

        query.refetch();
        QTRY_COMPARE(slugs(query.state()), std::string("acme"));
        QVERIFY(!query.state().error);

        query.refetch();
        // The success before this cleared the error, so a non-null one can only come from the
        // third answer.
        QTRY_VERIFY(query.state().error != nullptr);
        QCOMPARE(error_text(query.state()), std::string("decode: missing field `slug`"));
        // A failed refetch leaves data and error set together: the old list stays readable beside
        // the new error.
        QCOMPARE(slugs(query.state()), std::string("acme"));

        query.refetch();
        QTRY_COMPARE(slugs(query.state()), std::string("zen"));
        QVERIFY(!query.state().error);
        QCOMPARE(server.request_count(), 4);  // nothing retried on its own
    }

    void refetch_during_a_fetch_ignores_the_late_answer() {
        HttpServer server;
        server.enqueue(Reply::json(200, project_list({"old"})).after(400ms));
        server.enqueue(Reply::json(200, project_list({"new"})).after(100ms));
        auto query = projects_query::declare(query_cache::QueryClient::new_for_ui(),
                                             sdk::ApiClient::create(server.origin_std() + "/api/v1"));
        // Waits until the first request has reached the server, so that it takes the slow "old"
        // reply and the refetch takes the quick "new" one.
        QVERIFY(server.wait_for_requests(1));
        query.refetch();
        QVERIFY(server.wait_for_requests(2));
        QVERIFY(query.state().is_fetching);

        QTRY_COMPARE(slugs(query.state()), std::string("new"));
        // The old answer is due 400 ms after its request and the new one 100 ms after the later
        // request, so 500 ms more is long enough for the old one to have done any harm.
        QTest::qWait(500);  // the abandoned answer has come and gone
        QCOMPARE(slugs(query.state()), std::string("new"));
        QVERIFY(!query.state().is_fetching);
    }

    void queries_of_one_client_share_the_list() {
        HttpServer server;
        server.enqueue(Reply::json(200, project_list({"acme"})).after(100ms));
        const auto client = query_cache::QueryClient::new_for_ui();
        const auto api = sdk::ApiClient::create(server.origin_std() + "/api/v1");
        auto shell = projects_query::declare(client, api);
        auto dashboard = projects_query::declare(client, api);
        QCOMPARE(shell.client(), dashboard.client());
        QTRY_COMPARE(slugs(dashboard.state()), std::string("acme"));
        // Waited for separately, so the test does not depend on both queries being filled in the
        // same turn of the event loop.
        QTRY_COMPARE(slugs(shell.state()), std::string("acme"));
        QCOMPARE(server.request_count(), 1);  // one cache, one fetch
        // Both declarations lead to the same key, so the cache holds one entry and not one per
        // query.
        QCOMPARE(client->inspect([](const query_cache::QueryMachine& m) { return m.size(); }), std::size_t(1));
    }

    void dropping_the_query_unsubscribes() {
        HttpServer server;
        server.enqueue(Reply::json(200, project_list({"acme"})).after(200ms));
        const auto client = query_cache::QueryClient::new_for_ui();
        // Held in an optional so that the query can be destroyed at a chosen moment while the
        // client lives on to be inspected.
        std::optional query = projects_query::declare(client, sdk::ApiClient::create(server.origin_std() + "/api/v1"));
        QVERIFY(server.wait_for_requests(1));
        // Looks the entry up by its key text together with its data and error types. A missing
        // entry counts as 0, so the check after the reset holds whether the cache keeps the entry
        // or removes it.
        const auto watchers = [&] {
            return client->inspect([](const query_cache::QueryMachine& m) {
                const auto* entry = m.find(query_cache::typed_key<projects_query::Projects, sdk::Error>(projects_query::key_text));
                return entry ? entry->subscriber_count : 0;
            });
        };
        QCOMPARE(watchers(), std::uint64_t(1));
        query.reset();
        // Read straight after the reset, with no event loop turn in between: the subscription must
        // be gone as soon as the query is.
        QCOMPARE(watchers(), std::uint64_t(0));
        // Outlasts the 200 ms reply, so the answer arrives after the query was destroyed; it must
        // do no harm and cause no further request.
        QTest::qWait(400);  // the answer arrives for nobody
        QCOMPARE(server.request_count(), 1);
    }
};

QTEST_GUILESS_MAIN(ProjectsQueryTest)
#include "projects_query_test.moc"
