#pragma once

// The reference peer (node running peer/peer.js) as a child process: one JSON request per line.

#include <nlohmann/json.hpp>
#include <string>

#include "crdt/encoding.h"

namespace crdt_test {

using json = nlohmann::json;

std::string base64_encode(const crdt::Bytes& bytes);
crdt::Bytes base64_decode(const std::string& text);

class PeerProcess {
public:
    // Starts node on tests/crdt/peer/peer.js below VURO_SOURCE_DIR; `available()` is false when
    // node or the installed packages are missing.
    PeerProcess();
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool available() const { return pid_ > 0; }
    const std::string& problem() const { return problem_; }
    // Sends a request and waits for its answer; throws when the peer fails.
    json call(const json& request);

private:
    int pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string buffer_;
    std::string problem_;
};

// The peer shared by all tests of this executable (started on first use).
PeerProcess& peer();

}  // namespace crdt_test
