/*
 * Works out the folders of the suite from the environment and settings, and supplies the path and
 * whole-file helpers used on them. The root is computed anew at each call, and the folder
 * functions below it create what is missing on the way. They return the path even when creation
 * failed, so a failure shows up when the path is used, or through platformRootProblem().
 */
#include "platform/base/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/settings.h"

namespace platform {

// An absolute second piece is put below the first instead of replacing it: "/a/" and "//b" give
// "/a/b". With an empty first piece the second comes back unchanged; an empty second piece leaves
// a trailing "/".
std::string joinPath(std::string_view a, std::string_view b) {
    std::string r(a);
    if (r.empty()) return std::string(b);
    if (r.back() != '/') r += '/';
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    r += b;
    return r;
}

bool ensureFolder(const std::string& path) {
    if (path.empty()) return false;
    struct stat st{};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = path.find_last_of('/');
    // Parents are made first, and the recursion ends before "/". The parent's result can be
    // ignored because mkdir below fails when the parent is missing.
    if (slash != std::string::npos && slash > 0) ensureFolder(path.substr(0, slash));
    // EEXIST counts as success since another process may have made the folder after the stat
    // above.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool fileExists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

std::string platformRoot() {
    std::string root = platformRootPath();
    ensureFolder(root);
    return root;
}

std::string platformRootPath() {
    std::string root;
    // A variable that is set but empty counts as unset. This one is used as it stands, while the
    // other two sources get a subfolder appended.
    if (const char* e = std::getenv("KX_PLATFORM_ROOT"); e && *e) {
        root = e;
    } else if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) {
        root = joinPath(x, "kxsuite");
    } else {
        const char* home = std::getenv("HOME");
        root = joinPath(home && *home ? home : "/tmp", ".local/state/kxsuite");
    }
    return root;
}

std::string platformRootProblem() {
    const std::string root = platformRoot();
    struct stat st {};
    if (stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    // Saved now because the stat calls in the loop below overwrite errno.
    const int error = errno;
    // The part of the path that is in the way: the longest one that exists.
    std::string part = root;
    while (!part.empty() && stat(part.c_str(), &st) != 0) part = part.substr(0, part.find_last_of('/'));
    // st now describes the part that was found. For root "/d/f/run" where "/d/f" is a plain file,
    // the first stat fails, the second succeeds, and "/d/f" is named in the message.
    if (!part.empty() && !S_ISDIR(st.st_mode))
        return "the platform root " + root + " is not a folder: " + part + " is a file";
    return "the platform root " + root + " cannot be made: " + std::strerror(error);
}

std::string rootFolder(std::string_view name) {
    std::string p = joinPath(platformRoot(), name);
    ensureFolder(p);
    return p;
}

std::string systemDirectory() {
    const std::string set = setting("KX_SYSTEM_DIR", "");
    // Only the default folder is created here; a configured path is returned as given.
    return set.empty() ? rootFolder("system") : set;
}

std::string nativePath(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string runtimeFolder() {
    std::string p = rootFolder("run");
    // ensureFolder makes folders with 0755, so the mode is narrowed to the owner here, at each
    // call.
    chmod(p.c_str(), 0700);
    return p;
}

std::string modulePath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length has to come from n.
    return std::string(buf, static_cast<size_t>(n));
}

std::string moduleFolder() {
    std::string p = modulePath();
    auto slash = p.find_last_of('/');
    // "/opt/kx/tool" gives "/opt/kx"; an unknown module path gives ".".
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

std::string installFolder() {
    std::string s = setting("KX_INSTALL_DIR", "");
    return s.empty() ? moduleFolder() : s;
}

std::string escapeFileName(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (size_t i = 0; i < name.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up give an index of 0 to 15 in the shifts below.
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || (c == '.' && i != 0);
        if (keep) {
            r += static_cast<char>(c);
        } else {
            // "%" is not in the kept set, so it is escaped too and "a/" ("a%2F") stays distinct
            // from a literal "a%2F" ("a%252F"). "../x" becomes "%2E.%2Fx".
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    // An empty component would make joinPath() yield the folder itself.
    if (r.empty()) r = "%00";
    return r;
}

// Read straight into the string: the registry and the device maps read their file again at
// every call, and a stream's buffers cost more than the read itself.
bool readFile(const std::string& path, std::string& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    std::string text;
    // The size is just a hint for the allocation; the loop reads until end of file, so a file that
    // grows or reports size 0 is still read whole.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) text.reserve(static_cast<size_t>(st.st_size));
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            close(fd);
            return false;
        }
    }
    close(fd);
    // Assigned only after a complete read, so a failure leaves the caller's string as it was.
    out = std::move(text);
    return true;
}

bool writeFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
    static std::atomic<unsigned> serial{0};
    // Process id and serial keep concurrent writers off each other's temporary file. It lies in
    // the target's folder because rename cannot cross file systems.
    std::string tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(++serial);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The mode given to open is reduced by the umask; this sets it exactly.
    fchmod(fd, mode);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (fsync(fd) != 0 || close(fd) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool rewriteFile(const std::string& path, std::string_view data, unsigned mode) {
    // No O_TRUNC, so the file is not emptied first; a reader during the rewrite may see new bytes
    // followed by old ones. The mode matters only when the file is created.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure, since retrying it could loop forever.
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Cuts off the rest of a longer old version: 4 new bytes over 10 old ones leave 6 stale bytes
    // until here.
    const bool ok = ftruncate(fd, static_cast<off_t>(data.size())) == 0;
    // close comes first in the expression so that it runs even when the truncation failed.
    return close(fd) == 0 && ok;
}

}  // namespace platform
