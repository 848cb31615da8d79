// Differential tests against the reference peer: documents on both sides edit concurrently,
// exchange their updates in random orders with duplicates and gaps, and must end byte-identical.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crdt/doc.h"
#include "doc_dump.h"

using namespace crdt;
using namespace crdt_test;

namespace {

// ADD_FAILURE records the problem but does not end the test, so callers check available() again
// and return by themselves.
PeerProcess& live_peer() {
    auto& p = peer();
    if (!p.available()) ADD_FAILURE() << p.problem();
    return p;
}

// One participant: a document here or in the peer.
struct Participant {
    std::string id;
    ClientId client;
    std::unique_ptr<Doc> doc;  // null for a peer document
    // Shared with the observer that fills it. Moving the participant into parts_, or that vector
    // growing, leaves the callback pointing at the same outbox.
    std::shared_ptr<std::vector<Bytes>> outbox = std::make_shared<std::vector<Bytes>>();

    bool local() const { return doc != nullptr; }
};

// Holds the participants and a pool of the updates they have produced. Edits reach the pool
// through collect(), and the deliver functions hand updates out from there; nothing is taken out,
// so old updates are delivered again. Random choices here come from rng_, so the seed determines
// them.
class Network {
public:
    explicit Network(unsigned seed) : rng_(seed) {}

    void add(bool here, ClientId client) {
        Participant p;
        // The counter keeps ids apart within one network; the random part separates them from ids
        // that other networks used for documents in the peer.
        p.id = "d" + std::to_string(next_++) + "_" + std::to_string(rng_());
        p.client = client;
        if (here) {
            p.doc = std::make_unique<Doc>(DocOptions{.client_id = client});
            auto outbox = p.outbox;
            p.doc->observe_after_transaction([outbox](const Transaction& txn) {
                // Without the local() test an applied update would go back into the pool, and
                // settle() would see it grow with content that is not new.
                if (txn.local() && txn.has_changes()) outbox->push_back(txn.encode_update());
            });
        } else {
            peer().call({{"op", "new"}, {"id", p.id}, {"client", client}});
        }
        parts_.push_back(std::move(p));
    }

    void edit_all(int max_ops) {
        for (auto& p : parts_) {
            json ops = json::array();
            int n = 1 + static_cast<int>(rng_() % static_cast<unsigned>(max_ops));
            // Both kinds of participant get their edits from this generator; only where the edits
            // are executed differs.
            for (int i = 0; i < n; ++i) ops.push_back(random_edit(rng_));
            if (p.local()) {
                for (const auto& op : ops) apply_edit(*p.doc, op);
            } else {
                peer().call({{"op", "edit"}, {"id", p.id}, {"ops", ops}});
            }
        }
        collect();
    }

    // Moves every participant's new updates into the shared pool.
    void collect() {
        for (auto& p : parts_) {
            if (p.local()) {
                for (auto& u : *p.outbox) pool_.push_back(std::move(u));
                p.outbox->clear();
            } else {
                auto r = peer().call({{"op", "take_updates"}, {"id", p.id}});
                for (const auto& u : r["updates"]) pool_.push_back(base64_decode(u.get<std::string>()));
            }
        }
    }

    // ASSERT_TRUE only leaves this function, so the tests check HasFatalFailure() after
    // delivering.
    void deliver(Participant& p, const Bytes& update) {
        if (p.local()) {
            auto r = p.doc->apply_update(update);
            ASSERT_TRUE(r) << r.error().message;
        } else {
            auto r = peer().call({{"op", "apply"}, {"id", p.id}, {"update", base64_encode(update)}});
            ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
        }
    }

    // Each participant receives a random part of the pool, shuffled, some twice.
    void deliver_some() {
        for (auto& p : parts_) {
            // Leaves out about a third of the pool, so updates can arrive without what they build
            // on.
            std::vector<std::size_t> picks;
            for (std::size_t i = 0; i < pool_.size(); ++i)
                if (rng_() % 3 != 0) picks.push_back(i);
            // A quarter as many picks are added again: 8 picks get 2 repeats. With no picks n is
            // 0, so the remainder by zero is not reached.
            for (std::size_t k = 0, n = picks.size() / 4; k < n; ++k) picks.push_back(picks[rng_() % picks.size()]);
            std::shuffle(picks.begin(), picks.end(), rng_);
            for (auto i : picks) deliver(p, pool_[i]);
        }
        collect();
    }

