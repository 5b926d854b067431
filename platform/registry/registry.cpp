/*
 * Keeps each registry root as one text file and serves keys and values from it. A Key holds only a
 * root and the names of its path, so each operation loads the store and looks the path up anew; a
 * key removed in the meantime answers kErrKeyDeleted. Reads go through loadForRead(), which shares
 * one parsed, constant tree for as long as the file's text stays the same. Changes go through
 * modify(), which locks the root, parses the file again, edits a tree of its own and writes the
 * whole store back. Names match without regard to ASCII case but keep their stored spelling.
 */
#include "platform/registry/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/paths.h"
#include "platform/base/text_escape.h"
#include "platform/base/ascii_text.h"

namespace platform::registry {

namespace {

constexpr std::string_view kHeader = "kxregistry 1";
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

using platform::asciiLowered;

// One key. Values stay in the order they were added, which is what enumValue() counts by, and are
// searched one by one; subkeys are ordered by their lower-case name. The map key serves only for
// matching, while name holds the spelling given back to callers. The root node has an empty name.
struct Node {
    std::string name;
    std::vector<std::pair<std::string, Value>> values;
    std::map<std::string, std::unique_ptr<Node>> children;  // by lower-case name

    Node* child(std::string_view n) const {
        auto it = children.find(asciiLowered(n));
        return it == children.end() ? nullptr : it->second.get();
    }
    std::vector<std::pair<std::string, Value>>::iterator findValue(std::string_view n) {
        std::string l = asciiLowered(n);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (asciiLowered(it->first) == l) return it;
        return values.end();
    }
};

const Node* find(const Node& root, const std::vector<std::string>& parts) {
    const Node* n = &root;
    for (auto& p : parts)
        if (!(n = n->child(p))) return nullptr;
    return n;
}

// The cast only takes back the const added for the call: the root passed in is not const, and the
// nodes below it are owned through pointers to non-const Node.
Node* find(Node& root, const std::vector<std::string>& parts) {
    return const_cast<Node*>(find(static_cast<const Node&>(root), parts));
}

// "A\B\C" into its parts; trailing and doubled separators are tolerated as the original
// does, an over-long name is not.
bool splitPath(std::string_view path, std::vector<std::string>& parts) {
    parts.clear();
    size_t start = 0;
    // With start equal to the size the loop runs once more on an empty part, which is dropped:
    // "A\" gives just A. An empty path gives no parts at all and so means the root itself.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.size() > kMaxKeyName) return false;
        if (!part.empty()) parts.emplace_back(part);
        start = end + 1;
    }
    return true;
}

// HKEY_LOCAL_MACHINE\SOFTWARE\Classes is the class store that HKEY_CLASSES_ROOT names: one
// store, two names. A path under it is taken to the class store's root.
void toStore(Root& root, std::vector<std::string>& parts) {
    if (root != Root::localMachine || parts.size() < 2 || asciiLowered(parts[0]) != "software" ||
        asciiLowered(parts[1]) != "classes")
        return;
    // Both arguments are rewritten together: SOFTWARE\Classes\CLSID under localMachine becomes
    // CLSID under classesRoot, and SOFTWARE\Classes alone becomes an empty path, the class store's
    // root. Callers must use the new root from here on, for loading as well as for locking.
    root = Root::classesRoot;
    parts.erase(parts.begin(), parts.begin() + 2);
}

// ---- store file ----------------------------------------------------------------------
//
//   kxregistry 1
//   key<TAB>SOFTWARE<TAB>Halvorin
//   value<TAB>Name<TAB>sz<TAB>text
//   value<TAB>Count<TAB>dword<TAB>16
//   value<TAB>Items<TAB>multi_sz<TAB>one<TAB>two
//   value<TAB>Blob<TAB>binary<TAB>0A0B
//
// Every key has its line (parents first); values follow the line of their key. Names and
// texts are escaped, so tabs and line ends inside them stay in their field.

const char* typeWord(ValueType t) {
    switch (t) {
        case ValueType::string: return "sz";
        case ValueType::expandString: return "expand_sz";
        case ValueType::binary: return "binary";
        case ValueType::number: return "dword";
        case ValueType::multiString: return "multi_sz";
    }
    return "sz";
}

// path works as a stack: each child's name is pushed for its subtree and popped afterwards, so
// every key line carries the full path. The root writes a bare "key" line, which parse() needs
// before it will take the root's own values.
void serialize(const Node& n, std::vector<std::string>& path, std::string& out) {
    out += "key";
    for (auto& p : path) out += '\t' + escapeControlChars(p);
    out += '\n';
    static const char* hex = "0123456789ABCDEF";
    for (auto& [name, v] : n.values) {
        out += "value\t" + escapeControlChars(name) + '\t' + typeWord(v.type);
        switch (v.type) {
            case ValueType::string:
            case ValueType::expandString: out += '\t' + escapeControlChars(v.text); break;
            case ValueType::number: out += '\t' + std::to_string(v.number); break;
            // One field per text, so an empty list ends after its type word and a list of one
            // empty text has one more tab. The two stay distinct in the file.
            case ValueType::multiString:
                for (auto& s : v.list) out += '\t' + escapeControlChars(s);
                break;
            case ValueType::binary:
                // The tab is written for an empty blob too, as parseValue() wants exactly four
                // fields for this type.
                out += '\t';
                for (auto b : v.bytes) {
                    out += hex[b >> 4];
                    out += hex[b & 15];
                }
                break;
        }
        out += '\n';
    }
    for (auto& [l, c] : n.children) {
        path.push_back(c->name);
        serialize(*c, path, out);
        path.pop_back();
    }
}

std::string serialize(const Node& root) {
    std::string out(kHeader);
    out += '\n';
    std::vector<std::string> path;
    serialize(root, path, out);
    return out;
}

// One malformed field makes the line fail, and parse() then refuses the whole store. name may
// already be set when this returns false, so callers must not use it then.
bool parseValue(const std::vector<std::string_view>& f, std::string& name, Value& v) {
    if (f.size() < 3) return false;
    auto n = unescapeControlChars(f[1]);
    if (!n || n->size() > kMaxValueName) return false;
    name = *n;
    std::string_view type = f[2];
    if (type == "sz" || type == "expand_sz") {
        if (f.size() != 4) return false;
        auto t = unescapeControlChars(f[3]);
        if (!t) return false;
        v = Value::ofString(*t, type == "sz" ? ValueType::string : ValueType::expandString);
    } else if (type == "dword") {
        // Ten digits are enough for 4294967295, the largest value, and at most 9999999999 can
        // build up in the 64-bit sum, so it cannot wrap before the range check below.
        if (f.size() != 4 || f[3].empty() || f[3].size() > 10) return false;
        std::uint64_t x = 0;
        for (char c : f[3]) {
            if (c < '0' || c > '9') return false;
            x = x * 10 + std::uint64_t(c - '0');
        }
        if (x > 0xFFFFFFFFull) return false;
        v = Value::ofNumber(std::uint32_t(x));
    } else if (type == "multi_sz") {
        std::vector<std::string> l;
        for (size_t i = 3; i < f.size(); ++i) {
            auto s = unescapeControlChars(f[i]);
            if (!s) return false;
            l.push_back(*s);
        }
        v = Value::ofList(std::move(l));
    } else if (type == "binary") {
        // Two digits make a byte, hence the even length: "0A" gives 0 * 16 + 10 = 10. Only capital
        // letters are taken, the form serialize() writes.
        if (f.size() != 4 || f[3].size() % 2) return false;
        std::vector<std::uint8_t> b;
        auto hexValue = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        for (size_t i = 0; i < f[3].size(); i += 2) {
            int hi = hexValue(f[3][i]), lo = hexValue(f[3][i + 1]);
            if (hi < 0 || lo < 0) return false;
            b.push_back(std::uint8_t(hi * 16 + lo));
        }
        v = Value::ofBinary(std::move(b));
    } else {
        return false;
    }
    return true;
}

// An empty text is an empty store (no file yet).
bool parse(std::string_view text, Node& root) {
    root = Node{};
    if (text.empty()) return true;
    size_t start = 0;
    Node* current = nullptr;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Each line, the last one included, must end in a line feed, so a file cut off inside a
        // line is refused rather than read as a shorter store.
        if (end == std::string_view::npos) return false;  // cut short
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        auto f = splitTabs(line);
        if (f[0] == "key") {
            // A key line gives the whole path, so the walk starts at the root again and does not
            // depend on the key before it.
            current = &root;
            for (size_t i = 1; i < f.size(); ++i) {
                auto part = unescapeControlChars(f[i]);
                // A key no caller could name (see splitPath) is no key of this store.
                if (!part || part->empty() || part->size() > kMaxKeyName ||
                    part->find('\\') != std::string::npos)
                    return false;
                // Missing parents are made on the way. A second line for the same key in another
                // case reaches the same node, and the first spelling stays.
                auto& slot = current->children[asciiLowered(*part)];
                if (!slot) {
                    slot = std::make_unique<Node>();
                    slot->name = *part;
                }
                current = slot.get();
            }
        } else if (f[0] == "value") {
            std::string name;
            Value v;
            // A value before the first key line has no key to belong to.
            if (!current || !parseValue(f, name, v)) return false;
            // Two names differing only in ASCII case count as duplicates, since a lookup by name
            // would reach only the first of them.
            if (current->findValue(name) != current->values.end()) return false;
            current->values.emplace_back(std::move(name), std::move(v));
        } else {
            return false;
        }
    }
    return !first;
}

