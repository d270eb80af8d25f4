#include "loopback_http.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Port 0 lets the kernel pick a free port, and getsockname then reads back which one.
int bound_socket(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

// Reads until the blank line that ends the head, giving up after 2 seconds without data. "GET
// /plain HTTP/1.1" yields "/plain".
std::string request_path(int fd) {
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos) {
        auto n = read(fd, buffer, sizeof buffer);
        // A closed, failed or timed-out connection gives an empty path, which answer neither
        // records nor finds among the pages.
        if (n <= 0) return "";
        head.append(buffer, std::size_t(n));
    }
    auto start = head.find(' ') + 1;
    return head.substr(start, head.find(' ', start) - start);
}

void answer(LoopbackHttp& server, int fd) {
    auto path = request_path(fd);
    std::string status = "404 Not Found";
    std::string body = "not here";
    {
        std::lock_guard lock(server.mutex);
        if (!path.empty()) server.requested.push_back(path);
        if (auto it = server.pages.find(path); it != server.pages.end()) {
            status = "200 OK";
            body = it->second;
        }
    }
    // Connection: close together with the Content-Length tells the client where the body ends and
    // that no second request will be read.
    auto response = "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" +
                    "Content-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
    (void)write(fd, response.data(), response.size());
    close(fd);
}

}  // namespace

std::string LoopbackHttp::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::vector<std::string> LoopbackHttp::requested_paths() {
    std::lock_guard lock(mutex);
    return requested;
}

std::shared_ptr<LoopbackHttp> start_loopback_http(std::map<std::string, std::string> pages) {
    auto server = std::make_shared<LoopbackHttp>();
    server->pages = std::move(pages);
    server->listen_fd = bound_socket(server->port);
    listen(server->listen_fd, 16);
    std::thread([server] {
        while (true) {
            int fd = accept4(server->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept is retried rather than ending the loop.
            if (fd < 0) continue;
            std::thread([server, fd] { answer(*server, fd); }).detach();
        }
    }).detach();
    return server;
}

int refused_port() {
    int port = 0;
    // Bound but never listening: the port stays ours, and connecting to it is refused.
    (void)bound_socket(port);
    return port;
}
