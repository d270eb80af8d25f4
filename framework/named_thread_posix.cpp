/*
 * Starts and joins named threads with pthreads. spawn_named_thread puts the name and body into a
 * shared State, then creates the thread with the requested stack size. thread_main receives that
 * state, names the thread and runs the body.
 */
#include <pthread.h>

#include <cstring>

#include "named_thread.h"

struct NamedThread::State {
    pthread_t handle{};
    std::string name;
    std::function<void()> body;
};

namespace {

void* thread_main(void* raw) {
    auto* state = static_cast<NamedThread::State*>(raw);
    // Linux limits thread names to 15 bytes; the full name stays in the state.
    pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
    state->body();
    return nullptr;
}

}  // namespace

Result<NamedThread> spawn_named_thread(std::string name, std::size_t stack_bytes,
                                       std::function<void()> body) {
    auto state = std::make_shared<NamedThread::State>();
    state->name = std::move(name);
    state->body = std::move(body);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_bytes);
    // pthread_create returns its error number instead of setting errno, so rc itself goes to
    // strerror.
    int rc = pthread_create(&state->handle, &attr, thread_main, state.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return fail(std::strerror(rc));
    return NamedThread{std::move(state)};
}

Result<> join_thread(NamedThread& thread) {
    int rc = pthread_join(thread.state->handle, nullptr);
    if (rc != 0) return fail(std::strerror(rc));
    return {};
}
