// The orderly end a desktop session asks for: SIGTERM, SIGINT and SIGHUP end the event loop.
#pragma once

// Event-loop thread, once, before the loop runs. From then on each of the three signals ends
// the loop as the last window's closing does, so the final exit notice runs after it; while
// the notice runs, further signals wait unhandled and the process ends when it is done.
void end_loop_on_exit_signals();
