/*
 * Turns a launch into hand-off text and back: the directory and the arguments are joined by "|"
 * and closed by a NUL, and decoding cuts at the first NUL, repairs the UTF-8 and splits again.
 */
#include "handoff_message.h"

#include "utf8_decoder.h"

std::string encode_handoff(std::string_view cwd, const std::vector<std::string>& args) {
    std::string text(cwd);
    for (const auto& arg : args) {
        text += '|';
        text += arg;
    }
    text += '\0';
    return text;
}

HandoffMessage decode_handoff(std::string_view bytes) {
    auto text = repair_utf8(bytes.substr(0, bytes.find('\0')));
    HandoffMessage message;
    std::string_view rest = text;
    auto bar = rest.find('|');
    message.cwd = rest.substr(0, bar);
    // For "d|a||b" the loop yields the arguments "a", "" and "b"; text with no "|" leaves args
    // empty.
    while (bar != std::string_view::npos) {
        rest.remove_prefix(bar + 1);
        bar = rest.find('|');
        message.args.emplace_back(rest.substr(0, bar));
    }
    return message;
}
