/*
 * Translates accelerator text written by pages into GTK's accelerator form. The text is split at
 * "+" into tokens; every token but the last must be a known modifier alias, and the last one is
 * the key. The modifiers are written out as GTK tags in the order given, followed by the GTK key
 * name. Example: "CmdOrCtrl+Shift+Q" splits into three tokens and becomes "<Control><Shift>q".
 * Lookups ignore letter case because both tables hold lower-case names and every token is lowered
 * first.
 */
#include "accelerator.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <vector>

namespace {

struct Named {
    std::string_view name;  // lower case
    std::string_view gtk;
};

constexpr Named MODIFIERS[] = {
    {"cmdorctrl", "<Control>"}, {"commandorcontrol", "<Control>"},
    {"ctrl", "<Control>"},      {"control", "<Control>"},
    {"alt", "<Alt>"},           {"option", "<Alt>"},
    {"shift", "<Shift>"},       {"super", "<Super>"},
    {"cmd", "<Super>"},         {"command", "<Super>"},
    {"meta", "<Super>"},
};

constexpr Named KEYS[] = {
    {"enter", "Return"},
    {"return", "Return"},
    {"tab", "Tab"},
    {"space", "space"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"plus", "plus"},
    {"minus", "minus"},
    {"+", "plus"},
    {"-", "minus"},
    {"=", "equal"},
    {",", "comma"},
    {".", "period"},
    {"/", "slash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"\\", "backslash"},
    {"`", "grave"},
};

std::string lower(std::string_view text) {
    std::string out(text);
    // Taking unsigned char keeps std::tolower defined for bytes above 127.
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

const Named* find(std::span<const Named> table, std::string_view name) {
    auto found = std::ranges::find(table, name, &Named::name);
    return found == table.end() ? nullptr : &*found;
}

// "F1" to "F24".
bool function_key(std::string_view key) {
    // Only "f" followed by one or two digits gets further.
    if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
    if (!std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // There are at most two digits by now, so stoi cannot overflow or throw.
    int number = std::stoi(std::string(key.substr(1)));
    return key[1] != '0' && number >= 1 && number <= 24;
}

Result<std::string> gtk_key(std::string_view token) {
    std::string key = lower(token);
    // A single letter or digit is its own GTK key name once lowered: "Q" becomes "q".
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return key;
    if (function_key(key)) return "F" + key.substr(1);
    if (const Named* named = find(KEYS, key)) return std::string(named->gtk);
    return fail_bad_argument("accelerator key \"" + std::string(token) + "\" is not a key");
}

// "Ctrl++" names the plus key: the last "+" is then the key, not a separator.
std::vector<std::string_view> tokens_of(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    // The condition is <=, so text that ends in "+" gives a final empty token: "Ctrl+" gives
    // ["Ctrl", ""], which is later refused as ending without a key.
    while (start <= text.size()) {
        std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) plus = text.size();
        // Trace of "Ctrl++": the "+" at 4 ends "Ctrl"; the next search starts at 5 and finds "+"
        // at 5, which is also the last byte, so that "+" becomes the token and start moves to 7,
        // ending the loop.
        if (plus == start && plus + 1 == text.size()) plus = text.size();
        tokens.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    return tokens;
}

}  // namespace

Result<std::string> gtk_accelerator(std::string_view text) {
    auto bad = [&](std::string why) {
        return fail_bad_argument("accelerator \"" + std::string(text) + "\" " + why);
    };
    if (text.empty()) return bad("is empty");
    if (text.size() > MAX_ACCELERATOR_BYTES) return bad("is longer than 64 bytes");
    auto tokens = tokens_of(text);
    std::string modifiers;
    // Every token but the last must be a modifier.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Named* modifier = find(MODIFIERS, lower(tokens[i]));
        if (!modifier) return bad("has \"" + std::string(tokens[i]) + "\", which is no modifier");
        // Aliases map to the same GTK tag, so "Ctrl+CmdOrCtrl" is refused as a repeat; no tag is a
        // substring of another, so the search only matches whole tags.
        if (modifiers.find(modifier->gtk) != std::string::npos) return bad("repeats a modifier");
        modifiers += modifier->gtk;
    }
    // tokens is never empty here, because the splitter pushes at least one token for non-empty
    // text.
    if (tokens.back().empty()) return bad("ends without a key");
    auto key = gtk_key(tokens.back());
    if (!key) return std::unexpected(key.error());
    return modifiers + *key;
}
