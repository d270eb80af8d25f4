// The loopback servers of update_server.py, and a test certificate authority made with openssl.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// ca.pem, and server.pem/server.key for "localhost" and 127.0.0.1, signed by it.
bool make_test_pki(const std::filesystem::path& dir);

struct TestServer {
    pid_t pid = -1;
    int port = 0;
    std::filesystem::path log;
    std::filesystem::path port_file;

    ~TestServer();
    // The request lines the server has seen so far, with their headers as JSON text.
    std::vector<std::string> requests() const;
};

// Starts update_server.py without waiting for it: mode "https" serves `docroot` with the
// certificate in `pki`, mode "http" serves it in the clear; mode "proxy" is a CONNECT proxy.
bool spawn_test_server(TestServer& server, const std::string& mode,
                       const std::filesystem::path& work, const std::filesystem::path& pki,
                       const std::filesystem::path& docroot);

// Waits until the server listens (generously: a loaded machine starts python slowly).
bool wait_for_test_server(TestServer& server);