    // Delivers everything until no participant produces anything new.
    void settle() {
        // Redelivers the whole pool in a new order per participant. A round that adds nothing to
        // the pool ends the loop; five rounds are the limit, and reaching it raises no failure
        // here.
        for (int round = 0; round < 5; ++round) {
            std::size_t before = pool_.size();
            for (auto& p : parts_) {
                std::vector<std::size_t> order(pool_.size());
                for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
                std::shuffle(order.begin(), order.end(), rng_);
                for (auto i : order) deliver(p, pool_[i]);
            }
            collect();
            if (pool_.size() == before) return;
        }
    }

    Bytes state(Participant& p) {
        if (p.local()) return p.doc->encode_state_as_update();
        return base64_decode(peer().call({{"op", "state"}, {"id", p.id}})["update"]);
    }
    Bytes sv(Participant& p) {
        if (p.local()) return p.doc->encode_state_vector();
        return base64_decode(peer().call({{"op", "sv"}, {"id", p.id}})["sv"]);
    }
    json dump(Participant& p) {
        if (p.local()) return dump_doc(*p.doc);
        return peer().call({{"op", "dump"}, {"id", p.id}})["dump"];
    }

    // add() may reallocate this vector, so references to participants are only good until the next
    // add().
    std::vector<Participant>& parts() { return parts_; }
    std::vector<Bytes>& pool() { return pool_; }
    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
    std::vector<Participant> parts_;
    std::vector<Bytes> pool_;
    int next_ = 0;
};

class Differential : public ::testing::TestWithParam<unsigned> {};

TEST_P(Differential, ConcurrentEditsConvergeByteForByte) {
    if (!live_peer().available()) return;
    Network net(GetParam());
    net.add(true, 101);
    net.add(true, 7);
    net.add(false, 55);
    // 3000000000 is above 2^31 - 1, so a client id squeezed into a signed 32-bit integer would
    // show up as a difference.
    net.add(false, 3000000000ull);
    Bytes earlier_sv;
    for (int round = 0; round < 6; ++round) {
        net.edit_all(4);
        net.deliver_some();
        if (HasFatalFailure()) return;
        // Taken after the third of six rounds, with more edits still to come, to ask later for the
        // difference from that point.
        if (round == 2) earlier_sv = net.sv(net.parts()[0]);
    }
    net.settle();
    if (HasFatalFailure()) return;

    auto& parts = net.parts();
    json first_dump = net.dump(parts[0]);
    Bytes first_state = net.state(parts[0]);
    Bytes first_sv = net.sv(parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Compared as text because nlohmann::json treats 1 and 1.0 as equal, while their text
        // differs.
        EXPECT_EQ(net.dump(parts[i]).dump(), first_dump.dump()) << "content of participant " << i;
        EXPECT_EQ(net.sv(parts[i]), first_sv) << "state vector of participant " << i;
        EXPECT_EQ(net.state(parts[i]), first_state) << "state of participant " << i;
    }
    // Anything still waiting for a missing dependency would mean that settle() had not delivered
    // everything.
    EXPECT_FALSE(parts[0].doc->has_pending());
    // What changed since an earlier state vector, from either side.
    EXPECT_EQ(parts[0].doc->encode_state_as_update(earlier_sv),
              base64_decode(peer().call({{"op", "state"}, {"id", parts[2].id}, {"sv", base64_encode(earlier_sv)}})["update"]));

    // Each side's state loads into a fresh document on the other side and re-encodes the same.
    auto loaded = peer().call({{"op", "load"}, {"update", base64_encode(first_state)}});
    EXPECT_EQ(base64_decode(loaded["state"]), first_state);
    Bytes peer_state = net.state(parts[2]);
    Doc fresh(DocOptions{.client_id = 1});
    ASSERT_TRUE(fresh.apply_update(peer_state));
    EXPECT_EQ(fresh.encode_state_as_update(), peer_state);
    EXPECT_EQ(dump_doc(fresh), first_dump);
}

TEST_P(Differential, SameDeliveriesGiveSameStateIncludingPending) {
    if (!live_peer().available()) return;
    // Multiplying gives seeds from 7919 to 316760, and the + 1000 in the test below gives 1001 to
    // 1040, so no two tests run on the same seed.
    Network net(GetParam() * 7919u);
    net.add(true, 11);
    net.add(false, 12);
    net.add(true, 13);
    for (int round = 0; round < 5; ++round) {
        net.edit_all(3);
        net.deliver_some();
        if (HasFatalFailure()) return;
    }
    net.collect();
    // A mirrored pair receives the very same sequence: random order, duplicates and gaps, so
    // that many updates arrive before what they depend on.
    net.add(true, 20);
    net.add(false, 21);
    auto& parts = net.parts();
    // The last two added. They make no edits, so their content comes from the deliveries below
    // alone.
    Participant& mine = parts[parts.size() - 2];
    Participant& theirs = parts[parts.size() - 1];
    auto& pool = net.pool();
    std::vector<std::size_t> order(pool.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), net.rng());
    bool saw_pending = false;
    for (std::size_t k = 0; k < order.size(); ++k) {
        net.deliver(mine, pool[order[k]]);
        net.deliver(theirs, pool[order[k]]);
        if (HasFatalFailure()) return;
        saw_pending = saw_pending || mine.doc->has_pending();
        // State is compared on the way as well, after updates 1, 4, 7 and so on and after the
        // last, because agreement at the end would not show how each side treats pending structs.
        if (k % 3 == 0 || k + 1 == order.size()) {
            ASSERT_EQ(base64_encode(net.state(mine)), base64_encode(net.state(theirs))) << "after " << k + 1 << " updates";
            ASSERT_EQ(net.sv(mine), net.sv(theirs)) << "after " << k + 1 << " updates";
        }
    }
    EXPECT_TRUE(saw_pending) << "the delivery order never produced pending structs";
    EXPECT_EQ(net.dump(mine), net.dump(theirs));
}

