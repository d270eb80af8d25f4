// Menu accelerators as pages write them ("CmdOrCtrl+Shift+Q") and as GTK reads them
// ("<Control><Shift>q", the form gtk_accelerator_parse takes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error.h"

inline constexpr std::size_t MAX_ACCELERATOR_BYTES = 64;

// Modifiers (CmdOrCtrl, CommandOrControl, Ctrl, Control, Alt, Option, Shift, Super, Cmd,
// Command, Meta; any letter case, each at most once) joined by "+" before exactly one key: a
// letter, a digit, F1 to F24, a named key (Enter, Tab, Space, Escape, arrows, ...) or one of
// the punctuation keys. On Linux "CmdOrCtrl" means Control.
Result<std::string> gtk_accelerator(std::string_view text);
