// Relative positions and awareness, checked against the reference peer where it has an answer.

#include <gtest/gtest.h>

#include "crdt/awareness.h"
#include "crdt/relative_position.h"
#include "peer_process.h"

using namespace crdt;
using namespace crdt_test;

namespace {

bool peer_ready() {
    if (!peer().available()) {
        ADD_FAILURE() << peer().problem();
        return false;
    }
    return true;
}

TEST(RelativePosition, MatchesThePeerInJsonBinaryAndResolution) {
    if (!peer_ready()) return;
    // Text from two clients with a deletion, so that positions fall on split and deleted items.
    Doc a(DocOptions{.client_id = 31});
    Doc b(DocOptions{.client_id = 32});
    a.get_text("text").insert(0, "ab\xf0\x9f\x98\x80" "cdef");
    ASSERT_TRUE(b.apply_update(a.encode_state_as_update()));
    b.get_text("text").insert(3 + 1, "XY");
    b.get_text("text").remove_range(1, 1);
    ASSERT_TRUE(a.apply_update(b.encode_state_as_update()));
    peer().call({{"op", "new"}, {"id", "rp"}, {"client", 33}});
    peer().call({{"op", "apply"}, {"id", "rp"}, {"update", base64_encode(a.encode_state_as_update())}});

    Text text = a.get_text("text");
    std::vector<RelativePosition> kept;
    for (std::int64_t assoc : {0, -1}) {
        for (std::uint32_t i = 0; i <= text.length(); ++i) {
            auto rp = create_relative_position_from_type_index(text.raw(), i, assoc);
            auto theirs = peer().call({{"op", "relpos"}, {"id", "rp"}, {"index", i}, {"assoc", assoc}});
            EXPECT_EQ(json::parse(relative_position_to_json(rp)), theirs["json"]) << i << "/" << assoc;
            EXPECT_EQ(base64_encode(encode_relative_position(rp)), theirs["bin"]) << i << "/" << assoc;
            auto abs = create_absolute_position_from_relative_position(rp, a);
            ASSERT_TRUE(abs);
            EXPECT_EQ(abs->type, text.raw());
            EXPECT_EQ(json(abs->index), theirs["index"]) << i << "/" << assoc;
            auto decoded = decode_relative_position(encode_relative_position(rp));
            ASSERT_TRUE(decoded);
            // The binary form names only the item when there is one.
            EXPECT_EQ(decoded->item, rp.item);
            EXPECT_EQ(decoded->assoc, rp.assoc);
            if (!rp.item) {
                EXPECT_EQ(*decoded, rp);
            }
            kept.push_back(rp);
        }
    }
    // After more edits on both sides the kept positions resolve alike.
    a.get_text("text").insert(0, "0123");
    a.get_text("text").remove_range(6, 2);
    peer().call({{"op", "apply"}, {"id", "rp"}, {"update", base64_encode(a.encode_state_as_update())}});
    for (const auto& rp : kept) {
        auto ours = create_absolute_position_from_relative_position(rp, a);
        auto theirs = peer().call({{"op", "relpos"}, {"id", "rp"}, {"index", 0}, {"assoc", 0},
                                   {"json", json::parse(relative_position_to_json(rp))}});
        ASSERT_TRUE(ours);
        EXPECT_EQ(json(ours->index), theirs["index"]) << relative_position_to_json(rp);
    }
}

TEST(RelativePosition, ScopesAndJsonEdgeCases) {
    Doc doc(DocOptions{.client_id = 4});
    auto frag = doc.get_xml_fragment("default");
    XmlElement p;
    XmlText t;
    doc.transact([&](Transaction& txn) {
        p = frag.insert_element(txn, 0, "paragraph");
        t = p.insert_text(txn, 0);
    });
    // An empty nested type: its own id is the scope.
    auto rp = create_relative_position_from_type_index(t.raw(), 0, -1);
    EXPECT_EQ(relative_position_to_json(rp), "{\"type\":{\"client\":4,\"clock\":1},\"assoc\":-1}");
    auto abs = create_absolute_position_from_relative_position(rp, doc);
    ASSERT_TRUE(abs);
    EXPECT_EQ(abs->type, t.raw());
    EXPECT_EQ(abs->index, 0u);
    // The end of a root: its name is the scope.
    auto end = create_relative_position_from_type_index(frag.raw(), 1, 0);
    EXPECT_EQ(relative_position_to_json(end), "{\"tname\":\"default\",\"assoc\":0}");
    EXPECT_EQ(create_absolute_position_from_relative_position(end, doc)->index, 1u);

    struct Case {
        const char* json;
        std::optional<std::string> normalised;  // nothing: refused
    };
    for (const auto& c : std::vector<Case>{
             {R"({"tname":"default","assoc":-1})", R"({"tname":"default","assoc":-1})"},
             {R"({"item":null,"type":{"client":5,"clock":7}})", R"({"type":{"client":5,"clock":7},"assoc":0})"},
             {R"({"item":{"client":-5,"clock":7},"assoc":0})", std::nullopt},
             {R"({"item":{"client":5},"assoc":0})", std::nullopt},
             {R"({"assoc":0})", std::nullopt},
             {R"([1])", std::nullopt},
             {R"(not json)", std::nullopt}}) {
        auto r = relative_position_from_json(c.json);
        ASSERT_EQ(r.has_value(), c.normalised.has_value()) << c.json;
        if (r) {
            EXPECT_EQ(relative_position_to_json(*r), *c.normalised) << c.json;
        }
    }
    // An item that the document does not have resolves to nothing.
    RelativePosition unknown;
    unknown.item = Id{999, 3};
    EXPECT_FALSE(create_absolute_position_from_relative_position(unknown, doc));
    EXPECT_FALSE(decode_relative_position(Bytes{0x07}));
}

TEST(AwarenessState, InteroperatesWithThePeer) {
    if (!peer_ready()) return;
    const std::string state = R"({"user":{"id":"u1","name":"Ann","color":"#f00"},"cursor":null})";
    Awareness ours(5, 1000);
    ours.set_local_state(state, 1000);
    // The same state at the same clock encodes exactly as the peer encodes it.
    auto same = peer().call({{"op", "awareness"}, {"client", 5}, {"state", state}});
    EXPECT_EQ(base64_encode(ours.encode_update({5})), same["update"]);

    auto theirs = peer().call({{"op", "awareness"}, {"client", 9}, {"state", {{"cursor", 3}}},
                               {"apply", base64_encode(ours.encode_update({5}))}});
    EXPECT_EQ(theirs["states"]["5"], json::parse(state));
    auto applied = ours.apply_update(base64_decode(theirs["update"]), 2000);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->added, std::vector<ClientId>{9});
    EXPECT_EQ(json::parse(ours.states().at(9)), json({{"cursor", 3}}));
}

