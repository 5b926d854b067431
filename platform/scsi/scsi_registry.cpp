/*
 * Decides which SCSI ports and device names exist and which backend serves each port. Three
 * sources are merged: ports attached within this process, socket ports listed in the shared map
 * file, and Linux sg hosts, which get the numbers the other two leave free. Attached entries win
 * over the map in lookups. The map is read through a cache checked against the file's stamp;
 * registering and unregistering rewrite it under a named system mutex, while the in-process tables
 * have a mutex of their own.
 */
#include "platform/scsi/scsi_registry.h"

#include <algorithm>
#include <cctype>
#include <glob.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <ctime>
#include <unordered_map>

#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_sg.h"
#include "platform/scsi/scsi_socket.h"
#include "platform/base/ascii_text.h"

namespace platform {

namespace {

// Held from reading the map to writing it back, so that two processes registering at once do not
// overwrite each other's entries.
constexpr const char* kMapMutex = "kx scsi device map";
constexpr char kFirstDriveLetter = 'C';

// Names keep the order of the file and may repeat; a port number has one socket.
struct MapFile {
    std::map<int, std::string> ports;  // port -> socket path
    std::vector<ScsiNamedUnit> names;
};

// Ports and names known to this process alone; they are never written to the map file. m guards
// both members.
struct Attached {
    std::mutex m;
    std::map<int, std::shared_ptr<ScsiPortBackend>> ports;
    std::vector<ScsiNamedUnit> names;
};

Attached& attached() {
    static Attached a;
    return a;
}

// A blank would split the name into two words when the map line is read back.
bool validName(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    for (char c : n)
        if (isAsciiSpace(c) || !std::isprint(static_cast<unsigned char>(c)))
            return false;
    // A name that opening would read as a device path, a port or an address can never
    // reach the unit it is listed for.
    const std::string u = asciiUppered(n);
    return n[0] != '/' && n[0] != '\\' && u.rfind("SCSI", 0) != 0 && u.rfind("BLN", 0) != 0;
}

// Read in both directions: parseMap turns words into types, driveTypeWord turns types into words.
// The words must be lower case, as parseMap lowers its input before comparing.
constexpr struct {
    const char* word;
    DriveType type;
} kDriveTypeWords[] = {{"fixed", DriveType::Fixed},   {"removable", DriveType::Removable},
                       {"remote", DriveType::Remote}, {"cdrom", DriveType::CdRom},
                       {"ramdisk", DriveType::RamDisk}};

// A drive letter and its colon, nothing else.
bool isDriveLetter(const std::string& n) {
    return n.size() == 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]));
}

// The port limit matches the one parseMap sets for port lines.
bool validAddress(const ScsiAddress& a) {
    auto unitPart = [](int v) { return v >= 0 && v <= 255; };
    return a.port >= 0 && a.port < 1000 && unitPart(a.path) && unitPart(a.target) &&
           unitPart(a.lun);
}

// Lines that do not parse are skipped without an error, so one bad line does not hide the rest. As
// writeMap writes only what was parsed, such lines and comments disappear at the next
// registration.
MapFile parseMap(const std::string& text) {
    MapFile f;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        if (!(ls >> kind) || kind[0] == '#') continue;
        if (kind == "port") {
            int n = -1;
            std::string how, path;
            // The rest of the line is the socket path, so it may contain blanks inside; those
            // around it are dropped.
            ls >> n >> how >> std::ws;
            std::getline(ls, path);
            path = std::string(trimRight(path));
            // A later line for the same port replaces the earlier one.
            if (n >= 0 && n < 1000 && how == "socket" && !path.empty()) f.ports[n] = path;
        } else if (kind == "name") {
            std::string name, addr, typeWord;
            ls >> name >> addr >> typeWord;
            ScsiAddress a;
            char c1, c2, c3;
            std::istringstream as(addr);
            // A type word the map does not know leaves the drive's type unknown.
            DriveType type = typeWord.empty() ? DriveType::Fixed : DriveType::Unknown;
            for (const auto& t : kDriveTypeWords)
                if (asciiLowered(typeWord) == t.word) type = t.type;
            // "name E: 2:0:5:1 cdrom" gives E: on port 2, path 0, target 5, LUN 1. The separators
            // are read as characters and must each be a colon.
            if (validName(name) && (as >> a.port >> c1 >> a.path >> c2 >> a.target >> c3 >> a.lun) &&
                c1 == ':' && c2 == ':' && c3 == ':' && validAddress(a))
                f.names.push_back({name, a, type});
        }
    }
    return f;
}

