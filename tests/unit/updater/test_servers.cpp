/*
 * Prepares and drives the loopback servers for network tests. make_test_pki shells out to openssl
 * for a CA and a localhost server certificate, and spawn_test_server starts update_server.py.
 * wait_for_test_server blocks until the script writes its port file, so spawn must come first and
 * port is valid only once wait returns true. Each TestServer owns its child process and stops it
 * when destroyed.
 */
#include "test_servers.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "test_support.h"

// Passed to posix_spawnp so that the script inherits this process's environment.
extern char** environ;

// The steps are joined with &&, so the first failure stops the rest and makes the call return
// false. All openssl output goes to openssl.log in dir.
bool make_test_pki(const std::filesystem::path& dir) {
    auto d = shell_quote(dir.string());
    return run_command(
        "cd " + d +
        " && exec >openssl.log 2>&1 && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > san.ext && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout ca.key -out ca.pem -days 2 -subj /CN=corvel-test-ca "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout server.key -out server.csr -subj /CN=localhost && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile san.ext");
}

// Sends SIGTERM, then waits, so the child is reaped rather than left running after the test.
TestServer::~TestServer() {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

std::vector<std::string> TestServer::requests() const {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The port and log files are named after the mode, so servers of different modes can share one
// work folder.
bool spawn_test_server(TestServer& server, const std::string& mode,
                       const std::filesystem::path& work, const std::filesystem::path& pki,
                       const std::filesystem::path& docroot) {
    server.port_file = work / (mode + ".port");
    server.log = work / (mode + ".log");
    std::string script = CORVEL_SOURCE_DIR "/tests/unit/updater/update_server.py";
    std::vector<std::string> args = {"python3",     script,
                                     "--mode",      mode,
                                     "--port-file", server.port_file.string(),
                                     "--log",       server.log.string(),
                                     "--docroot",   docroot.string(),
                                     "--cert",      (pki / "server.pem").string(),
                                     "--key",       (pki / "server.key").string()};
    // argv points into the strings of args, which outlive the spawn call, and it ends with the
    // null pointer that exec requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ::posix_spawnp(&server.pid, "python3", nullptr, nullptr, argv.data(), environ) == 0;
}

bool wait_for_test_server(TestServer& server) {
    // Polls every 50 ms for at most 1200 rounds, which is about a minute.
    for (int i = 0; i < 1200 && !std::filesystem::exists(server.port_file); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // If the file never appeared, read_file gives an empty string, port stays 0 and the wait
    // reports false.
    std::string text = read_file(server.port_file);
    server.port = text.empty() ? 0 : std::stoi(text);
    return server.port > 0;
}
