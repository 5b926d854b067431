// Shared by the CLI's source files: one command's run, its words and switches.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "sim/controller/cli.h"
#include "sim/controller/render.h"

namespace kxsim::cli {

// One word of a command after the verb and its fixed operands: "NAME" or "KEY=VALUE".
struct Arg {
    std::string key;    // upper case
    std::string value;  // as typed
    bool hasValue = false;
};

std::vector<Arg> toArgs(const std::vector<std::string>& words, std::size_t from);

// The word is the keyword or an abbreviation of it at least `minLen` long (case ignored).
[[nodiscard]] bool is(const std::string& word, const char* keyword, std::size_t minLen = 0);
// The canonical switch a key names: an exact name, an alias, or the one name the key is an
// abbreviation of (at least three characters). Empty when none or more than one fits.
struct Alias {
    const char* alias;
    const char* name;
};
std::string canon(const std::string& key, std::initializer_list<const char*> names,
                  std::initializer_list<Alias> aliases = {});

[[nodiscard]] bool parseInt(const std::string& text, long long& out);
[[nodiscard]] bool validSetName(const std::string& name);        // 1 to 9: a letter, then A-Z 0-9 . - _
[[nodiscard]] bool validConnectionName(const std::string& name); // as above, "!" allowed first
[[nodiscard]] bool validUnitName(const std::string& name);       // D0 to D4094
// A value list: "(0, 1, 4)", "0,1,4", "H1,H2" -> its items.
std::vector<std::string> splitList(const std::string& value);

class Run {
public:
    Run(Subsystem& s, PtldDialogue& d, int at, std::string command);
    CliReply go();

    // Replies.
    CliReply ok(const std::string& body = std::string());
    CliReply err(int code, const std::string& text);
    CliReply noAnswer(CliAction action);

    // Verbs (cli.cpp).
    CliReply show(std::size_t i);
    CliReply setController(int slot, const std::vector<Arg>& args);
    CliReply restartOrShutdown(bool shutdown, std::size_t i);
    CliReply runProgram(std::size_t i);
    CliReply dialogue();
    CliReply rename(std::size_t i);
    CliReply locate(std::size_t i);

    // Verbs (cli_config.cpp).
    CliReply add(std::size_t i);
    CliReply addSet(const std::string& type, std::size_t i);
    CliReply addUnit(std::size_t i, bool snapshot);
    CliReply addRemoteCopySet(std::size_t i);
    CliReply addAssociation(std::size_t i);
    CliReply addDisk(std::size_t i);
    CliReply addConnection(std::size_t i);
    CliReply remove(std::size_t i);
    CliReply initialize(std::size_t i);
    CliReply createPartition(std::size_t i);
    CliReply destroyPartition(std::size_t i);
    CliReply set(std::size_t i);
    CliReply setUnit(Unit& u, const std::vector<Arg>& args, bool adding);
    CliReply setStorageSet(StorageSet& set, const std::vector<Arg>& args);
    CliReply setDevice(Device& d, const std::vector<Arg>& args);
    CliReply setConnection(HostConnection& h, const std::vector<Arg>& args);
    CliReply setRemoteCopySet(RemoteCopySet& rc, const std::vector<Arg>& args);
    CliReply setAssociation(Association& a, const std::vector<Arg>& args);

    // Helpers.
    const std::string& word(std::size_t i) const;
    [[nodiscard]] bool otherAvailable() const;
    [[nodiscard]] std::optional<CliReply> checkContainerFree(const std::string& name, bool forSet);

    Subsystem& s;
    PtldDialogue& d;
    const int at;
    const std::string command;
    std::vector<std::string> words;
    const FamilyRenderer& renderer;
};

}  // namespace kxsim::cli