// ---- access to the store -------------------------------------------------------------

const char* rootFileName(Root r) {
    switch (r) {
        case Root::localMachine: return "HKEY_LOCAL_MACHINE.reg";
        case Root::classesRoot: return "HKEY_CLASSES_ROOT.reg";
        case Root::currentUser: return "HKEY_CURRENT_USER.reg";
    }
    return "HKEY_LOCAL_MACHINE.reg";
}

// The last store read, per root, reused while the file's content stays the same.
struct Snapshot {
    std::string text;
    std::shared_ptr<const Node> tree;
};
std::mutex g_cacheMutex;
std::map<std::string, Snapshot> g_cache;  // by store path (the root folder can change)

// The file is read on every call and its full text compared, so a change by another process is
// noticed at the next read; what the cache saves is the parsing. No file lock is taken.
int loadForRead(Root root, std::shared_ptr<const Node>& tree) {
    std::string path = storeFilePath(root);
    std::string text;
    if (!readFile(path, text)) {
        // Only a file that is absent counts as an empty store; one that exists but cannot be read
        // is an error.
        if (fileExists(path)) return kErrCannotRead;
        text.clear();
    }
    std::lock_guard lk(g_cacheMutex);
    auto& snap = g_cache[path];
    // A new cache entry has an empty text, which equals that of an absent file, so the text alone
    // would not show that nothing has been parsed yet and a null tree would be handed out.
    if (!snap.tree || snap.text != text) {
        // Parsed aside first: when the text is corrupt, the snapshot keeps its former text and
        // tree, still matching each other.
        auto fresh = std::make_shared<Node>();
        if (!parse(text, *fresh)) return kErrStoreCorrupt;
        snap.text = std::move(text);
        snap.tree = std::move(fresh);
    }
    tree = snap.tree;
    return kRegistryOk;
}

