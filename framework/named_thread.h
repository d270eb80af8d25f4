// A joinable thread with a name and a reserved stack size, for work that must not run on the
// event-loop thread's stack.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "error.h"

struct NamedThread {
    struct State;
    std::shared_ptr<State> state;
};

// Fails only when the operating system cannot create the thread.
Result<NamedThread> spawn_named_thread(std::string name, std::size_t stack_bytes,
                                       std::function<void()> body);
// Waits for the thread's end.
Result<> join_thread(NamedThread& thread);
