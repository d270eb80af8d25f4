// The Windows instance check: a named mutex marks the running instance, and a hidden top-level
// window of the running instance receives each hand-off as WM_COPYDATA.
#pragma once

#include <string_view>

#include "instance_transport.h"

// Runs once per process on the thread that then runs the event loop, which owns the hand-off
// window; the sink runs there, inside the window procedure. A sender has sent its working
// directory and command line (SendMessageW returns after the receiver's handler) when this
// returns; the caller ends the process. An independent instance keeps its unowned mutex handle
// open until the process ends.
InstanceClaim claim_instance_win32(std::string_view identifier, HandoffSink sink);
