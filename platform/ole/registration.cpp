/*
 * Writes, removes and looks up the class entries under the classes root of the registry. The
 * lookups go through readDefault and lead from one key to the next: a file extension gives a
 * ProgID, the ProgID a class id, and the class id its type name, server program and status.
 * registerServer writes the keys that the ProgID and class id lookups read. No state is kept here,
 * so each call sees the registry as it is at that moment.
 */
#include "platform/ole/registration.h"

#include <algorithm>
#include <charconv>

#include <sys/stat.h>

#include "platform/registry/registry.h"

namespace platform::ole {

namespace reg = platform::registry;

namespace {
// The empty value name stands for the key's default value.
int writeDefault(const std::string& path, const std::string& value) {
    reg::Key k;
    if (int e = reg::Key::create(reg::Root::classesRoot, path, k)) return e;
    return k.writeString("", value);
}

// An empty value counts as missing, so callers never get an empty string together with true.
bool readDefault(const std::string& path, std::string& out) {
    reg::Key k;
    if (reg::Key::open(reg::Root::classesRoot, path, k) != reg::kRegistryOk) return false;
    return k.readString("", out) == reg::kRegistryOk && !out.empty();
}
}  // namespace

// Stops at the first error and returns it; entries written before that stay in place.
int registerServer(const ServerRegistration& r) {
    const std::string cls = "CLSID\\" + r.clsid;
    int e = 0;
    // The server key's program path is written first, so it is the key's first value.
    if (r.inPlace) {
        if ((e = writeDefault(r.progId + "\\protocol\\StdFileEditing\\server", r.programPath))) return e;
        if ((e = writeDefault(r.progId + "\\protocol\\StdFileEditing\\verb\\0", "&Edit"))) return e;
        reg::Key ins;
        if ((e = reg::Key::create(reg::Root::classesRoot, r.progId + "\\Insertable", ins))) return e;
    }
    if ((e = writeDefault(r.progId, r.typeName))) return e;
    if ((e = writeDefault(r.progId + "\\CLSID", r.clsid))) return e;
    if ((e = writeDefault(cls, r.typeName))) return e;
    if ((e = writeDefault(cls + "\\ProgID", r.progId))) return e;
    // Stored as decimal text, which miscStatusOf parses: 0x80 and 0x100 together are 0x180,
    // written as "384".
    if (r.miscStatus && (e = writeDefault(cls + "\\MiscStatus", std::to_string(r.miscStatus)))) return e;
    return writeDefault(cls + "\\LocalServer32", r.programPath);
}

// Both trees are tried even when the first removal fails, and the first error is the one returned:
// 0 and then 2 gives 2.
int unregisterServer(const std::string& progId, const std::string& clsid) {
    reg::Key root;
    if (int e = reg::Key::open(reg::Root::classesRoot, "", root)) return e;
    const int a = root.deleteSubkeyTree(progId);
    const int b = root.deleteSubkeyTree("CLSID\\" + clsid);
    return a ? a : b;
}

Result clsidFromProgId(const std::string& progId, std::string& clsid) {
    if (progId.empty() || !readDefault(progId + "\\CLSID", clsid)) return CO_E_CLASSSTRING;
    return S_OK;
}

Result progIdFromClsid(const std::string& clsid, std::string& progId) {
    if (clsid.empty() || !readDefault("CLSID\\" + clsid + "\\ProgID", progId)) return REGDB_E_CLASSNOTREG;
    return S_OK;
}

Result serverProgram(const std::string& clsid, std::string& path) {
    if (clsid.empty() || !readDefault("CLSID\\" + clsid + "\\LocalServer32", path)) return REGDB_E_CLASSNOTREG;
    return S_OK;
}

unsigned miscStatusOf(const std::string& clsid) {
    std::string text;
    if (clsid.empty() || !readDefault("CLSID\\" + clsid + "\\MiscStatus", text)) return 0;
    // A value that is no number says nothing of the class.
    unsigned status = 0;
    // The whole text must be one decimal number in range. "384" gives 384; "384x" stops before the
    // end and gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), status);
    return error == std::errc() && end == text.data() + text.size() ? status : 0;
}

std::vector<InsertableClass> insertableClasses() {
    std::vector<InsertableClass> found;
    reg::Key root;
    std::vector<std::string> names;
    if (reg::Key::open(reg::Root::classesRoot, "", root) != reg::kRegistryOk || root.subkeyNames(names) != reg::kRegistryOk)
        return found;
    for (const std::string& name : names) {
        reg::Key mark;
        // The marker counts by its presence alone; its value is not read.
        if (root.openSubkey(name + "\\Insertable", mark) != reg::kRegistryOk) continue;
        InsertableClass c;
        c.progId = name;
        // Without a class id no object could be made, so the entry is dropped; a missing type name
        // just falls back to the ProgID.
        if (!readDefault(name + "\\CLSID", c.clsid)) continue;
        if (!readDefault(name, c.typeName)) c.typeName = name;
        found.push_back(std::move(c));
    }
    // Classes with equal type names keep the order in which the registry listed them. The
    // comparison is by character code, so "Z" comes before "a".
    std::stable_sort(found.begin(), found.end(),
                     [](const InsertableClass& a, const InsertableClass& b) { return a.typeName < b.typeName; });
    return found;
}

Result classOfFile(const std::string& path, std::string& clsid) {
    struct stat st {};
    // A directory or other special file is reported as not found too.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return STG_E_FILENOTFOUND;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: in "/a.b/file" the dot is at 2 and the
    // slash at 4, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return MK_E_INVALIDEXTENSION;
    std::string progId;
    if (!readDefault(path.substr(dot), progId) || failed(clsidFromProgId(progId, clsid))) return MK_E_INVALIDEXTENSION;
    return S_OK;
}

std::string typeNameOf(const std::string& clsid) {
    std::string name;
    if (clsid.empty() || !readDefault("CLSID\\" + clsid, name)) return {};
    return name;
}

// The number of verbs found so far is the next number to read, so a position in the result equals
// the verb number. An empty verb text ends the list as a missing one does.
std::vector<std::string> verbsOf(const std::string& clsid) {
    std::vector<std::string> verbs;
    std::string progId;
    if (failed(progIdFromClsid(clsid, progId))) return verbs;
    // Numbered from 0 without a gap: the first number missing ends the list.
    for (std::string verb; readDefault(progId + "\\protocol\\StdFileEditing\\verb\\" + std::to_string(verbs.size()), verb);)
        verbs.push_back(verb);
    return verbs;
}

}  // namespace platform::ole
