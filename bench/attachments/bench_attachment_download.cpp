// Downloads a generated file (1 GiB unless told) from a server in a child process on 127.0.0.1
// into a temporary cache folder, and prints the time, the throughput and how much the peak
// resident memory grew. The server writes the body in 64 KiB pieces made on the fly.
//
//   build/bench/attachments/bench_attachment_download [MiB]
#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "attachment_cache/store.h"
#include "bridge.h"

namespace store = attachment_cache::store;

namespace {

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Serves one GET with `size` bytes, then closes.
void serve_once(int listener, std::uint64_t size) {
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    char request[4096];
    (void)read(connection, request, sizeof request);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(size) + "\r\nConnection: close\r\n\r\n";
    (void)write(connection, head.data(), head.size());
    std::string piece(64 * 1024, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 131);
    for (std::uint64_t sent = 0; sent < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - sent));
        const ssize_t written = write(connection, piece.data(), n);
        if (written <= 0) break;
        sent += static_cast<std::uint64_t>(written);
    }
    close(connection);
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const std::uint64_t size = mib * 1024 * 1024;

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) {
        std::perror("listen");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The server is a process of its own, so that its memory and time are not counted.
    const pid_t server = fork();
    if (server == 0) {
        serve_once(listener, size);
        _exit(0);
    }
    close(listener);

    QCoreApplication app(argc, argv);
    QTemporaryDir cache;
    store::DownloadInput input;
    input.url = "http://127.0.0.1:1/unused";
    input.picture_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/big";
    input.variant = attachment_cache::AttachmentVariant::Screen;
    input.destination = *store::variant_path(cache.path().toStdString(), "bench", input.variant, "big.bin");
    input.api_base = "http://127.0.0.1:1";

    // Warm the network runtime and the pool so their threads are not counted against the download.
    (void)bridge::network_thread(0);
    (void)bridge::blocking_pool();
    const long before = peak_rss_kib();
    const auto start = std::chrono::steady_clock::now();
    auto pending = bridge::spawn_network(&store::download, std::move(input));
    std::optional<store::Result<std::string>> result;
    auto wait = [](bridge::Awaitable<store::Result<std::string>> awaitable,
                   std::optional<store::Result<std::string>>& out) -> QCoro::Task<> {
        out.emplace(co_await std::move(awaitable));
    };
    auto task = wait(std::move(pending), result);
    while (!result) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitpid(server, nullptr, 0);
    if (!*result) {
        std::fprintf(stderr, "download failed: %s\n", result->error().to_string().c_str());
        return 1;
    }
    const long after = peak_rss_kib();
    std::printf("file               %llu MiB\n", static_cast<unsigned long long>(mib));
    std::printf("time               %.3f s\n", seconds);
    std::printf("throughput         %.1f MB/s\n", static_cast<double>(size) / 1e6 / seconds);
    std::printf("peak RSS before    %ld KiB\n", before);
    std::printf("peak RSS after     %ld KiB (grew %ld KiB)\n", after, after - before);
    return 0;
}
