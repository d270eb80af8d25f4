// Replaces the running program with a fresh copy of itself.
#pragma once

// Any thread. Flushes the standard streams and executes /proc/self/exe with the arguments this
// process was started with. Descriptors not marked close-on-exec survive into the new copy.
// Does not return: when the exec fails, the process ends with status 101 and a message.
[[noreturn]] void restart_program();
