// A small HTTP server on 127.0.0.1 for the runtime tests: fixed pages by path, 404 otherwise,
// one connection per request.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct LoopbackHttp {
    int listen_fd = -1;
    int port = 0;
    std::map<std::string, std::string> pages;  // path -> HTML
    std::mutex mutex;
    std::vector<std::string> requested;  // request paths, in arrival order

    std::string url(const std::string& path) const;
    std::vector<std::string> requested_paths();
};

// Listens on an ephemeral port; the server lives until the process ends.
std::shared_ptr<LoopbackHttp> start_loopback_http(std::map<std::string, std::string> pages);

// A loopback port on which nothing listens: connections to it are refused.
int refused_port();
