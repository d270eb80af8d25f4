// The hand-off message: what a second launch tells the running instance. The same bytes travel
// in WM_COPYDATA on Windows and over the instance socket on Linux.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Marks a hand-off among other copy-data messages (COPYDATASTRUCT.dwData).
inline constexpr std::uint32_t HANDOFF_TAG = 1542;

struct HandoffMessage {
    std::string cwd;
    std::vector<std::string> args;  // the sender's program first

    friend bool operator==(const HandoffMessage&, const HandoffMessage&) = default;
};

// The working directory, "|", the arguments joined by "|", then one NUL byte. Nothing is
// escaped: a "|" inside a value splits it on the receiving side.
std::string encode_handoff(std::string_view cwd, const std::vector<std::string>& args);

// Reads the bytes up to the first NUL (all of them when there is none), decodes them as UTF-8
// with U+FFFD for each ill-formed sequence and splits at every "|": the first piece is the
// working directory, every further piece an argument, empty pieces included.
HandoffMessage decode_handoff(std::string_view bytes);
