// Whether the process has begun to end through exitProcess: the static objects that go with
// it must not wait for threads, since a thread may be waiting for the thread that ends the
// process (a call handed to its message loop, which no longer runs).
#pragma once

namespace platform::detail {

bool processEnding();

}  // namespace platform::detail