TEST_P(Differential, MergeDiffAndStateVectorOfUpdatesMatchThePeer) {
    if (!live_peer().available()) return;
    Network net(GetParam() + 1000);
    net.add(true, 5);
    net.add(false, 6);
    net.add(true, 9);
    for (int round = 0; round < 4; ++round) {
        net.edit_all(4);
        net.deliver_some();
        if (HasFatalFailure()) return;
    }
    auto& pool = net.pool();
    auto& rng = net.rng();
    for (int trial = 0; trial < 12; ++trial) {
        std::vector<Bytes> subset;
        json encoded = json::array();
        // One to eight updates, fewer if the pool is smaller. They are drawn with replacement, so
        // a merge can meet duplicates and gaps.
        std::size_t n = 1 + rng() % std::min<std::size_t>(pool.size(), 8);
        for (std::size_t i = 0; i < n; ++i) {
            subset.push_back(pool[rng() % pool.size()]);
            encoded.push_back(base64_encode(subset.back()));
        }
        auto merged = merge_updates(subset);
        ASSERT_TRUE(merged) << merged.error().message;
        Bytes expected = base64_decode(peer().call({{"op", "merge"}, {"updates", encoded}})["update"]);
        EXPECT_EQ(base64_encode(*merged), base64_encode(expected)) << "merge of " << n << " updates, trial " << trial << ": " << encoded.dump();

        auto sv = encode_state_vector_from_update(*merged);
        ASSERT_TRUE(sv);
        EXPECT_EQ(*sv, base64_decode(peer().call({{"op", "sv_from_update"}, {"update", base64_encode(*merged)}})["sv"]));

        // Trials take turns through the three participants, so the diff is made against vectors
        // that may cover different parts of the merged update.
        Bytes against = net.sv(net.parts()[trial % net.parts().size()]);
        auto diff = diff_update(*merged, against);
        ASSERT_TRUE(diff);
        EXPECT_EQ(*diff, base64_decode(peer().call({{"op", "diff"}, {"update", base64_encode(*merged)},
                                                    {"sv", base64_encode(against)}})["update"]));
    }
}

// Seeds 1 to 40; the upper bound is excluded. Each of the three tests runs once per seed, 120
// cases in all.
INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::Range(1u, 41u));

}  // namespace
