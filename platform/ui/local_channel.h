// The local endpoints live in platform/base now (the kernel host serves its devices on them
// too); the window system's users keep their names.
#pragma once
#include "platform/base/local_channel.h"

namespace platform::ui {
using platform::LocalConnection;
using platform::LocalListener;
using platform::peerIsSameUser;
}  // namespace platform::ui