// Temporary files left by a writer that died mid-write; only lock holders write them.
void removeStaleTemporaries(const std::string& folder, const std::string& storeName) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    // The store's name is part of the prefix, so the temporaries of other roots, whose writers
    // hold other locks, are left alone.
    std::string prefix = storeName + ".tmp.";
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n.substr(0, prefix.size()) == prefix) ::unlink(joinPath(folder, n).c_str());
    }
    ::closedir(d);
}

// Runs `change` on the current store under the root's lock and writes the result when it
// answers 0 and `changed` is set.
int modify(Root root, const std::function<int(Node&, bool& changed)>& change) {
    // Since the lock is held while change runs, change must not call modify() for the same root:
    // the second descriptor would wait for the first for ever. The same rule makes the lock work
    // between threads of one process.
    std::string folder = rootFolder("registry");
    std::string storeName = rootFileName(root);
    std::string path = joinPath(folder, storeName);
    // The lock is on a file of its own, one per root, so writers of different roots do not wait
    // for each other. O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor,
    // which would hold the lock past the close below.
    int lockFd = ::open(joinPath(folder, storeName + ".lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0) return kErrCannotWrite;
    // A signal can interrupt the wait; only that case is tried again.
    while (::flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(lockFd);
            return kErrCannotWrite;
        }
    }
    removeStaleTemporaries(folder, storeName);
    int rc = kRegistryOk;
    std::string text;
    Node tree;
    // The file is read anew under the lock instead of from the cache, so that no other writer's
    // change is lost and the tree may be edited.
    if (!readFile(path, text) && fileExists(path)) rc = kErrCannotRead;
    else if (!parse(text, tree)) rc = kErrStoreCorrupt;
    bool changed = false;
    // The tree is local, so when change fails half-way its edits are simply dropped and the file
    // stays as it was.
    if (rc == kRegistryOk) rc = change(tree, changed);
    if (rc == kRegistryOk && changed && !writeFileAtomic(path, serialize(tree)))
        rc = kErrCannotWrite;
    ::close(lockFd);
    return rc;
}

bool validValueName(std::string_view name) { return name.size() <= kMaxValueName; }

}  // namespace

