// Where things live: the platform root (registry store, event logs, service records, device
// maps, runtime folder), the program's own path and its install folder.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// KX_PLATFORM_ROOT, else $XDG_STATE_HOME/kxsuite, else ~/.local/state/kxsuite. Created on
// first use.
std::string platformRoot();
// The same folder's path, made or not: for a reader that only looks.
std::string platformRootPath();
// Why the platform root cannot hold anything ("the platform root R is not a folder: P is a
// file", or the system's reason it cannot be made); empty when it is a folder.
std::string platformRootProblem();
// A folder below the platform root, created when missing ("run", "eventlog", ...).
std::string rootFolder(std::string_view name);
// Sockets, lock files and other per-run objects.
std::string runtimeFolder();

// Full path of the running program, and its folder.
std::string modulePath();
std::string moduleFolder();
// The program's install folder: the setting KX_INSTALL_DIR, else the program's folder.
std::string installFolder();

// The system directory: the setting KX_SYSTEM_DIR, else the folder "system" under the
// platform root.
std::string systemDirectory();
// A path written the platform's way ("C:\\images\\fw.prg") as this system opens it: every
// backslash read as "/".
std::string nativePath(std::string_view path);

// Creates a folder and its parents; false when it cannot.
bool ensureFolder(const std::string& path);
bool fileExists(const std::string& path);
// Joins two path pieces with one "/".
std::string joinPath(std::string_view a, std::string_view b);

// A name from outside turned into one safe file-name component: letters, digits, "-", "_"
// and "." stay (a leading "." does not), everything else becomes "%XX". "../x" cannot
// leave the folder it is put in.
std::string escapeFileName(std::string_view name);

// Reads or writes a whole file. writeFileAtomic writes a temporary file beside the target
// and renames it, so a reader never sees half a file.
bool readFile(const std::string& path, std::string& out);
[[nodiscard]] bool writeFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644);
// Rewrites a file in place (created when missing), without a sync: for a file rewritten
// every few seconds whose readers want the latest state, not a durable one.
[[nodiscard]] bool rewriteFile(const std::string& path, std::string_view data, unsigned mode = 0644);

}  // namespace platform
