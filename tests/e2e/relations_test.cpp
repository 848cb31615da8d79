// The relations model and its inputs against the local service: link a predecessor through the
// picker and unlink it, see a chain through it, create a child, take a task as a child, and a
// refused link that rolls back with one failure.
#include <QTest>

#include "sdk/api_client.h"
#include "support/service/local_service.h"
#include "task/relations_inputs.h"

using relations::LinkPicker;
using relations::RelationsInputs;
using test_support::LocalService;
using test_support::wait_until;

namespace {

// Compares ids only, so a task built by hand from an id and a title matches the one the service
// returns.
bool has_id(const std::vector<relations::LinkedTask>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const auto& task) { return task.id == id; });
}

}  // namespace

// The single test runs its parts in order on one open task, and each part starts from the links
// the part before it left. Results are checked twice: in the model's own lists, and with a
// separate request through relations_of.
class RelationsE2e : public QObject {
    Q_OBJECT

    LocalService service_;
    QString token_;
    std::shared_ptr<sdk::ApiClient> api_;

    // Returns an empty id when the answer is not 201. The test checks for that first, because the
    // ids go straight into request paths.
    std::string create_task(const std::string& title) {
        const auto reply = service_.api("POST", "/p/atlas/tasks", token_, {{"title", title}});
        return reply.status == 201 ? reply.body["task"]["id"].get<std::string>() : std::string();
    }
    sdk::Json relations_of(const std::string& id) {
        return service_.api("GET", QString::fromStdString("/p/atlas/tasks/" + id + "/relations"), token_).body;
    }
    // Keeps the order of the answer, so comparing with a vector also catches extra entries and a
    // changed order.
    static std::vector<std::string> ids(const sdk::Json& list) {
        std::vector<std::string> out;
        for (auto& entry : list) out.push_back(entry["id"].get<std::string>());
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        token_ = service_.seeded_token();
        QVERIFY(!token_.isEmpty());
        api_ = sdk::ApiClient::create(service_.origin().toStdString() + "/api/v1");
        api_->set_token(token_.toStdString());
    }

    void linksUnlinksAndCreatesChildren() {
        const auto open = create_task("Relations open task");
        const auto first = create_task("Relations predecessor");
        const auto second = create_task("Relations chained");
        QVERIFY(!open.empty() && !first.empty() && !second.empty());
        // The predecessor itself waits for a third task: a chain through it.
        QCOMPARE(service_.api("POST", "/p/atlas/dependencies", token_, {{"predecessor_id", second}, {"successor_id", first}}).status,
                 201);

        // Built after the dependency between first and second exists, so the chain is there to be
        // found as soon as first is linked.
        RelationsInputs inputs(api_, "atlas", open);
        int failures = 0;
        // Counting starts before the first link, so a save that fails in an earlier part also
        // breaks the count of exactly 1 at the end.
        connect(&inputs, &RelationsInputs::save_failed, [&] { ++failures; });
        QVERIFY(wait_until([&] { return inputs.relations().load_state().ready(); }, 10000));

        // Link the predecessor through the picker, searching for its pasted link.
        inputs.toggle_link_picker(LinkPicker::WaitsFor);
        inputs.on_search_text(service_.origin().toStdString() + "/p/atlas/tasks/" + first);
        QVERIFY(wait_until([&] { return !inputs.relations().searching(); }, 10000));
        QCOMPARE(inputs.relations().results().size(), std::size_t(1));
        inputs.on_search_enter();
        // Checked without a wait: the direct link must be listed as soon as on_search_enter
        // returns. The chained task behind it may come later, so that check polls.
        QVERIFY(has_id(inputs.relations().waits_for(), first));
        QVERIFY(wait_until([&] { return has_id(inputs.relations().indirect_waits_for(), second); }, 10000));
        QCOMPARE(inputs.relations().indirect_waits_for().front().via_id, std::optional<std::string>(first));
        QCOMPARE(ids(relations_of(open)["waits_for"]), std::vector<std::string>{first});
        // The same link read from its other end: open waits for first, so first blocks open.
        QCOMPARE(ids(relations_of(first)["blocks"]), std::vector<std::string>{open});

        // Unlink it.
        inputs.relations().unlink(false, inputs.relations().waits_for().front());
        // The row must go at once, while the chain that ran through it gets time to disappear.
        QVERIFY(inputs.relations().waits_for().empty());
        QVERIFY(wait_until([&] { return inputs.relations().indirect_waits_for().empty(); }, 10000));
        QVERIFY(relations_of(open)["waits_for"].empty());

        // A new child from the child field, and an existing task taken as a child.
        inputs.on_child_text("  Relations child  ");
        inputs.on_child_enter();
        QVERIFY(wait_until([&] { return inputs.relations().children().size() == 1; }, 10000));
        QCOMPARE(inputs.relations().children().front().title, std::string("Relations child"));
        // The child field also takes the id of an existing task. It then searches and offers that
        // task as its one result.
        inputs.on_child_text(second);
        QVERIFY(wait_until([&] { return !inputs.relations().searching(); }, 10000));
        QCOMPARE(inputs.relations().results().size(), std::size_t(1));
        inputs.pick_task(inputs.relations().results().front());
        // Two children are expected: the one just created and second, which was added last and so
        // comes at the end.
        QVERIFY(wait_until([&] { return relations_of(open)["children"].size() == 2; }, 10000));
        QCOMPARE(ids(relations_of(open)["children"]).back(), second);

        // A refused link rolls back with one failure.
        QCOMPARE(service_.control("POST", "/faults", {{"method", "POST"}, {"path", "/api/v1/p/atlas/dependencies"}, {"status", 500}})
                     .status,
                 200);
        inputs.toggle_link_picker(LinkPicker::Blocks);
        inputs.pick_task(relations::LinkedTask{.id = first, .title = "Relations predecessor"});
        // The link is listed before the service answers, so there is something to roll back when
        // the 500 arrives.
        QVERIFY(has_id(inputs.relations().blocks(), first));
        QVERIFY(wait_until([&] { return failures == 1; }, 10000));
        // Gives a second failure signal time to arrive. Without the pause, the count could be
        // compared before a repeated report came in.
        QTest::qWait(300);
        QCOMPARE(failures, 1);
        QVERIFY(inputs.relations().blocks().empty());
        QVERIFY(relations_of(open)["blocks"].empty());
    }
};

// The inputs are driven without a window, so an event loop without a GUI is enough.
QTEST_GUILESS_MAIN(RelationsE2e)
#include "relations_test.moc"
