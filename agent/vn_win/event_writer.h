// Writes one entry of the source "torvel" to the application event log.
#pragma once
#include <string>

namespace agent {

enum class EventKind { Information, Warning, Error };

// 1 when the entry was written, 0 when the log could not be opened or written (a line on
// standard error says why; the caller goes on).
int writeAgentEvent(EventKind kind, int category, unsigned eventId, const std::string& text);

}  // namespace agent
