// The registry: keys and values under HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and
// HKEY_CURRENT_USER, kept as one store file per root under the platform root's "registry"
// folder. Key and value names are compared without regard to letter case and come back as
// they were stored. Every change is a read-modify-write under a lock file, written to a
// temporary file and renamed into place, so concurrent writers (threads or processes) never
// lose each other's changes, an interrupted write leaves the previous store, and a reader
// always sees the latest complete store, whoever wrote it.
//
// Results are 0 or the platform's error numbers (RegistryError), as the callers expect of
// the original.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class Root { localMachine, classesRoot, currentUser };

// "HKEY_LOCAL_MACHINE", ...; and back (also "HKLM", "HKCR", "HKCU").
std::string rootName(Root root);
std::optional<Root> rootFromName(std::string_view name);

enum RegistryError : int {
    kRegistryOk = 0,
    kErrNotFound = 2,           // key or value missing
    kErrAccessDenied = 5,       // deleting a key that still has subkeys
    kErrInvalidParameter = 87,  // bad name (empty part, "\" in a key name, too long)
    kErrNoMoreItems = 259,      // enumeration past the end
    kErrStoreCorrupt = 1009,    // the store file cannot be understood; it is left untouched
    kErrCannotRead = 1012,
    kErrCannotWrite = 1013,
    kErrKeyDeleted = 1018,      // the key of an open handle is gone
    kErrWrongType = 1630,       // a typed read of a value of another type
};

// The platform's value type numbers.
enum class ValueType : std::uint32_t {
    string = 1,
    expandString = 2,
    binary = 3,
    number = 4,  // 32-bit
    multiString = 7,
};

struct Value {
    ValueType type = ValueType::string;
    std::string text;                // string, expandString
    std::uint32_t number = 0;        // number
    std::vector<std::string> list;   // multiString
    std::vector<std::uint8_t> bytes; // binary

    static Value ofString(std::string_view s, ValueType t = ValueType::string);
    static Value ofNumber(std::uint32_t n);
    static Value ofList(std::vector<std::string> l);
    static Value ofBinary(std::vector<std::uint8_t> b);
    bool operator==(const Value&) const = default;
};

// An open key: a root and a path, looked up afresh by every operation.
class Key {
public:
    Key() = default;

    // Path parts are separated by "\"; "" is the root itself.
    [[nodiscard]] static int open(Root root, std::string_view path, Key& out);
    // Opens the key, making it and any missing parents; `created` tells whether it was new.
    [[nodiscard]] static int create(Root root, std::string_view path, Key& out, bool* created = nullptr);
    [[nodiscard]] int openSubkey(std::string_view path, Key& out) const;
    [[nodiscard]] int createSubkey(std::string_view path, Key& out, bool* created = nullptr) const;

    bool isOpen() const { return open_; }
    Root root() const { return root_; }
    // The path with the names as stored, and the same with the root's name in front.
    std::string path() const;
    std::string fullName() const;

    // "" is the key's default value.
    int readValue(std::string_view name, Value& out) const;
    int readString(std::string_view name, std::string& out) const;  // string or expandString
    int readNumber(std::string_view name, std::uint32_t& out) const;
    int readList(std::string_view name, std::vector<std::string>& out) const;
    int readBinary(std::string_view name, std::vector<std::uint8_t>& out) const;

    [[nodiscard]] int writeValue(std::string_view name, const Value& value);
    [[nodiscard]] int writeString(std::string_view name, std::string_view text) {
        return writeValue(name, Value::ofString(text));
    }
    [[nodiscard]] int writeNumber(std::string_view name, std::uint32_t n) { return writeValue(name, Value::ofNumber(n)); }
    [[nodiscard]] int writeList(std::string_view name, std::vector<std::string> l) {
        return writeValue(name, Value::ofList(std::move(l)));
    }
    [[nodiscard]] int writeBinary(std::string_view name, std::vector<std::uint8_t> b) {
        return writeValue(name, Value::ofBinary(std::move(b)));
    }
    [[nodiscard]] int deleteValue(std::string_view name);

    // Subkeys in the order of their names (letter case ignored); values in the order they
    // were first written.
    int subkeyNames(std::vector<std::string>& out) const;
    int valueNames(std::vector<std::string>& out) const;
    // By index from 0; kErrNoMoreItems past the last.
    int enumSubkey(std::size_t index, std::string& name) const;
    int enumValue(std::size_t index, std::string& name, Value& value) const;

    // Deletes a subkey without subkeys of its own (kErrAccessDenied otherwise), or a subkey
    // with everything below it.
    [[nodiscard]] int deleteSubkey(std::string_view path);
    [[nodiscard]] int deleteSubkeyTree(std::string_view path);

private:
    bool open_ = false;
    Root root_ = Root::localMachine;
    std::vector<std::string> parts_;  // as stored
};

// The store file of a root (for tools and tests).
std::string storeFilePath(Root root);

}  // namespace platform::registry
