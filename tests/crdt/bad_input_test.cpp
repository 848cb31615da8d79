// Truncated, malformed and hostile updates are refused and leave the document as it was; random
// bytes and random mutations of real updates never crash the readers.

#include <gtest/gtest.h>

#include <random>

#include "crdt/doc.h"

using namespace crdt;

namespace {

// A document with text, XML and map content from two clients, some of it deleted.
struct Fixture {
    Doc doc{DocOptions{.client_id = 77}};
    // One entry per transaction, in the order they ran, so updates[0] comes from the first text
    // insert. The tests apply that one to an empty document, which works because it depends on
    // nothing earlier.
    std::vector<Bytes> updates;

    Fixture() {
        // Registered before the first edit so that no update is missed. The callback captures
        // this, so the fixture must stay at one address for as long as doc runs transactions.
        doc.observe_after_transaction([this](const Transaction& t) { updates.push_back(t.encode_update()); });
        auto text = doc.get_text("text");
        text.insert(0, "hello \xf0\x9f\x98\x80 world");
        text.format(0, 5, Attributes{{"bold", Any(true)}});
        text.remove_range(2, 3);
        doc.transact([&](Transaction& txn) {
            auto frag = doc.get_xml_fragment("xml");
            auto el = frag.insert_element(txn, 0, "paragraph");
            el.set_attribute(txn, "level", Any(Any::Map{{"n", Any(1.5)}}));
            el.insert_text(txn, 0).insert(txn, 0, "x");
            doc.get_map("map").set(txn, "k", Any(Any::Array{Any(1), Any("s"), Any(nullptr)}));
        });
        Doc other(DocOptions{.client_id = 78});
        EXPECT_TRUE(other.apply_update(doc.encode_state_as_update()));
        // Registered only after the full state has been loaded, so that loading it is not
        // recorded; the insert below is the first thing this observer sees.
        other.observe_after_transaction([this](const Transaction& t) { updates.push_back(t.encode_update()); });
        other.get_text("text").insert(1, "Z");
        EXPECT_TRUE(doc.apply_update(updates.back()));
    }
};

// The encoded state covers the xml and map roots too, which the text alone would miss. Comparing
// whole snapshots is how the tests show that a refused update had no effect.
struct Snapshot {
    Bytes state;
    Bytes sv;
    std::string text;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(Doc& d) { return {d.encode_state_as_update(), d.encode_state_vector(), d.get_text("text").to_string()}; }

TEST(BadInput, MalformedUpdatesAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool well_formed = false;  // decodes, but can never be integrated
    };
    // Entries not marked well_formed have to fail while being decoded, so the functions that work
    // on bytes without a document must refuse them too.
    std::vector<Case> cases{
        {"empty", {}},
        {"only a section count", {0x01}},
        {"huge section count", {0xff, 0xff, 0xff, 0xff, 0x0f, 0x00}},
        {"huge struct count", {0x01, 0xff, 0xff, 0xff, 0x7f, 0x05, 0x00, 0x00}},
        {"huge string length", {0x01, 0x01, 0x05, 0x00, 0x04, 0x01, 0x01, 't', 0xff, 0xff, 0xff, 0x7f, 'a', 0x00}},
        {"unknown content ref", {0x01, 0x01, 0x05, 0x00, 0x0b, 0x01, 0x01, 't', 0x00, 0x00}},
        {"unknown type ref", {0x01, 0x01, 0x05, 0x00, 0x07, 0x01, 0x01, 't', 0x09, 0x00}},
        {"unknown any tag", {0x01, 0x01, 0x05, 0x00, 0x08, 0x01, 0x01, 't', 0x01, 0x10, 0x00}},
        {"zero-length struct", {0x01, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00}},
        {"origin is the item itself", {0x01, 0x01, 0x05, 0x03, 0x84, 0x05, 0x03, 0x01, 'a', 0x00}, true},
        {"origin later in its own client", {0x01, 0x01, 0x05, 0x00, 0x84, 0x05, 0x09, 0x01, 'a', 0x00}, true},
        {"start clock beyond 32 bits", {0x01, 0x01, 0x05, 0x80, 0x80, 0x80, 0x80, 0x20, 0x00, 0x01, 0x00}},
        {"length runs past 32 bits", {0x01, 0x01, 0x05, 0xfe, 0xff, 0xff, 0xff, 0x0f, 0x00, 0x05, 0x00}},
        {"deleted range past 32 bits", {0x00, 0x01, 0x05, 0x01, 0x01, 0xff, 0xff, 0xff, 0xff, 0x0f}},
        {"invalid UTF-8", {0x01, 0x01, 0x05, 0x00, 0x04, 0x01, 0x01, 't', 0x02, 0xc3, 0x28, 0x00}},
        {"malformed JSON content", {0x01, 0x01, 0x05, 0x00, 0x02, 0x01, 0x01, 't', 0x01, 0x01, '{', 0x00}},
        {"integer of eleven bytes", {0x01, 0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
    };
    Fixture f;
    Snapshot before = snapshot(f.doc);
    for (const auto& c : cases) {
        auto r = f.doc.apply_update(c.bytes);
        EXPECT_FALSE(r) << c.name;
        EXPECT_EQ(snapshot(f.doc), before) << c.name;
        // Merging, reading a state vector and diffing do not integrate anything, so an impossible
        // origin gives them no reason to fail.
        if (c.well_formed) continue;
        // A good update is put first: one malformed input has to fail the whole merge instead of
        // being dropped from it.
        EXPECT_FALSE(merge_updates({f.updates[0], c.bytes})) << c.name;
        EXPECT_FALSE(encode_state_vector_from_update(c.bytes)) << c.name;
        EXPECT_FALSE(diff_update(c.bytes, Bytes{0})) << c.name;
    }
    // A peer's malformed state vector is reported, not answered with a partial update.
    EXPECT_FALSE(f.doc.try_encode_state_as_update(Bytes{0x02, 0x05}));
    // This variant has no error to return and gives no bytes at all. That differs from a valid
    // update without content, which is the two bytes 0, 0.
    EXPECT_TRUE(f.doc.encode_state_as_update(Bytes{0x02, 0x05}).empty());
    EXPECT_EQ(*f.doc.try_encode_state_as_update(Bytes{0x00}), f.doc.encode_state_as_update());
    // Every strict prefix of a real update is truncated.
    Bytes full = f.doc.encode_state_as_update();
    // The same document takes each prefix in turn, so the loop also shows that refused input does
    // not pile up inside it.
    Doc fresh(DocOptions{.client_id = 1});
    for (std::size_t n = 0; n < full.size(); ++n) {
        EXPECT_FALSE(fresh.apply_update(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
        EXPECT_EQ(fresh.encode_state_as_update(), (Bytes{0, 0})) << n;
    }
}

// Flips, inserts, removes and truncates bytes of real updates, and feeds pure noise too.
Bytes mutate(const Bytes& in, std::mt19937& rng) {
    Bytes b = in;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        switch (rng() % 6) {
            case 0:
                // The empty check comes before the modulo, as an earlier edit may have removed all
                // bytes and a remainder by zero is undefined.
                if (!b.empty()) b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                if (!b.empty()) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
                break;
            // size + 1 lets the new byte land at the end too, and gives position 0 for an empty
            // input, so this edit needs no check.
            case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(rng() % (b.size() + 1)), static_cast<std::uint8_t>(rng())); break;
            case 3:
                if (!b.empty()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(rng() % b.size()));
                break;
            case 4:
                if (!b.empty()) b.resize(rng() % b.size());
                break;
            default: {
                // 0x7f is the largest value a one-byte variable-length integer holds and 0x80 the
                // lowest byte that announces another one. The 9 below is the length of this table
                // and has to change with it.
                static const std::uint8_t interesting[] = {0x00, 0x7f, 0x80, 0xff, 0x0a, 0x07, 0x08, 0x84, 0xc4};
                if (!b.empty()) b[rng() % b.size()] = interesting[rng() % 9];
            }
        }
    }
    return b;
}

TEST(BadInput, RandomInputNeverCrashesAndRefusalsChangeNothing) {
    Fixture f;
    std::vector<Bytes> corpus = f.updates;
    corpus.push_back(f.doc.encode_state_as_update());
    // A fixed seed repeats the same inputs on each run, so the case number in a failure message is
    // enough to find the input again.
    std::mt19937 rng(1234);
    int accepted = 0;
    for (int i = 0; i < 6000; ++i) {
        Bytes input;
        // One input in ten, 600 of 6000, is noise of up to 63 bytes; the others start from a real
        // or earlier accepted update.
        if (i % 10 == 0) {
            input.resize(rng() % 64);
            for (auto& x : input) x = static_cast<std::uint8_t>(rng());
        } else {
            input = mutate(corpus[rng() % corpus.size()], rng);
        }
        Doc target(DocOptions{.client_id = 500});
        // Even cases meet existing content and odd ones an empty document. All noise falls on even
        // numbers, so this target has content whenever noise is applied to it.
        if (i % 2 == 0) {
            ASSERT_TRUE(target.apply_update(f.updates[0]));
        }
        Snapshot before = snapshot(target);
        auto r = target.apply_update(input);
        if (!r) {
            ASSERT_EQ(snapshot(target), before) << "refused input changed the document, case " << i;
            // An error without "malformed" in its message is taken as coming from integration
            // instead of decoding, and counts as a failure.
            ASSERT_NE(r.error().message.find("malformed"), std::string::npos)
                << "input decoded but failed while integrating, case " << i << ": " << r.error().message;
        } else {
            ++accepted;
            // Whatever was accepted still encodes into something a fresh document reads back.
            // Origins made up by a mutation need not place items alike in every integration
            // order, so the content itself is not compared.
            Bytes state = target.encode_state_as_update();
            Doc copy(DocOptions{.client_id = 501});
            ASSERT_TRUE(copy.apply_update(state)) << "case " << i;
            ASSERT_EQ(copy.encode_state_vector(), target.encode_state_vector()) << "case " << i;
            // A mutated update that came to be accepted is kept in the corpus.
            if (corpus.size() < 200) corpus.push_back(input);
        }
        auto merged = merge_updates({input, corpus[rng() % corpus.size()], input});
        if (merged) {
            // The result of applying is ignored, as merged made-up structs may be refused; what
            // counts is that the merged bytes can be read again.
            Doc m(DocOptions{.client_id = 502});
            (void)m.apply_update(*merged);
            ASSERT_TRUE(encode_state_vector_from_update(*merged)) << "case " << i;
        }
    }
    // Without this floor the test could pass with nearly all input refused, leaving integration
    // untested.
    EXPECT_GT(accepted, 100) << "mutations too destructive to exercise integration";
}

TEST(BadInput, DeeplyNestedTypesDoNotExhaustTheStack) {
    // Each level is an XML element inside the previous one; deleting the outermost element
    // deletes and collects them all.
    Doc doc(DocOptions{.client_id = 1});
    auto frag = doc.get_xml_fragment("x");
    doc.transact([&](Transaction& txn) {
        XmlFragment parent = frag;
        // Each new element becomes the parent of the next, giving a chain 200000 deep. Code that
        // recursed once per level would run out of stack.
        for (int i = 0; i < 200000; ++i) parent = parent.insert_element(txn, 0, "d");
    });
    Doc copy(DocOptions{.client_id = 2});
    ASSERT_TRUE(copy.apply_update(doc.encode_state_as_update()));
    doc.transact([&](Transaction& txn) { frag.remove_range(txn, 0, 1); });
    ASSERT_TRUE(copy.apply_update(doc.encode_state_as_update()));
    EXPECT_EQ(copy.get_xml_fragment("x").length(), 0u);
    EXPECT_EQ(copy.encode_state_as_update(), doc.encode_state_as_update());
}

}  // namespace