TEST(AwarenessState, ClockAndTimeoutRules) {
    Awareness aw(1, 0);
    auto update_of = [](ClientId c, std::uint32_t clock, const std::string& s) {
        Encoder e;
        e.write_var_uint(1);
        e.write_var_uint(c);
        e.write_var_uint(clock);
        e.write_string(s);
        return e.take();
    };
    ASSERT_TRUE(aw.apply_update(update_of(2, 3, "{\"a\":1}"), 100));
    EXPECT_EQ(aw.states().at(2), "{\"a\":1}");
    // An older or equal clock with a state is ignored; a newer one replaces.
    ASSERT_TRUE(aw.apply_update(update_of(2, 2, "{\"a\":0}"), 200));
    ASSERT_TRUE(aw.apply_update(update_of(2, 3, "{\"a\":0}"), 200));
    EXPECT_EQ(aw.states().at(2), "{\"a\":1}");
    // The same clock with null removes.
    auto removed = aw.apply_update(update_of(2, 3, "null"), 300);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->removed, std::vector<ClientId>{2});
    EXPECT_FALSE(aw.states().count(2));
    EXPECT_EQ(aw.entries().at(2).clock, 3u);
    // Nobody else removes the local state: the local clock rises instead.
    ASSERT_TRUE(aw.apply_update(update_of(1, 5, "null"), 400));
    EXPECT_EQ(aw.local_state(), "{}");
    EXPECT_EQ(aw.entries().at(1).clock, 6u);
    // Malformed updates change nothing.
    auto entries = aw.entries().size();
    EXPECT_FALSE(aw.apply_update(Bytes{0x02, 0x03}, 500));
    EXPECT_EQ(aw.entries().size(), entries);

    // Timeouts: a remote client at exactly the timeout is removed, one just inside stays; the
    // local state is renewed after half of it.
    Awareness t(1, 0);
    ASSERT_TRUE(t.apply_update(update_of(7, 1, "{}"), 0));
    ASSERT_TRUE(t.apply_update(update_of(8, 1, "{}"), 1));
    auto gone = t.check_timeouts(Awareness::outdated_timeout_ms);
    EXPECT_EQ(gone.removed, std::vector<ClientId>{7});
    EXPECT_TRUE(t.states().count(8));
    EXPECT_EQ(t.entries().at(1).clock, 1u) << "local state renewed";
    // Removing keeps the entry; the local one is written as null with a higher clock.
    t.remove_states({1, 8}, 40000);
    EXPECT_EQ(t.entries().at(8).clock, 1u);
    EXPECT_EQ(t.encode_update({1}), update_of(1, 2, "null"));
    EXPECT_TRUE(t.states().empty());
}

}  // namespace