// The map as read, with what opening a device looks up in it.
struct MapView {
    MapFile file;
    std::map<int, std::shared_ptr<ScsiPortBackend>> backends;
    std::unordered_map<std::string, ScsiAddress> byName;  // upper-cased; the first of a name
};

// Backends are made once per parsed map, so successive opens of a port share one object until the
// map's text changes. f is moved last because both loops still read it.
std::shared_ptr<const MapView> makeView(MapFile f) {
    auto v = std::make_shared<MapView>();
    for (const auto& [n, path] : f.ports) v->backends[n] = std::make_shared<ScsiSocketBackend>(path, true);
    // emplace leaves an existing entry alone, which is what makes the first of several equal names
    // count.
    for (const auto& u : f.names) v->byName.emplace(asciiUppered(u.name), u.address);
    v->file = std::move(f);
    return v;
}

// The inode tells a file renamed into place from the one before it, even at equal size and time.
struct FileStamp {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const FileStamp& o) const {
        return present == o.present && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

FileStamp stampOf(const std::string& path) {
    FileStamp s;
    struct stat st{};
    // Any failure of stat counts as no file and leaves the other fields zero, so two such stamps
    // compare equal.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.present = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

// A file's time stamp is as coarse as the file system keeps it: a map rewritten within the
// same tick, at the same size, looks unchanged. Until its stamp is this old, the text is
// compared as well.
constexpr std::time_t kStampSettledSeconds = 2;

bool stampSettled(const FileStamp& s) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The newer of the two times decides. A stamp of second 100 is settled from second 103 on; one
    // in the future stays unsettled, and the text is read on each call until the clock has passed
    // it.
    const std::time_t newest = std::max(s.mtime.tv_sec, s.ctime.tv_sec);
    return now.tv_sec - newest > kStampSettledSeconds;
}

// Every open looks names and ports up in the map, which seldom changes: it is read again
// only when the file's stamp says it changed, and parsed again only when its text did.
std::shared_ptr<const MapView> currentMap() {
    struct Cache {
        std::mutex m;
        std::string path;
        FileStamp stamp;
        std::string text;
        std::shared_ptr<const MapView> view;
    };
    // Never deleted, so code that runs during static destruction can still use it.
    static Cache* cache = new Cache;  // lives until the process ends
    // Where the map is, without making its folders: a map that is not there is empty.
    const std::string path = joinPath(joinPath(platformRootPath(), "devices"), "scsi.map");
    // Taken before the text is read. If the file changes in between, the older stamp is stored
    // with the newer text, and the next call sees a difference and reads again; the other way
    // round the change could be missed.
    const FileStamp stamp = stampOf(path);
    {
        // The lock is released before the file is read, so a slow read does not hold up other
        // callers.
        std::lock_guard g(cache->m);
        if (cache->view && cache->path == path && cache->stamp == stamp &&
            (!stamp.present || stampSettled(stamp)))
            return cache->view;
    }
    std::string text;
    // A file that cannot be read counts as an empty map.
    if (!stamp.present || !readFile(path, text)) text.clear();
    std::lock_guard g(cache->m);
    // With the same text the view stays, and with it the backends that callers share. A replaced
    // view lives on for as long as someone holds its pointer.
    if (!cache->view || cache->path != path || text != cache->text) {
        cache->view = makeView(parseMap(text));
        cache->text = std::move(text);
        cache->path = path;
    }
    // Stored even when the text was the same, so that a merely touched file is not read again once
    // its stamp has settled.
    cache->stamp = stamp;
    return cache->view;
}

// Returns a copy, which callers may change; the cached view is shared and stays const.
MapFile readMap() { return currentMap()->file; }

// " <type>" behind a drive letter of another type than fixed; nothing otherwise.
std::string driveTypeWord(const ScsiNamedUnit& u) {
    if (!isDriveLetter(u.name) || u.driveType == DriveType::Fixed) return {};
    for (const auto& t : kDriveTypeWords)
        if (t.type == u.driveType) return std::string(" ") + t.word;
    // This word is in no table entry, so parseMap reads it back as DriveType::Unknown and the type
    // survives a rewrite.
    return " unknown";
}

// Writes the form parseMap reads. Ports come out in number order, names in the order they have in
// f.
bool writeMap(const MapFile& f) {
    std::string t = "# SCSI device map\n";
    for (const auto& [n, path] : f.ports) t += "port " + std::to_string(n) + " socket " + path + "\n";
    for (const auto& u : f.names)
        t += "name " + u.name + " " + std::to_string(u.address.port) + ":" +
             std::to_string(u.address.path) + ":" + std::to_string(u.address.target) + ":" +
             std::to_string(u.address.lun) + driveTypeWord(u) + "\n";
    return writeFileAtomic(scsiDeviceMapPath(), t);
}

bool sgPresent() {
    glob_t g{};
    bool any = ::glob("/dev/sg*", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return any;
}

// Linux hosts with sg devices, given the port numbers that the others leave free.
std::map<int, std::shared_ptr<ScsiPortBackend>> realPorts(const std::set<int>& taken) {
    // Hosts are taken in ascending order. With ports 0 and 2 taken, hosts 3 and 5 become ports 1
    // and 3. The numbers are worked out on each call and move when the taken set changes, so
    // callers must pass the same kind of set, the attached and map ports, to get matching numbers.
    std::map<int, std::shared_ptr<ScsiPortBackend>> out;
    if (!scsiGenericEnabled()) return out;
    std::map<int, std::vector<SgUnit>> byHost;
    for (auto& u : listScsiGenericUnits()) byHost[u.host].push_back(u);
    int next = 0;
    for (auto& [host, units] : byHost) {
        while (taken.count(next)) ++next;
        out[next++] = std::make_shared<SgPortBackend>(host, std::move(units));
    }
    return out;
}

// Locks the attached table itself. The mutex is not recursive, so a caller must not hold it
// already; the same goes for allNames.
std::set<int> virtualPortNumbers(const MapFile& f) {
    std::set<int> s;
    for (const auto& [n, p] : f.ports) s.insert(n);
    std::lock_guard lk(attached().m);
    for (const auto& [n, b] : attached().ports) s.insert(n);
    return s;
}

std::vector<ScsiNamedUnit> allNames(const MapFile& f) {
    std::vector<ScsiNamedUnit> r;
    {
        std::lock_guard lk(attached().m);
        r = attached().names;
    }
    // Attached names come first, the precedence lookupScsiName also follows.
    r.insert(r.end(), f.names.begin(), f.names.end());
    return r;
}

// For {0, 1, 3} this is 2; for an empty set, 0.
int lowestFree(const std::set<int>& used) {
    int n = 0;
    while (used.count(n)) ++n;
    return n;
}

// Gives names to the requested units of `port`, avoiding those in use.
std::vector<ScsiNamedUnit> allocateNames(int port, const std::vector<ScsiNameRequest>& wanted,
                                         const std::vector<ScsiNamedUnit>& inUse) {
    // Upper-cased, since names are compared without regard to case. With PhysicalDrive0 and C: in
    // use, a request for both kinds of name gets PhysicalDrive1 and D:.
    std::set<std::string> used;
    for (const auto& u : inUse) used.insert(asciiUppered(u.name));
    std::vector<ScsiNamedUnit> out;
    // Both counters carry on from one request to the next, so names are given in the order of the
    // requests.
    int drive = 0;
    char letter = kFirstDriveLetter;
    for (const auto& w : wanted) {
        ScsiAddress a{port, w.unit.path, w.unit.target, w.unit.lun};
        if (w.physicalDrive) {
            while (used.count("PHYSICALDRIVE" + std::to_string(drive))) ++drive;
            std::string n = "PhysicalDrive" + std::to_string(drive++);
            used.insert(asciiUppered(n));
            out.push_back({n, a});
        }
        if (w.driveLetter) {
            while (letter <= 'Z' && used.count(std::string(1, letter) + ":")) ++letter;
            // Once Z is passed, the unit simply gets no letter; the caller sees it missing from
            // the returned names, not as an error.
            if (letter <= 'Z') {
                std::string n = std::string(1, letter++) + ":";
                used.insert(n);
                out.push_back({n, a, w.driveType});
            }
        }
    }
    return out;
}

}  // namespace

std::string scsiDeviceMapPath() { return joinPath(rootFolder("devices"), "scsi.map"); }

// Any value other than "off" or "0" means the ports are used if at least one sg device node
// exists.
bool scsiGenericEnabled() {
    std::string s = setting("KX_SCSI_SG", "auto");
    if (s == "off" || s == "0") return false;
    return sgPresent();
}

// Makes the backend reachable by port number and names within this process. The returned port
// number is what detachScsiPort needs to remove it again.
ScsiPortRegistration attachScsiPort(std::shared_ptr<ScsiPortBackend> backend,
                                    const std::vector<ScsiNameRequest>& names) {
    MapFile f = readMap();
    std::set<int> used = virtualPortNumbers(f);
    for (const auto& [n, b] : realPorts(used)) used.insert(n);
    std::vector<ScsiNamedUnit> inUse = allNames(f);
    std::lock_guard lk(attached().m);
    ScsiPortRegistration reg;
    reg.port = lowestFree(used);
    reg.names = allocateNames(reg.port, names, inUse);
    attached().ports[reg.port] = std::move(backend);
    attached().names.insert(attached().names.end(), reg.names.begin(), reg.names.end());
    return reg;
}

// Removes the port with its names; an unknown port changes nothing. A caller that already holds
// the backend's shared pointer keeps it alive.
void detachScsiPort(int port) {
    std::lock_guard lk(attached().m);
    attached().ports.erase(port);
    auto& n = attached().names;
    n.erase(std::remove_if(n.begin(), n.end(), [&](const auto& u) { return u.address.port == port; }),
            n.end());
}

// Enters a socket server in the shared map and returns the port and names it was given, or nothing
// when the path is unusable, the mutex cannot be had or the map cannot be written.
std::optional<ScsiPortRegistration> registerScsiSocketPort(
    const std::string& socketPath, const std::vector<ScsiNameRequest>& names) {
    // The map holds one entry per line, so a line break would cut the path in two.
    if (socketPath.empty() || socketPath.find('\n') != std::string::npos) return std::nullopt;
    NamedSystemMutex m(kMapMutex);
    if (!m.lock()) return std::nullopt;
    MapFile f = readMap();
    for (auto it = f.ports.begin(); it != f.ports.end();) {
        // Clears this server's own earlier entry and the entries of servers that no longer answer,
        // names included, so their numbers and names are free again below.
        if (it->second == socketPath || !scsiSocketAnswers(it->second)) {
            // Copied because the iterator is needed for the erase after the names are gone.
            int gone = it->first;
            f.names.erase(std::remove_if(f.names.begin(), f.names.end(),
                                         [&](const auto& u) { return u.address.port == gone; }),
                          f.names.end());
            it = f.ports.erase(it);
        } else {
            ++it;
        }
    }
    // Counted after the clearing: if port 0 was dead and port 1 answers, the new server gets 0,
    // unless an attached port has it. Sg hosts are then numbered around the map and attached
    // ports, and those numbers are avoided too.
    std::set<int> used = virtualPortNumbers(f);
    for (const auto& [n, b] : realPorts(used)) used.insert(n);
    ScsiPortRegistration reg;
    reg.port = lowestFree(used);
    reg.names = allocateNames(reg.port, names, allNames(f));
    f.ports[reg.port] = socketPath;
    f.names.insert(f.names.end(), reg.names.begin(), reg.names.end());
    bool ok = writeMap(f);
    m.unlock();
    if (!ok) return std::nullopt;
    return reg;
}

// True also when there was nothing to remove; false means that the mutex or the write failed.
bool unregisterScsiPort(int port, const std::string& socketPath) {
    NamedSystemMutex m(kMapMutex);
    if (!m.lock()) return false;
    MapFile f = readMap();
    bool ok = true;
    const auto entry = f.ports.find(port);
    // A given socket path must match the entry, so a server whose number has since gone to another
    // one does not remove that one's port. An empty path removes the port whoever serves it.
    if (entry != f.ports.end() && (socketPath.empty() || entry->second == socketPath)) {
        f.ports.erase(entry);
        f.names.erase(std::remove_if(f.names.begin(), f.names.end(),
                                     [&](const auto& u) { return u.address.port == port; }),
                      f.names.end());
        ok = writeMap(f);
    }
    m.unlock();
    return ok;
}

// Looks in the attached ports, then the map, then the sg hosts; the devices are listed only when
// the first two have no such port. Null when nothing serves the number.
std::shared_ptr<ScsiPortBackend> scsiPortBackend(int port) {
    {
        std::lock_guard lk(attached().m);
        auto it = attached().ports.find(port);
        if (it != attached().ports.end()) return it->second;
    }
    // Holding the view keeps the iterator valid even if another thread replaces the cached map
    // meanwhile.
    const auto map = currentMap();
    auto it = map->backends.find(port);
    if (it != map->backends.end()) return it->second;
    // The same taken set as in scsiPortNumbers, so a listed sg port is found under its listed
    // number.
    auto real = realPorts(virtualPortNumbers(map->file));
    auto r = real.find(port);
    return r == real.end() ? nullptr : r->second;
}

// Ascending and without repeats, as the numbers pass through a set.
std::vector<int> scsiPortNumbers() {
    MapFile f = readMap();
    std::set<int> all = virtualPortNumbers(f);
    for (const auto& [n, b] : realPorts(all)) all.insert(n);
    return {all.begin(), all.end()};
}

std::vector<std::string> scsiDeviceNames() {
    std::vector<std::string> r;
    for (int p : scsiPortNumbers()) r.push_back("Scsi" + std::to_string(p) + ":");
    for (const auto& u : allNames(readMap())) r.push_back(u.name);
    return r;
}

std::vector<LogicalDrive> logicalDrives() {
    std::map<std::string, DriveType> letters;  // in letter order
    // The first entry of a letter counts, so an attached drive hides one of the map. "c:" and "C:"
    // are the same drive, and it is returned as "C:\".
    for (const auto& u : allNames(readMap()))
        if (isDriveLetter(u.name)) letters.emplace(asciiUppered(u.name), u.driveType);
    std::vector<LogicalDrive> drives;
    for (const auto& [letter, type] : letters) drives.push_back({letter + "\\", type});
    return drives;
}

// Expects the bare name: case is ignored, but blanks and a leading "\\.\" are not removed here;
// resolveScsiName does that first.
std::optional<ScsiAddress> lookupScsiName(const std::string& name) {
    const std::string u = asciiUppered(name);
    {
        std::lock_guard lk(attached().m);
        for (const auto& n : attached().names)
            if (asciiUppered(n.name) == u) return n.address;
    }
    const auto map = currentMap();
    auto it = map->byName.find(u);
    if (it != map->byName.end()) return it->second;
    return std::nullopt;
}

}  // namespace platform
