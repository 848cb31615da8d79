/*
 * Runs a Node script as a child process and exchanges JSON with it over two pipes. The constructor
 * checks for the installed packages, then forks; on an early return it leaves a message that
 * `call` later throws. Each call writes one line and blocks until one line comes back, so requests
 * and answers pair up strictly by order. Bytes travel inside the JSON as base64 text.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace crdt_test {

namespace {
const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Takes three bytes at a time as 24 bits and cuts them into four 6-bit indexes. The single byte
// 0x4D gives 19 and 16, so "TQ", and "==" fills the group.
std::string base64_encode(const crdt::Bytes& b) {
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        std::uint32_t v = std::uint32_t(b[i]) << 16;
        if (i + 1 < b.size()) v |= std::uint32_t(b[i + 1]) << 8;
        if (i + 2 < b.size()) v |= b[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < b.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < b.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

crdt::Bytes base64_decode(const std::string& s) {
    crdt::Bytes out;
    std::uint32_t v = 0;
    int bits = 0;
    for (char c : s) {
        // `strchr` also finds the terminating zero, so a NUL character has to be ruled out
        // separately.
        const char* p = std::strchr(alphabet, c);
        if (c == '=' || !p || c == '\0') continue;
        v = (v << 6) | std::uint32_t(p - alphabet);
        bits += 6;
        // At most 12 bits are pending here, so the older bits left in `v` do no harm. "TQ=="
        // yields 0x4D, and its last 4 bits are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((v >> bits) & 0xff));
        }
    }
    return out;
}

PeerProcess::PeerProcess() {
    const char* src = std::getenv("VURO_SOURCE_DIR");
    std::filesystem::path dir = std::filesystem::path(src ? src : ".") / "tests" / "crdt" / "peer";
    if (!std::filesystem::exists(dir / "node_modules" / "yjs")) {
        problem_ = "peer packages are not installed in " + dir.string() + " (run npm ci there)";
        return;
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        problem_ = "pipe failed";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        std::string script = (dir / "peer.js").string();
        execlp("node", "node", script.c_str(), static_cast<char*>(nullptr));
        // Reached only when `execlp` fails; `_exit` skips the exit handlers and stdio buffers
        // copied from the parent.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    pid_ = pid;
    to_child_ = in[1];
    from_child_ = out[0];
}

PeerProcess::~PeerProcess() {
    if (pid_ > 0) {
        // Closing comes before waiting: a child that reads to the end of its input would otherwise
        // never finish.
        close(to_child_);
        close(from_child_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

json PeerProcess::call(const json& request) {
    if (pid_ <= 0) throw std::runtime_error(problem_);
    std::string line = request.dump() + "\n";
    std::size_t off = 0;
    while (off < line.size()) {
        ssize_t n = write(to_child_, line.data() + off, line.size() - off);
        if (n <= 0) throw std::runtime_error("peer closed its input");
        off += static_cast<std::size_t>(n);
    }
    while (true) {
        // Searched before reading, since an earlier read may have brought this line already.
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string answer = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            json j = json::parse(answer);
            if (j.contains("fatal")) throw std::runtime_error("peer failed: " + j["fatal"].get<std::string>());
            return j;
        }
        char buf[65536];
        ssize_t n = read(from_child_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("peer exited");
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

PeerProcess& peer() {
    static PeerProcess p;
    return p;
}

}  // namespace crdt_test