// ---- names and values ----------------------------------------------------------------

std::string rootName(Root root) {
    switch (root) {
        case Root::localMachine: return "HKEY_LOCAL_MACHINE";
        case Root::classesRoot: return "HKEY_CLASSES_ROOT";
        case Root::currentUser: return "HKEY_CURRENT_USER";
    }
    return {};
}

std::optional<Root> rootFromName(std::string_view name) {
    std::string n = asciiLowered(name);
    if (n == "hkey_local_machine" || n == "hklm") return Root::localMachine;
    if (n == "hkey_classes_root" || n == "hkcr") return Root::classesRoot;
    if (n == "hkey_current_user" || n == "hkcu") return Root::currentUser;
    return std::nullopt;
}

std::string storeFilePath(Root root) { return joinPath(rootFolder("registry"), rootFileName(root)); }

Value Value::ofString(std::string_view s, ValueType t) {
    Value v;
    // Any type other than expandString becomes string, so the type always fits the text field that
    // serialize() will write.
    v.type = t == ValueType::expandString ? t : ValueType::string;
    v.text = std::string(s);
    return v;
}
Value Value::ofNumber(std::uint32_t n) {
    Value v;
    v.type = ValueType::number;
    v.number = n;
    return v;
}
Value Value::ofList(std::vector<std::string> l) {
    Value v;
    v.type = ValueType::multiString;
    v.list = std::move(l);
    return v;
}
Value Value::ofBinary(std::vector<std::uint8_t> b) {
    Value v;
    v.type = ValueType::binary;
    v.bytes = std::move(b);
    return v;
}

// ---- keys ----------------------------------------------------------------------------

int Key::open(Root root, std::string_view path, Key& out) {
    std::vector<std::string> parts;
    if (!splitPath(path, parts)) return kErrInvalidParameter;
    toStore(root, parts);
    std::shared_ptr<const Node> tree;
    // A result other than 0 is an error and is passed on; kRegistryOk is 0.
    if (int rc = loadForRead(root, tree)) return rc;
    const Node* n = tree.get();
    std::vector<std::string> stored;
    // The stored spelling is collected on the way, so path() shows the names as first created,
    // whatever case the caller used. out is set only once the whole path has been found.
    for (auto& p : parts) {
        if (!(n = n->child(p))) return kErrNotFound;
        stored.push_back(n->name);
    }
    out.open_ = true;
    out.root_ = root;
    out.parts_ = std::move(stored);
    return kRegistryOk;
}

int Key::create(Root root, std::string_view path, Key& out, bool* created) {
    std::vector<std::string> parts;
    if (!splitPath(path, parts)) return kErrInvalidParameter;
    std::vector<std::string> stored;
    bool made = false;
    // Opening an existing key takes no lock and writes nothing.
    if (Key::open(root, path, out) == kRegistryOk) {
        if (created) *created = false;
        return kRegistryOk;
    }
    // Key::open() got root by value, so its redirection to the class store is not visible here and
    // has to be made again.
    toStore(root, parts);
    // All missing parts are made in one write: for A\B\C with only A present, B and C are added.
    // If another writer made the key between the open above and the lock, nothing is added,
    // nothing is written and created reports false.
    int rc = modify(root, [&](Node& tree, bool& changed) {
        Node* n = &tree;
        for (auto& p : parts) {
            auto& slot = n->children[asciiLowered(p)];
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->name = p;
                made = changed = true;
            }
            n = slot.get();
            stored.push_back(n->name);
        }
        return kRegistryOk;
    });
    if (rc) return rc;
    out.open_ = true;
    out.root_ = root;
    out.parts_ = std::move(stored);
    if (created) *created = made;
    return kRegistryOk;
}

