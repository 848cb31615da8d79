// The members page's text filter: which members a filter finds (shown name, username, e-mail,
// whatever the case), and the page's rows following it with row removals and inserts while the
// team list itself stays whole.
#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QTest>

#include <nlohmann/json.hpp>

#include "project_pages/members_page.h"
#include "project_pages/members_shell_page.h"
#include "sdk/api_client.h"
#include "sdk/record_table.h"
#include "support/http_server.h"
#include "support/quick.h"

using nlohmann::json;
using project_pages::MembersShellPage;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// Copies a JSON object key by key into the type member_search_text() takes, keeping the values as
// they are, so a number stays a number.
sdk::MapOrList<sdk::Json> member(const json& object) {
    sdk::MapOrList<sdk::Json> out;
    for (const auto& [key, value] : object.items()) out[key] = value;
    return out;
}

// Returns the membership ids of the rows in their order, not the names; ids tell members apart
// even where a display name is empty.
std::vector<std::string> shown_names(const MembersShellPage& page) {
    std::vector<std::string> names;
    for (const auto& row : page.row_records()) names.push_back(row.membership_id);
    return names;
}

}  // namespace

// Tests the matching by itself first, on single people, and then the list of rows on a whole team.
// The first row test loads its team through a server, the second hands it to the page directly.
class MembersFilterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(test_support::use_private_config()); }

    // Qt Test runs this first and then calls the function of the same name without "_data" once
    // per row.
    void a_filter_finds_members_data() {
        QTest::addColumn<QByteArray>("person");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("found");
        const QByteArray ada = R"({"id":"u1","display_name":"Ada Lovelace","username":"countess","email":"ada@example.com"})";
        QTest::newRow("shown name") << ada << "lovel" << true;
        QTest::newRow("username") << ada << "COUNT" << true;
        QTest::newRow("e-mail") << ada << "@example" << true;
        // Spaces at the ends are dropped but the one inside counts: the filter becomes "ada love",
        // which is part of the shown name.
        QTest::newRow("another case, trimmed") << ada << "  ADA love " << true;
        QTest::newRow("nothing of it") << ada << "grace" << false;
        // Both words occur, but in different fields, and a match has to lie within one.
        QTest::newRow("across two fields") << ada << "lovelace countess" << false;
        QTest::newRow("empty filter") << ada << "" << true;
        QTest::newRow("blank filter") << ada << "   " << true;
        // Needs case folding that knows more than the Latin letters.
        QTest::newRow("Cyrillic in another case") << QByteArray(R"({"id":"u2","display_name":"Ёжик Туманов","email":"e@x"})")
                                                  << "ЁЖИК" << true;
        // The filter equals the role, which is not among the searched fields, so it finds nobody.
        QTest::newRow("no person fields") << QByteArray(R"({"membership_id":"m1","role":"member"})") << "member" << false;
        QTest::newRow("numbers are not text") << QByteArray(R"({"id":"u4","username":42,"email":"n@x"})") << "42" << false;
    }

    void a_filter_finds_members() {
        QFETCH(QByteArray, person);
        QFETCH(QString, filter);
        QFETCH(bool, found);
        // Takes the two steps apart: the member is turned into searchable text, the filter is
        // folded, and the match compares the two results.
        const QString text = project_pages::member_search_text(member(json::parse(person.toStdString())));
        QCOMPARE(project_pages::member_matches(text, project_pages::fold_filter(filter)), found);
    }

    void rows_follow_the_filter() {
        HttpServer server;
        json members = json::array();
        members.push_back({{"id", "u1"}, {"display_name", "Ada Lovelace"}, {"username", "ada"}, {"email", "ada@example.com"}, {"role", "owner"}, {"membership_id", "m1"}});
        members.push_back({{"id", "u2"}, {"display_name", "Grace Hopper"}, {"username", "grace"}, {"email", "grace@navy.mil"}, {"role", "member"}, {"membership_id", "m2"}});
        // The empty display name makes this member findable by username or e-mail alone.
        members.push_back({{"id", "u3"}, {"display_name", ""}, {"username", "adams"}, {"email", "d@example.com"}, {"role", "member"}, {"membership_id", "m3"}});
        members.push_back({{"id", "u4"}, {"display_name", "Linus"}, {"username", "linus"}, {"email", "l@example.com"}, {"role", "viewer"}, {"membership_id", "m4"}});
        server.enqueue(Reply::json(200, QByteArray::fromStdString(
                                            json{{"members", members}, {"roles", json::array()}, {"can_manage", true}, {"can_manage_roles", false}}.dump())));
        auto api = sdk::ApiClient::create(server.origin_std() + "/api/v1");
        MembersShellPage page(api, "atlas", nullptr);
        // Checks the model's signals and row counts while the test runs, and reports a broken
        // insert or removal as a test failure.
        QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(page.members()->load_state().ready());
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m1", "m2", "m3", "m4"}));

        int resets = 0;
        // Connected after the team has loaded, so a reset during loading is not counted.
        connect(page.rows(), &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        auto* members_page = page.members();
        members_page->set_filter(QStringLiteral("ad"));  // Ada, adams
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m1", "m3"}));
        // Narrows "ad" to "adam", which drops m1 and keeps "adams".
        members_page->set_filter(QStringLiteral("ADAm"));
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m3"}));
        members_page->set_filter(QStringLiteral("lovelace"));
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m1"}));
        members_page->set_filter(QStringLiteral("nobody"));
        QVERIFY(shown_names(page).empty());
        QCOMPARE(int(members_page->team()->members.size()), 4);  // the list itself stays whole
        members_page->set_filter(QString());
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m1", "m2", "m3", "m4"}));
        QCOMPARE(resets, 0);

        // A removal while filtered keeps the filter on the remaining members.
        server.enqueue(Reply::empty(204));
        // Leaves out m2, whose address has another domain, so the removal below happens with a
        // hidden member in the team.
        members_page->set_filter(QStringLiteral("example.com"));
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m1", "m3", "m4"}));
        // The number of holders at rest, to compare with once the removal is over.
        const long holders = api.use_count();
        members_page->remove_member(std::string("m3"));
        // Checked without waiting for the reply: the row goes at once.
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m1", "m4"}));
        members_page->set_filter(QString());
        // m2 comes back with the filter gone, and m3 does not.
        QCOMPARE(shown_names(page), (std::vector<std::string>{"m1", "m2", "m4"}));
        // The first request was the loading of the team, the second is the removal.
        QVERIFY(server.wait_for_requests(2));
        // The removal has its answer once it lets go of the client: nothing is left running.
        QTRY_COMPARE(api.use_count(), holders);
        // Its answer was handed to this thread before the client was let go: take it in.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Filters typed and deleted letter by letter, and some at random, over a team whose matches
    // fall in many short runs: after each the list is exactly the members the filter finds, in
    // the team's order, reached by row removals and inserts alone.
    void many_filters_keep_the_list_exact() {
        static const char* names[] = {"Ada", "Grace", "Linus", "Margaret", "Alan", "Barbara", "Radia"};
        json members = json::array();
        for (int i = 0; i < 90; ++i) {
            const std::string user = std::string(names[i % 7]) + "_" + std::to_string(i);
            // Every fifth member has an empty display name, so the username and e-mail have to
            // match there. The seven names take turns, which scatters the members of one name over
            // the list.
            members.push_back({{"id", "u" + std::to_string(i)}, {"display_name", i % 5 ? user + " X" : ""},
                               {"username", user}, {"email", user + "@example.com"}, {"role", "member"},
                               {"membership_id", "m" + std::to_string(i)}});
        }
        // No client is needed, since the team is set by hand below and filtering works on what is
        // loaded.
        MembersShellPage page(nullptr, "atlas", nullptr);
        QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto team = sdk::decode<sdk::ProjectTeamListResult>(
            json{{"members", members}, {"roles", json::array()}, {"can_manage", true}, {"can_manage_roles", false}});
        QVERIFY(team);
        page.members()->set_team(std::move(team.value()));
        int resets = 0;
        int moves = 0;
        connect(page.rows(), &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        // Moves are counted too, since the filter must keep the team's order by removing and
        // inserting rows.
        connect(page.rows(), &QAbstractItemModel::rowsMoved, this, [&] { ++moves; });

        QStringList filters;
        const QString word = QStringLiteral("grace_1");
        for (int i = 1; i <= word.size(); ++i) filters << word.left(i);
        // Starts one letter short of the whole word and ends with the empty filter. "grace" finds
        // 13 members and "grace_1" two, m1 and m15.
        for (int i = int(word.size()) - 1; i >= 0; --i) filters << word.left(i);
        // Among these "zz" finds nobody, while "@" and the empty piece find everybody, so the list
        // also jumps between empty and full.
        static const char* pieces[] = {"a", "r", "_1", "x", "ra", "3", "", "  AL ", "@", "zz", "a_"};
        // The order differs from run to run. A failure prints the current filter, though the one
        // before it decides which rows had to change.
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 60; ++i) filters << QString::fromLatin1(pieces[random->bounded(int(std::size(pieces)))]);

        for (const QString& filter : filters) {
            page.members()->set_filter(filter);
            std::vector<std::string> want;
            const auto folded = project_pages::fold_filter(filter);
            // The expected list uses the same matching functions as the first test, so this one
            // checks the upkeep of the rows and not what counts as a match.
            for (const auto& m : page.members()->team()->members)
                if (project_pages::member_matches(project_pages::member_search_text(m), folded))
                    want.push_back(m.at("membership_id").get<std::string>());
            QVERIFY2(shown_names(page) == want, qPrintable(filter));
            QCOMPARE(page.rows()->rowCount(), int(want.size()));
        }
        QCOMPARE(resets, 0);
        QCOMPARE(moves, 0);
    }
};

QTEST_MAIN(MembersFilterTest)
#include "members_filter_test.moc"
