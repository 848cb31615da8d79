/*
 * Exercises a shared task description end to end: edits typed into a real editor pass through the
 * shared document and come out as realtime events and as POST bodies, while scripted GET replies
 * and injected channel events flow back in. A test builds a Fixture, scripts the service's
 * replies, starts the entity, types or receives something, moves the clock and then inspects what
 * was sent. Two kinds of time are in play: the entity's timers run on FakeClock and move when a
 * test advances it, whereas service replies arrive in real time and have to be waited for. A reply
 * must therefore be scripted before the step that triggers its request, and a test that expects
 * nothing to happen waits a while before it looks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "realtime/hub.h"
#include "rich_text/collab/base64.h"
#include "sdk/record_table.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/y_prosemirror.h"
#include "rich_text/editor_view.h"
#include "task/document_sync.h"
#include "task/shared_description.h"
#include "task_detail/fixture.h"

namespace {

using task::LoadState;
using task::SharedDescription;
using task_test::Json;
using task_test::Reply;
using task_test::Service;
namespace collab = rich_text::collab;

const std::string doc_path = "/p/acme/tasks/t1/document";
const std::string compact_path = "/p/acme/tasks/t1/document/compact";

// Timers that fire only when the test moves the clock on.
class FakeClock {
public:
    // One timer's state, shared between the clock's list and the Timer handed to the entity. The
    // clock holds its own reference, so scanning the list stays valid after a Timer is destroyed.
    struct Entry {
        int64_t due = 0;
        std::function<void()> fire;
        bool active = false;
    };

    class Timer final : public task::SaveTimer {
    public:
        Timer(FakeClock* clock, std::shared_ptr<Entry> entry) : clock_(clock), entry_(std::move(entry)) {}
        // Starting a running timer re-arms it: the deadline and the callback are both replaced, so
        // at most one expiry is pending per timer. The deadline is absolute, counted from the fake
        // time at the moment of the call.
        void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
            entry_->due = clock_->now_ms + delay.count();
            entry_->fire = std::move(fire);
            entry_->active = true;
        }
        void stop() override { entry_->active = false; }
        bool active() const override { return entry_->active; }

    private:
        FakeClock* clock_;
        std::shared_ptr<Entry> entry_;
    };

    std::unique_ptr<task::SaveTimer> make() {
        entries_.push_back(std::make_shared<Entry>());
        return std::make_unique<Timer>(this, entries_.back());
    }

    // Fires every timer due up to now + ms, in order of expiry.
    void advance(int64_t ms) {
        // The target is fixed before the loop because now_ms moves while timers fire. A timer that
        // re-arms itself for 15'000 ms therefore fires three times in one advance(45'000), at
        // 15'000, 30'000 and 45'000.
        const int64_t target = now_ms + ms;
        for (;;) {
            std::shared_ptr<Entry> next;
            // The whole list is scanned again after every firing, since a callback may start, stop
            // or create timers. The strict comparison on the deadline lets the timer created first
            // win a tie.
            for (auto& entry : entries_)
                if (entry->active && entry->due <= target && (!next || entry->due < next->due)) next = entry;
            if (!next) break;
            // Time stands at the deadline while the callback runs, so a delay started inside it
            // counts from the expiry and not from the end of the advance. The entry is marked
            // inactive before firing; doing so afterwards would cancel a callback's own restart.
            now_ms = next->due;
            next->active = false;
            next->fire();
        }
        // The remaining time passes even if no timer was due, so successive advances add up
        // exactly.
        now_ms = target;
    }

    int64_t now_ms = 0;

private:
    std::vector<std::shared_ptr<Entry>> entries_;
};

// One call of the entity's trigger, with the event name as the entity gave it: without the
// "client-" prefix under which the other side receives it.
struct Sent {
    std::string event;
    Json data;
};

// One shared description of task t1 over the scripted service, with the editor it is bound to.
struct Fixture {
    Service service;
    FakeClock clock;
    realtime::Realtime hub;
    rich_text::RichEditor editor{rich_text::TextSize::Normal, true};
    std::vector<Sent> sent;
    // Declared last so that it is destroyed first: it holds pointers to the editor and the hub,
    // and its callbacks reach into the clock and the sent list through the fixture.
    std::unique_ptr<SharedDescription> shared;

    // The default answer to a save. Tests that need a conflict, a failure or a delay script their
    // own reply before the save goes out.
    Fixture() { service.set("POST", doc_path, Service::ok({{"excerpt", "saved"}})); }

    void start(const Json& load_reply, bool writable = true) { start_reply(Service::ok(load_reply), writable); }
    void start_reply(const Reply& load_reply, bool writable = true) {
        // The reply is in place before the entity is constructed, because construction is what
        // sets the load going; no later call here asks for it.
        service.set("GET", doc_path, load_reply);
        SharedDescription::Options options;
        options.api = service.api;
        options.hub = &hub;
        // Outgoing realtime events are recorded and go nowhere. A test that wants another client
        // to see them has to pass them on itself, as relay() does.
        options.trigger = [this](const std::string&, const std::string& event, Json data) {
            sent.push_back({event, std::move(data)});
        };
        options.make_timer = [this] { return clock.make(); };
        // The entity's notion of now comes from the same fake clock as its timers, scaled from
        // milliseconds to nanoseconds, so 45'000 ms of advance also ages a peer's presence by 45
        // s.
        options.now_ns = [this] { return clock.now_ms * 1'000'000; };
        shared = std::make_unique<SharedDescription>("p1", "acme", "t1", &editor, writable,
                                                     Json{{"id", "u1"}, {"name", "Ann"}, {"color", "#ff0000"}},
                                                     std::move(options));
    }
    // Waits in real time for the load's answer while the fake clock stands still, so no batch or
    // save timer can expire during the wait. A failed ASSERT leaves this helper but not the
    // calling test, which goes on with an entity that is not loaded.
    void start_loaded(const Json& load_reply, bool writable = true) {
        start(load_reply, writable);
        ASSERT_TRUE(test_support::wait_until([&] { return shared->load_state() == LoadState::Loaded; },
                                             std::chrono::seconds(10)));
    }

    // Returns copies in sending order, so front and back are the oldest and the newest event of
    // that name.
    std::vector<Json> events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& s : sent)
            if (s.event == name) out.push_back(s.data);
        return out;
    }
    // Parses the body of every recorded POST to the path, in the order the service lists them; a
    // body that is not JSON would throw here.
    std::vector<Json> posts(const std::string& path = doc_path) const {
        std::vector<Json> out;
        for (const auto& request : service.requests("POST", path))
            out.push_back(Json::parse(request.body.toStdString()));
        return out;
    }
    bool wait_posts(std::size_t n, const std::string& path = doc_path) const { return service.wait_for("POST", path, n); }
    // Reads the entity itself, so it must not be called after close_and_release has taken it out
    // of the fixture.
    bool wait_idle() const {
        return test_support::wait_until([&] { return !shared->request_in_flight(); }, std::chrono::seconds(10));
    }
    // The condition is never true, so this waits the full 300 ms. It gives an unwanted request or
    // a late reply time to show up before a test asserts that there was none.
    void settle() { test_support::wait_until([] { return false; }, std::chrono::milliseconds(300)); }

    // Types at the caret, as the input method does.
    void type(const std::string& text) { editor.core().input_replace(std::nullopt, text); }
    // Every block ends in a newline, the last one too: a single paragraph "abc" reads as "abc\n".
    std::string editor_text() const {
        std::string out;
        for (const auto& block : editor.document().blocks) out += block.text + "\n";
        return out;
    }
    // Delivers the event on the entity's own channel, synchronously; tests rely on that when they
    // check the outcome on the next line. Events from other clients need the "client-" prefix in
    // the name, those of the server come without it.
    void receive(const std::string& event, Json data) {
        shared->on_realtime_event(realtime::RealtimeEvent::Message{shared->channel(), event, std::move(data)});
    }
};

Json loaded(std::optional<int64_t> generation, Json updates = Json::array(), Json body_doc = nullptr) {
    Json reply = Json::object();
    // An unknown generation is expressed by leaving the key out, not by a null; body_doc below is
    // treated the same way.
    if (generation) reply["generation"] = *generation;
    reply["updates"] = std::move(updates);
    if (!body_doc.is_null()) reply["body_doc"] = std::move(body_doc);
    return reply;
}

Json paragraph_doc(const std::string& text) {
    return {{"type", "doc"}, {"content", Json::array({{{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}}})}};
}

// A whole document holding one paragraph of `text`, as one update from client `client`.
crdt::Bytes paragraph_update(const std::string& text, uint64_t client = 77) {
    // The fixed client id makes the result repeatable: the same text gives the same operations, so
    // applying such an update twice adds the text once.
    auto doc = collab::new_doc(client);
    doc.doc->transact([&](crdt::Transaction& txn) {
        collab::y_prosemirror::update_fragment(txn, doc.fragment, collab::schema::normalize_node(paragraph_doc(text)));
    });
    return collab::encode_state(doc);
}

// An update of exactly `size` bytes (one more character adds one byte in this range).
crdt::Bytes update_of_size(std::size_t size) {
    // Searches for the text length whose encoding hits the target, starting 64 characters short to
    // leave room for the encoding's overhead: for 4500 bytes it tries 4436 characters and up. The
    // size must be at least 64; below that the subtraction wraps round, the loop does not run and
    // the failure below is reported.
    for (std::size_t length = size - 64; length <= size; ++length) {
        auto update = paragraph_update(std::string(length, 'x'));
        if (update.size() == size) return update;
    }
    ADD_FAILURE() << "no update of " << size << " bytes";
    return {};
}

// Another participant's change: a client that holds our document brings it to `json`.
crdt::Bytes peer_edit(const collab::SharedDoc& ours, const Json& json, uint64_t client = 99) {
    // The peer needs a client id that differs from that of our document, since the id is what
    // tells the two writers' operations apart.
    auto peer = collab::new_doc(client);
    EXPECT_TRUE(collab::apply_update(peer, collab::encode_state(ours)));
    // Taken after our state is applied and before the edit. The diff against it then holds nothing
    // but the peer's change; taken earlier it would carry our content along, taken later it would
    // be empty.
    const auto before = collab::state_vector(peer);
    peer.doc->transact([&](crdt::Transaction& txn) {
        collab::y_prosemirror::update_fragment(txn, peer.fragment, collab::schema::normalize_node(json));
    });
    return collab::encode_diff(peer, before);
}

// Applies the update to an empty document, which also shows that it stands on its own: an update
// building on operations it does not include would not produce its text here. Callers search the
// JSON dump, with quotes round the text when it has to be one whole text node.
std::string fragment_text(const crdt::Bytes& update) {
    auto doc = collab::new_doc(5);
    EXPECT_TRUE(collab::apply_update(doc, update));
    return collab::y_prosemirror::fragment_to_json(doc.fragment).dump();
}

// The limit counts raw bytes before encoding and is inclusive. The two cases sit on either side of
// it: 4500 bytes are batched for the channel and saved later by timer, 4501 go straight to the
// service with a relay flag and stay off the channel.
TEST(SharedDescriptionSync, UpdatesUpTo4500BytesAreBroadcastLargerOnesRelayedAtOnce) {
    struct Case {
        std::size_t bytes;
        bool broadcast;
    };
    for (const Case c : {Case{4500, true}, Case{4501, false}}) {
        SCOPED_TRACE(c.bytes);
        Fixture f;
        f.start_loaded(loaded(5));
        const auto update = update_of_size(c.bytes);
        f.shared->on_local_update(update);
        if (c.broadcast) {
            // Adds a queue length and a flag, so zero means that nothing is queued and nothing is
            // on its way.
            EXPECT_EQ(f.shared->post_queue_size() + f.shared->request_in_flight(), 0u);
            f.clock.advance(40);
            const auto updates = f.events("doc-update");
            ASSERT_EQ(updates.size(), 1u);
            // Base64 turns 3 bytes into 4 characters, so 4500 bytes become exactly 6000 with no
            // padding.
            EXPECT_EQ(updates[0]["update"].get<std::string>().size(), 6000u);
            EXPECT_EQ(updates[0]["generation"], 5);
            f.clock.advance(1000);
            ASSERT_TRUE(f.wait_posts(1));
            EXPECT_FALSE(f.posts()[0].contains("relay"));
        } else {
            // Sent at once, without waiting for any timer.
            ASSERT_TRUE(f.wait_posts(1));
            const std::string body = f.service.requests("POST", doc_path)[0].body.toStdString();
            // A search anchored at position 0 is a starts-with test. It looks at the raw body, so
            // it pins "update" as the first key as sent, whatever the parser does with the order.
            EXPECT_EQ(body.rfind("{\"update\":\"", 0), 0u) << body.substr(0, 40);
            const Json post = Json::parse(body);
            std::vector<std::string> keys;
            for (const auto& [key, _] : post.items()) keys.push_back(key);
            // Comparing vectors checks the order of the keys as well as their presence; it depends
            // on Json keeping keys in insertion order.
            EXPECT_EQ(keys, (std::vector<std::string>{"update", "generation", "relay", "body_doc"}));
            EXPECT_EQ(post["relay"], true);
            EXPECT_EQ(*collab::base64::decode(post["update"].get<std::string>()), update);
            // Runs past both the 40 ms batch and the 1 s save delay, to show that the large update
            // is not broadcast later either.
            f.clock.advance(2000);
            EXPECT_TRUE(f.events("doc-update").empty());
        }
    }
}

// Compaction needs both a reply of 64 updates and write access: 63 updates are too few, and a
// read-only client leaves even 64 alone.
TEST(SharedDescriptionSync, ALoadReplyOf64UpdatesCompactsUpToTheLastId) {
    struct Case {
        std::size_t count;
        bool writable;
        bool compacts;
    };
    // The same update is repeated under different ids. Applying it again changes nothing, so the
    // text appears once while the number of stored updates still reaches the threshold.
    const std::string update = collab::base64::encode(paragraph_update("stored"));
    for (const Case c : {Case{63, true, false}, Case{64, true, true}, Case{64, false, false}}) {
        SCOPED_TRACE(std::to_string(c.count) + (c.writable ? " writable" : " read-only"));
        Json updates = Json::array();
        // The ids end at 812 whatever the count: 749 to 812 for 64 updates, 750 to 812 for 63. An
        // up_to_id of 812 can thus not be confused with the count or with an index.
        for (std::size_t i = 0; i < c.count; ++i) updates.push_back({{"id", int64_t(812 - c.count + 1 + i)}, {"update", update}});
        Fixture f;
        f.service.set("POST", compact_path, Service::ok(Json::object()));
        f.start_loaded(loaded(5, updates), c.writable);
        EXPECT_NE(f.editor_text().find("stored"), std::string::npos);
        if (!c.compacts) {
            // Nothing signals that a compaction was left out, so the test allows it time to happen
            // before counting.
            f.settle();
            EXPECT_EQ(f.service.count("POST", compact_path), 0u);
            continue;
        }
        ASSERT_TRUE(f.wait_posts(1, compact_path));
        const std::string body = f.service.requests("POST", compact_path)[0].body.toStdString();
        const Json post = Json::parse(body);
        std::vector<std::string> keys;
        for (const auto& [key, _] : post.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"state", "up_to_id", "generation"}));
        EXPECT_EQ(post["up_to_id"], 812);
        EXPECT_EQ(post["generation"], 5);
        // The posted state must be a complete document and not a difference, because it is to
        // stand in for all updates up to the given id.
        EXPECT_NE(fragment_text(*collab::base64::decode(post["state"].get<std::string>())).find("stored"),
                  std::string::npos);
    }
}

TEST(SharedDescriptionSync, AConflictEmptiesTheQueuesReloadsAndSavesTheEditsAgain) {
    Fixture f;
    // The conflict is scripted up front, so the very first save runs into it.
    f.service.set("POST", doc_path, Service::fail(409, "generation moved"));
    f.start_loaded(loaded(5, Json::array({{{"id", 1}, {"update", collab::base64::encode(paragraph_update("base"))}}})));
    // Positions are a block index and a byte offset; offset 4 is the end of "base", which makes
    // the typed text read "base edit".
    f.editor.core().document.selection = {{0, 4}, {0, 4}};
    f.type(" edit");
    ASSERT_EQ(f.shared->save_batch_size(), 1u);
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(1));
    // The conflict: everything pending goes, the cursor is withdrawn and the document reloaded.
    f.service.set("POST", doc_path, Service::ok({{"excerpt", "base edit"}}));
    // The first GET was the initial load, so a second one proves the reload.
    ASSERT_TRUE(f.service.wait_for("GET", doc_path, 2));
    // The cursor was withdrawn before the reload went out (the reloaded document may announce it
    // again later, so the withdrawal need not be the last awareness message by now).
    const auto withdrawn = [&] {
        // Searches all awareness messages so far. A client withdraws its cursor by publishing the
        // state null, which decodes to the text "null".
        for (const auto& event : f.events("awareness")) {
            const auto states = crdt::Awareness::decode_update(*collab::base64::decode(event["state"].get<std::string>()));
            if (states && !states->empty() && (*states)[0].state_json == "null") return true;
        }
        return false;
    };
    EXPECT_TRUE(withdrawn());
    ASSERT_TRUE(test_support::wait_until([&] { return f.shared->load_state() == LoadState::Loaded; },
                                         std::chrono::seconds(10)));
    // The reload is answered by the same scripted reply, so the generation is 5 again; it was
    // learned anew and not kept.
    EXPECT_EQ(f.shared->generation(), 5);
    // The reload held only "base": the edit is written back and saved again.
    EXPECT_EQ(f.editor_text(), "base edit\n");
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(2));
    const Json again = f.posts()[1];
    // The edit travels in a new save after the reload, as an ordinary batched one without the
    // relay flag.
    EXPECT_NE(again["body_doc"].dump().find("base edit"), std::string::npos) << again.dump();
    EXPECT_FALSE(again.contains("relay"));
}

// A seed not yet saved is the stored description itself, never edits of this client: a reset
// (or a 409) that comes before its save leaves the next load's content alone, while typing
// after the seed is written back.
TEST(SharedDescriptionSync, AnUnsavedSeedIsNotWrittenBackOverAReset) {
    struct Case {
        const char* name;
        const char* typed;  // typed after the seed, before the reset
        const char* after_reload;
    };
    const Case cases[] = {
        {"only the seed pending", nullptr, "replaced\n"},
        {"an edit after the seed", "!", "from the task!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.start_loaded(loaded(5, Json::array(), paragraph_doc("from the task")));
        ASSERT_EQ(f.editor_text(), "from the task\n");
        if (c.typed) {
            // "from the task" is 13 bytes long, so the caret stands at its end and the "!" is
            // appended.
            f.editor.core().document.selection = {{0, 13}, {0, 13}};
            f.type(c.typed);
        }
        // The clock has not moved since the load, so no save has gone out. In both cases something
        // is still pending when the reset arrives, and only its origin, seed or typing, differs.
        ASSERT_TRUE(f.shared->saving());
        // The new answer has to be scripted before the reset is delivered, since the reset sends
        // the GET.
        f.service.set("GET", doc_path, Service::ok(loaded(6, Json::array(), paragraph_doc("replaced"))));
        f.receive("TaskDocumentReset", {{"generation", 6}});
        ASSERT_TRUE(test_support::wait_until([&] { return f.shared->load_state() == LoadState::Loaded; },
                                             std::chrono::seconds(10)));
        EXPECT_EQ(f.shared->generation(), 6);
        // With an edit pending, the client's whole text replaces the loaded one: "from the task!"
        // wins over "replaced", and the two are not joined.
        EXPECT_EQ(f.editor_text(), c.after_reload);
    }
}

// These cases amount to comparing two optionals: the message resets the document when its
// generation, read as absent if unusable, differs from the known one. Absent against 5 differs and
// resets; absent against unknown is equal and does not.
TEST(SharedDescriptionSync, TaskDocumentResetFollowsTheGenerationRule) {
    struct Case {
        std::optional<int64_t> known;
        Json data;
        bool resets;
    };
    const Case cases[] = {
        {5, {{"generation", 5}}, false},
        {5, {{"generation", 6}}, true},
        {5, Json::object(), true},
        {std::nullopt, Json::object(), false},
        {std::nullopt, {{"generation", 5}}, true},
        {5, {{"generation", "6"}}, true},  // not an integer: as if absent
        {std::nullopt, {{"generation", 18446744073709551615ull}}, false},  // out of range: as if absent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump() + (c.known ? " known" : " unknown"));
        Fixture f;
        f.start_loaded(loaded(c.known));
        f.receive("TaskDocumentReset", c.data);
        // Read without waiting: the reset takes effect inside the event call. The old generation
        // is forgotten at once and stays unknown until the reload is answered.
        EXPECT_EQ(f.shared->load_state() == LoadState::Loading, c.resets);
        EXPECT_EQ(f.shared->generation(), c.resets ? std::nullopt : c.known);
    }
}

TEST(DocumentSync, AGenerationIsAnIntegerThatFitsSigned64Bits) {
    struct Case {
        Json data;
        std::optional<int64_t> generation;
    };
    // The large values straddle the signed limit: 2^63 - 1 is the last accepted and 2^63 the first
    // refused. A plain cast would turn 2^64 - 1 into -1, a number that would pass for a real
    // generation. A float such as 5.0 is refused even though its value is whole.
    const Case cases[] = {
        {{{"generation", 0}}, 0},
        {{{"generation", -3}}, -3},
        {{{"generation", 9223372036854775807ull}}, std::numeric_limits<int64_t>::max()},
        {{{"generation", 9223372036854775808ull}}, std::nullopt},
        {{{"generation", 18446744073709551615ull}}, std::nullopt},
        {{{"generation", 5.0}}, std::nullopt},
        {{{"generation", "5"}}, std::nullopt},
        {{{"generation", nullptr}}, std::nullopt},
        {Json::object(), std::nullopt},
        {Json::array({5}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        EXPECT_EQ(task::document_sync::read_generation(c.data), c.generation);
    }
}

// An update is dropped when both generations are known and differ. If either side does not know
// its own, the update is applied, whether it comes from another client or from the server.
TEST(SharedDescriptionSync, UpdatesOfAnotherGenerationAreIgnored) {
    struct Case {
        std::optional<int64_t> known;
        std::string event;
        Json generation;
        bool applied;
    };
    const Case cases[] = {
        {5, "client-doc-update", 5, true},    {5, "TaskDocumentUpdated", 5, true},
        {5, "client-doc-update", 6, false},   {5, "TaskDocumentUpdated", nullptr, true},
        {std::nullopt, "client-doc-update", 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event + " " + c.generation.dump());
        Fixture f;
        f.start_loaded(loaded(c.known));
        Json data{{"update", collab::base64::encode(paragraph_update("remote"))}};
        // A null in the table means the message has no generation key at all.
        if (!c.generation.is_null()) data["generation"] = c.generation;
        f.receive(c.event, data);
        EXPECT_EQ(f.editor_text() == "remote\n", c.applied) << f.editor_text();
    }
}

TEST(SharedDescriptionSync, ThreeEditsWithin40MsGoOutAsOneDocUpdate) {
    Fixture f;
    f.start_loaded(loaded(std::nullopt));
    f.type("a");
    f.clock.advance(15);
    f.type("b");
    f.clock.advance(15);
    f.type("c");
    EXPECT_TRUE(f.events("doc-update").empty());
    // 15 + 15 + 10 makes 40 ms since the first letter. The batch timer runs from the first edit
    // and later ones do not push it back; restarted by "c", it would not fire before 70 ms.
    f.clock.advance(10);
    const auto updates = f.events("doc-update");
    ASSERT_EQ(updates.size(), 1u);
    // While the generation is unknown the key is left out of the broadcast.
    EXPECT_FALSE(updates[0].contains("generation"));
    // The quotes demand one text node "abc", so the three edits must have been merged into a
    // single update that can be applied to an empty document.
    EXPECT_NE(fragment_text(*collab::base64::decode(updates[0]["update"].get<std::string>())).find("\"abc\""),
              std::string::npos);
}

// Guards against a save delay that restarts with every edit: with typing every 500 ms such a timer
// would never expire. Counted from the first unsaved edit, the delay gives a save at 1000, 2000,
// 3000, 4000 and 5000 ms, five in all; the bounds leave one either way.
TEST(SharedDescriptionSync, SteadyTypingSavesAboutOncePerSecond) {
    Fixture f;
    f.start_loaded(loaded(5));
    for (int i = 0; i < 10; ++i) {
        f.type("x");
        f.clock.advance(500);
        // Lets each save be answered before the next letter, so that edits do not pile up behind a
        // request in flight and change the count.
        ASSERT_TRUE(f.wait_idle());
    }
    const auto count = f.service.count("POST", doc_path);
    EXPECT_GE(count, 4u);
    EXPECT_LE(count, 6u);
    // Every save carries the generation and the whole description.
    for (const auto& post : f.posts()) {
        EXPECT_EQ(post["generation"], 5);
        EXPECT_TRUE(post.contains("body_doc"));
    }
}

TEST(SharedDescriptionSync, AFailedSaveIsRetriedMergedWithLaterEdits) {
    Fixture f;
    f.service.set("POST", doc_path, Service::fail(500, "down"));
    // Captures the report of the failed save so that it does not clutter the test output.
    test_support::StderrCapture quiet;
    f.start_loaded(loaded(5));
    f.type("a");
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(1));
    ASSERT_TRUE(f.wait_idle());
    // The failed update has gone back into the batch, which is what allows the retry to be merged
    // with what is typed later.
    EXPECT_EQ(f.shared->save_batch_size(), 1u);
    f.service.set("POST", doc_path, Service::ok({{"excerpt", "ab"}}));
    f.type("b");
    f.clock.advance(1000);  // the retry's 5 s timer stands: no save yet
    f.settle();
    EXPECT_EQ(f.service.count("POST", doc_path), 1u);
    // Brings the clock to 6000 ms, which is 5 s after the failure at 1000 ms.
    f.clock.advance(4000);
    ASSERT_TRUE(f.wait_posts(2));
    const Json retry = f.posts()[1];
    EXPECT_FALSE(retry.contains("relay"));
    // The retry is one update holding both letters, not the failed one sent again with "b"
    // following separately.
    EXPECT_NE(fragment_text(*collab::base64::decode(retry["update"].get<std::string>())).find("\"ab\""),
              std::string::npos);
}

TEST(SharedDescriptionSync, AReplyFromBeforeAResetIsDropped) {
    Fixture f;
    // The first save hangs on until after the reset, then fails.
    f.service.on("POST", doc_path, Service::fail(500, "late").after(std::chrono::milliseconds(400)));
    f.service.on("POST", doc_path, Service::ok(Json::object()));
    f.start_loaded(loaded(5));
    f.type("a");
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(1));
    // The reload's answer is in place before the reset sends the request for it.
    f.service.set("GET", doc_path, Service::ok(loaded(6)));
    f.receive("TaskDocumentReset", {{"generation", 6}});
    ASSERT_TRUE(test_support::wait_until([&] { return f.shared->load_state() == LoadState::Loaded; },
                                         std::chrono::seconds(10)));
    // Two waits make 600 ms, longer than the 400 ms the old save takes to fail, so its answer has
    // arrived by the checks below.
    f.settle();
    f.settle();
    EXPECT_EQ(f.shared->generation(), 6);
    // The old failure put nothing back; the written-back edit is what is pending now.
    EXPECT_EQ(f.shared->save_batch_size(), 1u);
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(2));
    // The written-back edit is saved under the new generation; sent with the old 5 it would belong
    // to the document that was reset.
    EXPECT_EQ(f.posts()[1]["generation"], 6);
    EXPECT_NE(f.posts()[1]["body_doc"].dump().find("\"a\""), std::string::npos);
}

TEST(SharedDescriptionSync, TheFirstMemberListAsksForASyncAndResyncReloads) {
    Fixture f;
    f.start_loaded(loaded(5));
    const auto syncs = [&] { return f.events("doc-sync").size(); };
    // The load itself sends one doc-sync, so the member lists are measured against this count.
    const std::size_t after_load = syncs();
    EXPECT_EQ(after_load, 1u);
    realtime::MemberMap members{{"u1", Json::object()}, {"u2", Json::object()}};
    f.shared->on_realtime_event(realtime::RealtimeEvent::Members{f.shared->channel(), members});
    EXPECT_EQ(syncs(), after_load + 1);
    // A second list with the same members does not ask again: only the first list after joining or
    // resyncing does.
    f.shared->on_realtime_event(realtime::RealtimeEvent::Members{f.shared->channel(), members});
    EXPECT_EQ(syncs(), after_load + 1);
    // Another channel's list changes nothing.
    f.shared->on_realtime_event(realtime::RealtimeEvent::Members{"presence-projects.p1.tasks.t2", {}});
    EXPECT_EQ(f.shared->members().size(), 2u);

    // A resync drops the members and reloads. The next list therefore counts as a first one again
    // and asks for another sync.
    f.shared->on_realtime_event(realtime::RealtimeEvent::Resynced{});
    EXPECT_TRUE(f.shared->members().empty());
    ASSERT_TRUE(f.service.wait_for("GET", doc_path, 2));
    f.shared->on_realtime_event(realtime::RealtimeEvent::Members{f.shared->channel(), members});
    // A lower bound, because the reload asks for a sync as well, and its answer may or may not
    // have been handled by now.
    EXPECT_GE(syncs(), after_load + 2);
}

TEST(SharedDescriptionSync, ADocSyncGetsWhatTheAskerLacks) {
    Fixture f;
    f.start_loaded(loaded(5, Json::array({{{"id", 1}, {"update", collab::base64::encode(paragraph_update("held"))}}})));
    const auto asked = [&](const crdt::Bytes& sv) {
        // Cleared so that the counts after each question cover its answer alone and not the
        // traffic of the load.
        f.sent.clear();
        f.receive("client-doc-sync", {{"sv", collab::base64::encode(sv)}, {"generation", 5}});
    };
    // A client with nothing gets the whole text; one with everything gets only the awareness.
    asked(collab::state_vector(collab::new_doc(3)));
    ASSERT_EQ(f.events("doc-update").size(), 1u);
    EXPECT_NE(fragment_text(*collab::base64::decode(f.events("doc-update")[0]["update"].get<std::string>())).find("held"),
              std::string::npos);
    EXPECT_EQ(f.events("awareness").size(), 1u);
    // The asker presents our own state vector, so there is nothing it lacks and no document update
    // is sent; an empty one would be pure noise on the channel.
    asked(collab::state_vector(f.shared->document()));
    EXPECT_TRUE(f.events("doc-update").empty());
    EXPECT_EQ(f.events("awareness").size(), 1u);
}

TEST(SharedDescriptionSync, CloseRunsOnce) {
    Fixture f;
    f.start_loaded(loaded(5));
    EXPECT_EQ(f.hub.channels().count("presence-projects.p1.tasks.t1"), 1u);
    f.type("a");
    f.shared->close();
    f.shared->close();
    // The clock never moves in this test: closing itself flushes the pending broadcast and the
    // pending save without waiting for their timers. The second close adds neither.
    EXPECT_EQ(f.events("doc-update").size(), 1u);
    ASSERT_TRUE(f.wait_posts(1));
    f.settle();
    EXPECT_EQ(f.service.count("POST", doc_path), 1u);
    EXPECT_EQ(f.hub.channels().count("presence-projects.p1.tasks.t1"), 0u);
    // Counts withdrawals of the local presence, recognised by the state "null". Two would mean the
    // second close had run the farewell again.
    std::size_t cleared = 0;
    for (const auto& state : f.events("awareness"))
        if ((*crdt::Awareness::decode_update(*collab::base64::decode(state["state"].get<std::string>())))[0].state_json ==
            "null")
            ++cleared;
    EXPECT_EQ(cleared, 1u);
}

TEST(SharedDescriptionSync, EditsQueuedBehindASaveInFlightAreSavedAfterTheEntityIsLetGo) {
    Fixture f;
    // The first save is still on its way when the panel closes.
    f.service.on("POST", doc_path, Service::ok({{"excerpt", "first"}}).after(std::chrono::milliseconds(300)));
    f.service.on("POST", doc_path, Service::ok({{"excerpt", "first second"}}));
    f.start_loaded(loaded(5));
    f.type("first");
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(1));
    ASSERT_TRUE(f.shared->request_in_flight());
    f.type(" second");
    // A QPointer turns null when its object is destroyed, which makes the end of the entity
    // observable. It must be taken before ownership moves away in the next line.
    QPointer<SharedDescription> entity(f.shared.get());
    SharedDescription::close_and_release(std::move(f.shared));
    // The second save comes without any advance of the clock: the answer to the first one releases
    // it, not a timer.
    ASSERT_TRUE(f.wait_posts(2));
    const auto posts = f.posts();
    EXPECT_NE(posts[1]["body_doc"].dump().find("first second"), std::string::npos);
    EXPECT_EQ(posts[1]["generation"], 5);
    // Once nothing waits, the entity goes; it never announced itself again after leaving.
    ASSERT_TRUE(test_support::wait_until([&] { return entity.isNull(); }, std::chrono::seconds(10)));
    EXPECT_EQ(f.service.count("POST", doc_path), 2u);
    EXPECT_EQ(f.hub.channels().count("presence-projects.p1.tasks.t1"), 0u);
}

TEST(SharedDescriptionSync, ACompactionConflictAfterTheEntityIsLetGoIsReportedAndReleasesIt) {
    Fixture f;
    const std::string update = collab::base64::encode(paragraph_update("stored"));
    Json updates = Json::array();
    // Reaches the 64 updates at which loading triggers a compaction.
    for (int64_t id = 1; id <= 64; ++id) updates.push_back({{"id", id}, {"update", update}});
    // The delays set the order: the compaction's conflict comes back after 500 ms, while the save
    // takes 1500 ms and is still unanswered. The other way round, the queued edit could already
    // have been posted when the conflict arrived.
    f.service.set("POST", compact_path, Service::fail(409, "generation moved").after(std::chrono::milliseconds(500)));
    f.service.set("POST", doc_path, Service::ok({{"excerpt", "first"}}).after(std::chrono::milliseconds(1500)));
    test_support::StderrCapture err;
    f.start_loaded(loaded(5, updates));
    // One save on its way and one queued behind it when the panel closes.
    f.type("first");
    f.clock.advance(1000);
    ASSERT_TRUE(f.shared->request_in_flight());
    f.type(" second");
    QPointer<SharedDescription> entity(f.shared.get());
    SharedDescription::close_and_release(std::move(f.shared));
    // The entity has to outlive its owner's release as long as requests are out, since their
    // answers are handled by it.
    ASSERT_FALSE(entity.isNull());
    // The conflict leaves nothing to write the queued edit back: it is reported, no document is
    // loaded again, and the entity goes once the save in flight has its answer.
    ASSERT_TRUE(test_support::wait_until([&] { return entity.isNull(); }, std::chrono::seconds(10)));
    EXPECT_EQ(f.service.count("POST", compact_path), 1u);
    // Just the initial load, and below just the save that was already on its way: the conflict
    // neither reloads the document nor posts " second".
    EXPECT_EQ(f.service.count("GET", doc_path), 1u);
    EXPECT_EQ(f.service.count("POST", doc_path), 1u);
    const std::string reports = err.text();
    EXPECT_NE(reports.find("compact a shared description"), std::string::npos) << reports;
}

TEST(SharedDescriptionSync, AnEntityLetGoWithNothingToSaveGoesAtOnce) {
    Fixture f;
    f.start_loaded(loaded(5));
    QPointer<SharedDescription> entity(f.shared.get());
    SharedDescription::close_and_release(std::move(f.shared));
    // Checked without waiting, so the entity is destroyed inside the call and not by a deferred
    // deletion.
    EXPECT_TRUE(entity.isNull());
}

TEST(SharedDescriptionSync, EditsTypedWhileTheLoadHadFailedAreWrittenBackByTheNextLoad) {
    Fixture f;
    test_support::StderrCapture quiet;
    // The editor shows the stored text before the shared document exists, so there is something to
    // edit although the load fails.
    f.editor.set_content(paragraph_doc("old"), "");
    f.start_reply(Service::fail(404, "gone"));
    ASSERT_TRUE(test_support::wait_until([&] { return f.shared->load_state() == LoadState::Failed; },
                                         std::chrono::seconds(10)));
    f.editor.core().document.selection = {{0, 3}, {0, 3}};
    f.type(" new");
    f.service.set("GET", doc_path, Service::ok(loaded(2, Json::array(), paragraph_doc("old"))));
    // A resync is what starts the next load after a failure. The edit made meanwhile lives in the
    // editor alone and is carried into the newly loaded document.
    f.shared->on_realtime_event(realtime::RealtimeEvent::Resynced{});
    ASSERT_TRUE(test_support::wait_until([&] { return f.shared->load_state() == LoadState::Loaded; },
                                         std::chrono::seconds(10)));
    EXPECT_EQ(f.editor_text(), "old new\n");
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(1));
    EXPECT_NE(f.posts()[0]["body_doc"].dump().find("old new"), std::string::npos);
}

TEST(SharedDescriptionSync, ACompositionSurvivesARemoteUpdate) {
    Fixture f;
    f.start_loaded(loaded(5, Json::array({{{"id", 1}, {"update", collab::base64::encode(paragraph_update("hello"))}}})));
    auto& core = f.editor.core();
    core.document.selection = {{0, 5}, {0, 5}};
    // The caret inside the composed text is given in UTF-16 units, while the marked range checked
    // below is in bytes of the block: "hello" takes 0 to 5, so "ka" is 5 to 7.
    core.input_replace_and_mark(std::nullopt, "ka", rich_text::Utf16Range{2, 2});
    ASSERT_EQ(core.marked_range, (rich_text::ByteRange{5, 7}));

    // Someone types at the front of the same paragraph while the composition goes on.
    const auto update = peer_edit(f.shared->document(), paragraph_doc("Xhelloka"));
    f.receive("client-doc-update", {{"update", collab::base64::encode(update)}, {"generation", 5}});
    EXPECT_EQ(f.editor_text(), "Xhelloka\n");
    EXPECT_EQ(core.marked_range, (rich_text::ByteRange{6, 8}));
    EXPECT_EQ(core.document.selection.head, (rich_text::TextPosition{0, 8}));
    // The next pre-edit replaces the composed text instead of adding to it.
    core.input_replace_and_mark(std::nullopt, "kan", rich_text::Utf16Range{3, 3});
    EXPECT_EQ(f.editor_text(), "Xhellokan\n");
}

TEST(SharedDescriptionSync, ARemoteUpdateBeforeTheFirstLoadReplyOnlyEntersTheDocument) {
    Fixture f;
    f.editor.set_content(paragraph_doc("local"), "");
    // The delay keeps the load unanswered while the remote update and the typing below take place.
    f.start_reply(Service::ok(loaded(5)).after(std::chrono::milliseconds(200)));
    f.receive("TaskDocumentUpdated", {{"update", collab::base64::encode(paragraph_update("remote"))}});
    // The editor must still show its own text: the remote update waits in the shared document
    // until the load completes and the two are brought together.
    EXPECT_EQ(f.editor_text(), "local\n");
    // Changes while loading are not taken into the document.
    f.type("!");
    EXPECT_EQ(f.shared->broadcast_batch_size(), 0u);
    ASSERT_TRUE(test_support::wait_until([&] { return f.shared->load_state() == LoadState::Loaded; },
                                         std::chrono::seconds(10)));
    // Checks that the early update survived the load, not how the rest of the text came out.
    EXPECT_NE(f.editor_text().find("remote"), std::string::npos) << f.editor_text();
}

TEST(SharedDescriptionSync, AReadOnlyDescriptionBroadcastsSmallUpdatesButNeverSaves) {
    Fixture f;
    f.start_loaded(loaded(5), false);
    f.shared->on_local_update(paragraph_update("seed"));
    // One byte over the broadcast limit, so it would have to be relayed by a save. A read-only
    // client may not save, which is why a single doc-update is expected for the two updates.
    f.shared->on_local_update(update_of_size(4501));
    f.clock.advance(2000);
    EXPECT_EQ(f.events("doc-update").size(), 1u);
    EXPECT_FALSE(f.shared->saving());
    // Typing is not taken into the document either.
    f.type("x");
    f.clock.advance(2000);
    EXPECT_EQ(f.events("doc-update").size(), 1u);
    f.settle();
    EXPECT_EQ(f.service.count("POST", doc_path), 0u);
}

TEST(SharedDescriptionSync, AnUpdateThatDoesNotMergeLeavesTheOthersOfItsBatch) {
    Fixture f;
    f.start_loaded(loaded(5));
    const auto good = paragraph_update("kept");
    test_support::StderrCapture err;
    f.shared->on_local_update(good);
    f.shared->on_local_update(crdt::Bytes{0xff, 0xff, 0xff, 0xff});
    f.clock.advance(40);
    const auto updates = f.events("doc-update");
    // Requires at least one message rather than exactly one, since the good update's place is what
    // matters: it comes first and unchanged.
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(*collab::base64::decode(updates[0]["update"].get<std::string>()), good);
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(1));
    // The post equals the good update byte for byte, so nothing of the undecodable one was merged
    // into it.
    EXPECT_EQ(*collab::base64::decode(f.posts()[0]["update"].get<std::string>()), good);
    // The update that does not decode is never posted: it is dropped with a report, and the
    // edits after it are saved merged again.
    ASSERT_TRUE(f.wait_idle());
    f.type("a");
    f.type("b");
    f.clock.advance(1000);
    ASSERT_TRUE(f.wait_posts(2));
    ASSERT_TRUE(f.wait_idle());
    // Goes beyond the 5 s retry delay, so a dropped update that had been put back for a retry
    // would show up as a third POST.
    f.clock.advance(10'000);
    f.settle();
    EXPECT_EQ(f.service.count("POST", doc_path), 2u);
    EXPECT_NE(f.posts()[1]["body_doc"].dump().find("ab"), std::string::npos);
    EXPECT_FALSE(f.shared->saving());
    const std::string reports = err.text();
    EXPECT_NE(reports.find("save a shared description"), std::string::npos) << reports;
}

TEST(SharedDescriptionSync, ASaveReplyCarriesTheNewExcerpt) {
    Fixture f;
    f.start_loaded(loaded(5));
    QString excerpt;
    QObject::connect(f.shared.get(), &SharedDescription::excerpt, [&](const QString& text) { excerpt = text; });
    f.type("a");
    Q_EMIT f.editor.editor_event(rich_text::RichEditorEvent::Blur);  // saves at once
    // The clock has not moved, so the blur and not the save timer sent this request.
    ASSERT_TRUE(f.wait_posts(1));
    ASSERT_TRUE(f.wait_idle());
    // The text comes from the reply scripted in the Fixture's constructor, not from what was
    // typed.
    EXPECT_EQ(excerpt, "saved");
    EXPECT_FALSE(f.shared->saving());
}

// Seeding takes both an empty update history and a stored description with content. Stored updates
// win over body_doc; seeding on top of them would put the text in twice.
TEST(SharedDescriptionSync, AnEmptyHistoryIsSeededFromTheStoredDescription) {
    struct Case {
        const char* name;
        Json updates;
        Json body_doc;
        bool seeds;
    };
    const Case cases[] = {
        {"empty history", Json::array(), paragraph_doc("from the task"), true},
        {"empty content", Json::array(), {{"type", "doc"}, {"content", Json::array()}}, false},
        {"stored updates", Json::array({{{"id", 1}, {"update", collab::base64::encode(paragraph_update("stored"))}}}),
         paragraph_doc("from the task"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.start_loaded(loaded(5, c.updates, c.body_doc));
        // Long enough for a seed's broadcast and too short for its save, so saving() still tells
        // whether one is pending.
        f.clock.advance(40);
        EXPECT_EQ(f.events("doc-update").size(), c.seeds ? 1u : 0u);
        EXPECT_EQ(f.shared->saving(), c.seeds);
        if (c.seeds) {
            EXPECT_EQ(f.editor_text(), "from the task\n");
        }
    }
}

TEST(SharedDescriptionSync, PresenceIsRenewedAndForgottenBySilenceOrWhenTheUserLeaves) {
    Fixture f;
    f.start_loaded(loaded(5, Json::array({{{"id", 1}, {"update", collab::base64::encode(paragraph_update("text"))}}})));
    auto other_doc = collab::new_doc(42);
    // The other participant is a real Presence on a document of its own, so the messages heard
    // here have the encoding a second client would send.
    collab::Presence other(other_doc, Json{{"id", "u2"}, {"name", "Bo"}, {"color", "#00ff00"}});
    const auto hear_other = [&] { f.receive("client-awareness", {{"state", *other.encode_base64()}}); };
    hear_other();
    ASSERT_EQ(f.shared->peers().size(), 1u);

    // The focused editor publishes its cursor.
    f.editor.set_focused(true);
    // Takes the newest awareness message, since the load may have published a state without a
    // cursor before.
    const auto state = crdt::Awareness::decode_update(*collab::base64::decode(f.events("awareness").back()["state"].get<std::string>()));
    ASSERT_TRUE(state);
    const Json published = Json::parse((*state)[0].state_json);
    EXPECT_TRUE(published["cursor"].contains("anchor")) << published.dump();
    EXPECT_EQ(published["user"]["id"], "u1");

    // Every 15 s the local state goes out again; a peer silent for more than 30 s is forgotten.
    const auto sent_before = f.events("awareness").size();
    f.clock.advance(15'000);
    EXPECT_EQ(f.events("awareness").size(), sent_before + 1);
    f.clock.advance(15'000);
    // At exactly 30 s of silence the peer is kept, as the limit has to be exceeded. The next
    // round, at 45 s, is the first to find it too old.
    EXPECT_EQ(f.shared->peers().size(), 1u);
    f.clock.advance(15'000);
    EXPECT_TRUE(f.shared->peers().empty());

    // A user who leaves the channel takes their cursors along at once.
    other.set_local_state();
    hear_other();
    ASSERT_EQ(f.shared->peers().size(), 1u);
    // The first list puts u2 in the channel, so that the following one without u2 reads as a
    // departure.
    f.shared->on_realtime_event(realtime::RealtimeEvent::Members{f.shared->channel(), {{"u1", Json()}, {"u2", Json()}}});
    f.shared->on_realtime_event(realtime::RealtimeEvent::Members{f.shared->channel(), {{"u1", Json()}}});
    EXPECT_TRUE(f.shared->peers().empty());
}

TEST(SharedDescriptionSync, PeersChangedFollowsParticipantsWithoutACursor) {
    Fixture f;
    f.start_loaded(loaded(5));
    // Counts signals over the whole test, so each expected number also shows that the steps in
    // between raised none.
    int changes = 0;
    QObject::connect(f.shared.get(), &SharedDescription::peers_changed, [&] { ++changes; });
    auto other_doc = collab::new_doc(42);
    // Their editor has no focus: no cursor ever moves.
    collab::Presence other(other_doc, Json{{"id", "u2"}, {"name", "Bo"}, {"color", "#00ff00"}});
    const auto hear_other = [&] { f.receive("client-awareness", {{"state", *other.encode_base64()}}); };
    // Every call hands over the complete member list and does not add to the last one:
    // enter({"u1"}) after enter({"u1", "u2"}) means that u2 has left.
    const auto enter = [&](std::vector<std::string> ids) {
        std::map<std::string, Json> members;
        for (const auto& id : ids) members[id] = Json();
        f.shared->on_realtime_event(realtime::RealtimeEvent::Members{f.shared->channel(), members});
    };

    hear_other();
    ASSERT_EQ(f.shared->peers().size(), 1u);
    EXPECT_EQ(changes, 1) << "joined";
    hear_other();
    EXPECT_EQ(changes, 1) << "the same state again";
    // A single advance that runs three 15 s rounds; the peer's disappearance must still be
    // signalled once.
    f.clock.advance(45'000);
    EXPECT_TRUE(f.shared->peers().empty());
    EXPECT_EQ(changes, 2) << "fell silent";
    enter({"u1", "u2"});
    other.set_local_state();
    hear_other();
    // Also shows that the member list before it raised no signal, since the peer's return alone
    // accounts for the step from 2 to 3.
    EXPECT_EQ(changes, 3) << "came back";
    enter({"u1"});
    EXPECT_TRUE(f.shared->peers().empty());
    EXPECT_EQ(changes, 4) << "left the channel";
}

// Hands the client events one fixture sent since `from` to the other, as the channel does.
std::size_t relay(Fixture& source, Fixture& target, std::size_t from) {
    // The end is taken before delivery and returned as the next starting point, so successive
    // calls pass on each event once and in order.
    const std::size_t end = source.sent.size();
    for (std::size_t i = from; i < end; ++i) target.receive("client-" + source.sent[i].event, source.sent[i].data);
    return end;
}

TEST(SharedDescriptionSync, TwoClientsTypingAtOnceEndWithTheSameText) {
    const Json stored = Json::array({{{"id", 1}, {"update", collab::base64::encode(paragraph_update("shared"))}}});
    Fixture a;
    Fixture b;
    a.start_loaded(loaded(5, stored));
    b.start_loaded(loaded(5, stored));
    // Starts after the events of the load, so the exchange consists of what the typing causes and
    // the answers to it.
    std::size_t from_a = a.sent.size();
    std::size_t from_b = b.sent.size();
    a.editor.core().document.selection = {{0, 0}, {0, 0}};
    b.editor.core().document.selection = {{0, 6}, {0, 6}};
    for (const char* letter : {"1", "2", "3"}) {
        // Both type before either hears of the other.
        a.type(letter);
        b.type(letter);
        // Expires the 40 ms batch of each client, so the letter is ready to be relayed.
        a.clock.advance(40);
        b.clock.advance(40);
        from_a = relay(a, b, from_a);
        from_b = relay(b, a, from_b);
    }
    EXPECT_EQ(a.editor_text(), "123shared123\n");
    EXPECT_EQ(b.editor_text(), a.editor_text());
    // Equal state vectors show that both hold the same operations; equal text alone could also
    // come from different histories.
    EXPECT_EQ(collab::state_vector(a.shared->document()), collab::state_vector(b.shared->document()));
    // Each kept its own caret where it was typing.
    EXPECT_EQ(a.editor.document().selection.head, (rich_text::TextPosition{0, 3}));
    // The caret began at 6 and moved by 3 for the other client's letters in front and by 3 for its
    // own: 12.
    EXPECT_EQ(b.editor.document().selection.head, (rich_text::TextPosition{0, 12}));
}

// For a comment the ability alone decides, and the load state plays no part. For a description the
// ability must be there and the shared document must not be loading: a failed load or no shared
// document still allows editing.
TEST(SharedDescriptionSync, TextEditingFollowsTheAbilityAndTheLoadState) {
    struct Case {
        const char* name;
        Json abilities;
        bool comment;
        std::optional<LoadState> shared;  // none: no shared description
        bool allowed;
    };
    const Case cases[] = {
        {"comment, all", {{"comments_create", "all"}}, true, std::nullopt, true},
        {"comment, own", {{"comments_create", "own"}}, true, LoadState::Loading, true},
        {"comment, false", {{"comments_create", false}}, true, std::nullopt, false},
        {"comment, other text", {{"comments_create", "some"}}, true, std::nullopt, false},
        {"comment, number", {{"comments_create", 1}}, true, std::nullopt, false},
        {"description, no shared", {{"tasks_description", true}}, false, std::nullopt, true},
        {"description, loading", {{"tasks_description", true}}, false, LoadState::Loading, false},
        {"description, failed", {{"tasks_description", true}}, false, LoadState::Failed, true},
        {"description, loaded", {{"tasks_description", "own"}}, false, LoadState::Loaded, true},
        {"description, missing", {{"comments_create", true}}, false, LoadState::Loaded, false},
    };
    test_support::StderrCapture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.shared) {
            // A load still under way is one whose answer never comes while the case looks.
            f.start_reply(*c.shared == LoadState::Failed    ? Service::fail(404, "gone")
                          : *c.shared == LoadState::Loading ? test_support::Reply::hang()
                                                            : Service::ok(loaded(5)));
            // The loading case is not waited for: its answer never comes, so the entity simply
            // stays in the state in which it began.
            if (*c.shared != LoadState::Loading) {
                ASSERT_TRUE(test_support::wait_until([&] { return f.shared->load_state() == *c.shared; },
                                                     std::chrono::seconds(10)));
            }
        }
        const auto granted = sdk::decode<abilities::Abilities>(c.abilities);
        ASSERT_TRUE(granted);
        EXPECT_EQ(task_abilities::text_edit_allowed(*granted, c.comment, f.shared.get()), c.allowed);
    }
}

}  // namespace