int Key::openSubkey(std::string_view path, Key& out) const {
    if (!open_) return kErrInvalidParameter;
    // For a root key path() is empty and the joined path starts with a separator, which
    // splitPath() drops. Joining before opening also lets a path from SOFTWARE to Classes\CLSID be
    // led to the class store.
    return Key::open(root_, this->path() + "\\" + std::string(path), out);
}

int Key::createSubkey(std::string_view path, Key& out, bool* created) const {
    if (!open_) return kErrInvalidParameter;
    return Key::create(root_, this->path() + "\\" + std::string(path), out, created);
}

std::string Key::path() const {
    std::string r;
    for (auto& p : parts_) {
        if (!r.empty()) r += '\\';
        r += p;
    }
    return r;
}

std::string Key::fullName() const {
    std::string p = path();
    return p.empty() ? rootName(root_) : rootName(root_) + "\\" + p;
}

// kErrKeyDeleted means that the key itself is gone, kErrNotFound that the key is there without
// such a value. The value is copied out, so it does not depend on the cached tree.
int Key::readValue(std::string_view name, Value& out) const {
    if (!open_) return kErrInvalidParameter;
    std::shared_ptr<const Node> tree;
    if (int rc = loadForRead(root_, tree)) return rc;
    const Node* n = find(*tree, parts_);
    if (!n) return kErrKeyDeleted;
    std::string l = asciiLowered(name);
    for (auto& [vn, v] : n->values)
        if (asciiLowered(vn) == l) {
            out = v;
            return kRegistryOk;
        }
    return kErrNotFound;
}

int Key::readString(std::string_view name, std::string& out) const {
    Value v;
    if (int rc = readValue(name, v)) return rc;
    // Both text types are accepted, and an expandString comes back as stored, with nothing in it
    // expanded. The typed readers do not convert: another type is kErrWrongType, and out keeps its
    // content.
    if (v.type != ValueType::string && v.type != ValueType::expandString) return kErrWrongType;
    out = v.text;
    return kRegistryOk;
}

int Key::readNumber(std::string_view name, std::uint32_t& out) const {
    Value v;
    if (int rc = readValue(name, v)) return rc;
    if (v.type != ValueType::number) return kErrWrongType;
    out = v.number;
    return kRegistryOk;
}

int Key::readList(std::string_view name, std::vector<std::string>& out) const {
    Value v;
    if (int rc = readValue(name, v)) return rc;
    if (v.type != ValueType::multiString) return kErrWrongType;
    out = v.list;
    return kRegistryOk;
}

int Key::readBinary(std::string_view name, std::vector<std::uint8_t>& out) const {
    Value v;
    if (int rc = readValue(name, v)) return rc;
    if (v.type != ValueType::binary) return kErrWrongType;
    out = v.bytes;
    return kRegistryOk;
}

int Key::writeValue(std::string_view name, const Value& value) {
    // An empty name passes, as only the length has an upper bound.
    if (!open_ || !validValueName(name)) return kErrInvalidParameter;
    return modify(root_, [&](Node& tree, bool& changed) {
        Node* n = find(tree, parts_);
        // The casts give all the returns one type, which the lambda needs because its return type
        // is deduced.
        if (!n) return int(kErrKeyDeleted);
        auto it = n->findValue(name);
        if (it == n->values.end()) {
            n->values.emplace_back(std::string(name), value);
        } else {
            it->second = value;  // keeps its place and its stored name
        }
        // Set even when the new value equals the old one, so each successful call writes the file.
        changed = true;
        return int(kRegistryOk);
    });
}

int Key::deleteValue(std::string_view name) {
    if (!open_) return kErrInvalidParameter;
    return modify(root_, [&](Node& tree, bool& changed) {
        Node* n = find(tree, parts_);
        if (!n) return int(kErrKeyDeleted);
        auto it = n->findValue(name);
        if (it == n->values.end()) return int(kErrNotFound);
        // Later values move down one place, so their enumValue() indexes change.
        n->values.erase(it);
        changed = true;
        return int(kRegistryOk);
    });
}

