// A second program for the Windows tests, started by them with the command line under test.
// CORVEL_PEER_MODE picks what it does, so that its own arguments stay free:
//   claim     runs the instance check for CORVEL_PEER_ID; exits 0 as a sender, 10 as a first
//             instance, 20 as an independent one
//   register  registers the scheme "vizuvoziv" for this program file; exits 0 or 1
#include <windows.h>

#include <cstdio>
#include <string>

#include "instance_transport_win32.h"
#include "scheme_registration.h"
#include "wide_text_win32.h"

namespace {

std::wstring env(const wchar_t* name) {
    wchar_t value[512] = {};
    DWORD n = GetEnvironmentVariableW(name, value, 512);
    return n > 0 && n < 512 ? std::wstring(value, n) : std::wstring();
}

int claim(const std::wstring& identifier) {
    auto id = utf8_from_wide(identifier, Utf16Errors::Replace).value_or("");
    auto claimed = claim_instance_win32(id, [](HandoffMessage) {});
    switch (claimed.role) {
        case InstanceRole::Sender:
            return 0;
        case InstanceRole::First:
            return 10;
        case InstanceRole::Independent:
            return 20;
    }
    return 2;
}

int register_scheme() {
    auto done = register_scheme_for_user({"ai.bremholt.desktop", "The Corvel"}, "vizuvoziv");
    if (!done) std::fprintf(stderr, "%s\n", done.error().message.c_str());
    return done ? 0 : 1;
}

}  // namespace

int wmain() {
    auto mode = env(L"CORVEL_PEER_MODE");
    if (mode == L"claim") return claim(env(L"CORVEL_PEER_ID"));
    if (mode == L"register") return register_scheme();
    return 2;
}
