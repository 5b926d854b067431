// What the launcher asks the host agent: one exchange on the agent's request port (the
// services-file entry "vnagent", no other port) that reads the host's subsystem list, and the
// table that maps a subsystem's type to the window program registered for it.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kxrapplet {

// The list keeps at most 31 entries; a name or type keeps at most 31 characters.
inline constexpr int kMaxSubsystems = 31;
inline constexpr std::size_t kMaxFieldLength = 31;
// What one read takes from the socket, and how much of a reply is read at most while its end
// marker has not come.
inline constexpr std::size_t kReadPiece = 255;
inline constexpr std::size_t kReplyBound = 64 * 1024;

struct SubsystemEntry {
    std::string name;
    std::string type;
};

// The entries of a reply to request 102: the count before the first blank (above 31, or
// negative, taken as 31), then per entry its name and type ("None" for either when the text
// has run out), two more comma-separated fields skipped and the rest up to the next blank.
std::vector<SubsystemEntry> ParseSubsystemList(const std::string& reply);

// The type of the subsystem `subsystem` (exact name, letter case counts) on the agent of
// `host` ("" asks the local host), or "" when the agent cannot be asked or does not list it.
// A host that cannot be resolved ends the program with exit code 1 (and answers "").
std::string GetSubsystemType(const std::string& host, const std::string& subsystem);

// The host the launcher asks: the name given, or the local host's name for an empty one.
std::string HostToAsk(const std::string& host);

struct WindowProgram {
    const char* type;      // as the agent names it
    const char* progId;    // the program's OLE ProgID
    const char* serverKey; // under HKEY_LOCAL_MACHINE: the program path is its default value
};
// The window program of a type (exact comparison), or nullopt.
[[nodiscard]] std::optional<WindowProgram> WindowProgramOf(const std::string& type);

inline constexpr const char* kNotLocated = "Could not locate subsystem ";
// The box's text with a second line naming the subsystem and why (`type` as the agent gave
// it: empty when the exchange failed or the agent does not list the subsystem).
std::string NotLocatedText(const std::string& host, const std::string& subsystem, const std::string& type);

}  // namespace kxrapplet