// out is cleared first and so is empty after an error. The names come in the order of their
// lower-case forms, not of their creation.
int Key::subkeyNames(std::vector<std::string>& out) const {
    out.clear();
    if (!open_) return kErrInvalidParameter;
    std::shared_ptr<const Node> tree;
    if (int rc = loadForRead(root_, tree)) return rc;
    const Node* n = find(*tree, parts_);
    if (!n) return kErrKeyDeleted;
    for (auto& [l, c] : n->children) out.push_back(c->name);
    return kRegistryOk;
}

int Key::valueNames(std::vector<std::string>& out) const {
    out.clear();
    if (!open_) return kErrInvalidParameter;
    std::shared_ptr<const Node> tree;
    if (int rc = loadForRead(root_, tree)) return rc;
    const Node* n = find(*tree, parts_);
    if (!n) return kErrKeyDeleted;
    for (auto& [vn, v] : n->values) out.push_back(vn);
    return kRegistryOk;
}

// Each call takes the list anew, so an index holds only while the subkeys stay the same: after
// number 0 of three is deleted, the former number 1 is number 0. A loop that deletes while it
// enumerates should stay at 0 or run from the end.
int Key::enumSubkey(std::size_t index, std::string& name) const {
    std::vector<std::string> names;
    if (int rc = subkeyNames(names)) return rc;
    if (index >= names.size()) return kErrNoMoreItems;
    name = names[index];
    return kRegistryOk;
}

// Name and value are taken from one tree, so they belong together even if another writer changes
// the store between two calls.
int Key::enumValue(std::size_t index, std::string& name, Value& value) const {
    if (!open_) return kErrInvalidParameter;
    std::shared_ptr<const Node> tree;
    if (int rc = loadForRead(root_, tree)) return rc;
    const Node* n = find(*tree, parts_);
    if (!n) return kErrKeyDeleted;
    if (index >= n->values.size()) return kErrNoMoreItems;
    name = n->values[index].first;
    value = n->values[index].second;
    return kRegistryOk;
}

namespace {
int deleteBelow(Root root, const std::vector<std::string>& parent, std::string_view path,
                bool tree) {
    std::vector<std::string> parts;
    if (!splitPath(path, parts)) return kErrInvalidParameter;
    if (parts.empty()) return kErrInvalidParameter;  // a key does not delete itself
    std::vector<std::string> parentAt = parent;
    std::vector<std::string> full = parent;
    // The crossing into the class store shows only in the joined path: parent SOFTWARE with path
    // Classes\CLSID is neither in the parent nor in the path alone.
    full.insert(full.end(), parts.begin(), parts.end());
    const Root asked = root;
    toStore(root, full);
    if (root != asked) {
        // The path crosses into the class store (the key is its parent or above): walked
        // from the class store's root. The class store itself is not deleted by this name.
        if (full.empty()) return kErrAccessDenied;
        // An empty parent path makes find() return the store's root, and parts then holds the
        // whole way down from there.
        parentAt.clear();
        parts = full;
    }
    return modify(root, [&](Node& store, bool& changed) {
        Node* n = find(store, parentAt);
        if (!n) return int(kErrKeyDeleted);
        // Walks to the parent of the last part; parts is not empty here, by the checks above. For
        // X\Y\Z it steps through X and Y and leaves Z to the lookup below.
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            if (!(n = n->child(parts[i]))) return int(kErrNotFound);
        auto it = n->children.find(asciiLowered(parts.back()));
        if (it == n->children.end()) return int(kErrNotFound);
        // Only subkeys stand in the way of a plain delete; the key's values go with it.
        if (!tree && !it->second->children.empty()) return int(kErrAccessDenied);
        // The map owns the node, so erasing the entry frees the key and everything below it.
        n->children.erase(it);
        changed = true;
        return int(kRegistryOk);
    });
}
}  // namespace

int Key::deleteSubkey(std::string_view path) {
    if (!open_) return kErrInvalidParameter;
    return deleteBelow(root_, parts_, path, false);
}

int Key::deleteSubkeyTree(std::string_view path) {
    if (!open_) return kErrInvalidParameter;
    return deleteBelow(root_, parts_, path, true);
}

}  // namespace platform::registry
