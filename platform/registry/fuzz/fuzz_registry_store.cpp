// The registry store reader on any store file: every key and value it takes in reads back
// the same after the store has been written again, and a store it cannot understand is
// left as it is.
#include <string>

#include "platform/base/paths.h"
#include "platform/registry/registry.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

using namespace platform::registry;

constexpr std::string_view kProbe = "kxfuzz probe";
constexpr int kDepth = 64;  // keys below this depth are not compared

// Everything below `key`, one line per key and value, or what went wrong.
std::string dump(const Key& key, std::string& out, int depth = 0) {
    if (depth > kDepth) return {};
    std::vector<std::string> values, subkeys;
    if (key.valueNames(values) != kRegistryOk) return "cannot list the values of " + key.path();
    for (const std::string& name : values) {
        Value v;
        if (key.readValue(name, v) != kRegistryOk) return "cannot read value " + name;
        out += key.path() + " | " + name + " | " + std::to_string(int(v.type)) + " | " + v.text +
               " | " + std::to_string(v.number) + " | " + std::to_string(v.list.size()) + " | " +
               std::to_string(v.bytes.size()) + "\n";
        for (const auto& s : v.list) out += "  " + s + "\n";
        out.append(v.bytes.begin(), v.bytes.end());
    }
    if (key.subkeyNames(subkeys) != kRegistryOk) return "cannot list the subkeys of " + key.path();
    for (const std::string& name : subkeys) {
        Key sub;
        if (key.openSubkey(name, sub) != kRegistryOk) return "cannot open " + name;
        out += key.path() + " > " + name + "\n";
        if (std::string wrong = dump(sub, out, depth + 1); !wrong.empty()) return wrong;
    }
    return {};
}

const std::string& storePath() {
    static const std::string path = storeFilePath(Root::localMachine);
    return path;
}

std::string checkStore(kxfuzz::Input input) {
    const std::string& path = storePath();
    const std::string text(kxfuzz::asText(input));
    if (!kxfuzz::putInputFile(path, input)) return "cannot write the store";
    Key root;
    if (Key::open(Root::localMachine, "", root) != kRegistryOk) {
        Key probe;
        if (Key::create(Root::localMachine, kProbe, probe) == kRegistryOk)
            return "a store that cannot be opened took a change";
        std::string after;
        if (!platform::readFile(path, after) || after != text) return "a store it cannot read was changed";
        return {};
    }
    std::string before;
    if (std::string wrong = dump(root, before); !wrong.empty()) return wrong;
    // A change makes the store be written again from what was read.
    bool created = false;
    Key probe;
    if (Key::create(Root::localMachine, kProbe, probe, &created) != kRegistryOk)
        return "cannot add a key";
    if (!created) return {};
    if (root.deleteSubkey(kProbe) != kRegistryOk) return "cannot delete the added key";
    std::string after;
    if (std::string wrong = dump(root, after); !wrong.empty()) return "after writing: " + wrong;
    if (after != before) return "the written store reads back otherwise";
    return {};
}

std::string check(kxfuzz::Input input) {
    std::string wrong = checkStore(input);
    // The reader keeps the last store it read; reading an empty one last gives back what this
    // input's took, so that the fuzzer's leak check (which runs an input again whenever it
    // allocates more than it frees) does not run on every larger store.
    Key root;
    if (kxfuzz::putInputFile(storePath(), {})) static_cast<void>(Key::open(Root::localMachine, "", root));
    return wrong;
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"registry_store", check};
