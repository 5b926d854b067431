// The show replies read back with the agent's show-output parser and by the line rules of
// the window programs' parsers.
#include <gtest/gtest.h>

#include <algorithm>

#include "agent/ctlparse/ctl_parser.h"
#include "agent/scan/model_table.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/render.h"
#include "tests/sim/controller/reply_lines.h"

using namespace kxsim;
using simtest::cutLines;
using simtest::holdsPastStart;
using simtest::wordsOf;

namespace {

// A missing reply is recorded as a failure naming the command but does not stop the test; the
// caller then goes on with an empty string. Without a slot argument the command goes to slot 0.
std::string run(ControllerPair& pair, const std::string& command, int slot = 0) {
    auto reply = pair.execute(slot, command);
    EXPECT_TRUE(reply.has_value()) << command;
    return reply.value_or("");
}

// The lines of a section of the controller reply, counted from 1 after its header.
std::vector<std::string> controllerSection(const std::string& reply) {
    // cutLines trims each line, so indentation cannot mark where the section ends and the text of
    // the line has to decide it below.
    std::vector<std::string> lines = cutLines(reply);
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& l : lines) {
        // Blank lines are dropped, so an index counts lines with text only; the skip also keeps
        // l.back() from being called on an empty string.
        if (l.empty()) continue;
        if (l == "Controller:") {
            inside = true;
            continue;
        }
        // A one-word line ending in a colon, such as "Cache:", closes the section. A line with a
        // space in it stays inside even when it ends in a colon.
        if (inside && l.back() == ':' && l.find(' ') == std::string::npos) break;
        // A heading such as "Host PORT_2:" contains a space, so the test above lets it through and
        // it needs its own check.
        if (inside && l.rfind("Host PORT", 0) == 0) break;
        if (inside) out.push_back(l);
    }
    return out;
}

}  // namespace

// Each controller is asked about itself and about its partner, so four replies are parsed and the
// serial number and SCSI address must follow the controller described, not the one that answered.
TEST(ControllerReply, AgentParserReadsBothControllersOfThePair) {
    ControllerPair pair;
    for (int slot = 0; slot < 2; ++slot) {
        for (const char* cmd : {"show this_controller full", "show other_controller full"}) {
            const bool self = std::string(cmd).find("this") != std::string::npos;
            // For example, slot 1 with "show other_controller" gives side 1 - 1 = 0, so serial
            // ZG80900183 and SCSI address 7 are expected.
            const int side = self ? slot : 1 - slot;
            agent::ControllerRecord r;
            agent::ParseControllerReply(run(pair, cmd, slot), 10, "", r);
            EXPECT_EQ(r.modelName, "KXR59");
            EXPECT_EQ(r.serialNumber, side == 0 ? "ZG80900183" : "ZG80900190");
            EXPECT_EQ(r.softwareRevision, "V86P-0");
            EXPECT_EQ(r.hardwareRevision, "E01");
            EXPECT_EQ(r.scsiAddress, side == 0 ? 7 : 6);
            EXPECT_EQ(r.nodeId, "5000-1FE1-0001-3F00");
            EXPECT_EQ(r.timeText, "NOT SET");
            EXPECT_EQ(r.prompt, "KXR59>");
            // The multibus failover flag is in the mask but not in the expected value, so the
            // comparison also proves that it is clear.
            EXPECT_EQ(r.flags & (agent::kCtlDualRedundant | agent::kCtlMultibusFailover |
                                 agent::kCtlControllerParsed | agent::kCtlHostPortParsed |
                                 agent::kCtlScsi3),
                      agent::kCtlDualRedundant | agent::kCtlControllerParsed |
                          agent::kCtlHostPortParsed | agent::kCtlScsi3);
            EXPECT_EQ(r.hostPorts[0].topology, "FABRIC");
            EXPECT_EQ(r.hostPorts[1].remoteCopy, "BUILDNG1");
            EXPECT_TRUE(r.hostPorts[1].remoteCopyOn);
            EXPECT_FALSE(r.hostPorts[0].remoteCopyOn);
        }
    }
}

// Walks the agent's own model table, so a model added there is tested here too. Each row gets a
// single-controller subsystem with the same port settings, and the fields checked depend on the
// host port table the agent picks for that row's type.
TEST(ControllerReply, EveryRecognisedModelHasItsIdentityAndHostPortLines) {
    const agent::ModelTableRow* rows = agent::ModelTable();
    for (int i = 0; i < agent::kModelTableRows; ++i) {
        const std::string model = rows[i].model;
        SCOPED_TRACE(model);
        // A fresh default for each row keeps one model's edits from reaching the next. The edits
        // must come before the ControllerPair is built from s.
        Subsystem s = defaultKxr59Subsystem();
        s.redundancy = Redundancy::Single;
        Controller& c = s.controllers[0];
        c.model = model;
        c.productId = model;
        c.firmware = "V12S-3";
        for (auto& p : c.ports) {
            p.targets = {0, 1, 3};
            p.preferredTargets = {1};
            p.nodeName = "NODE7";
        }
        ControllerPair pair(s);
        agent::ControllerRecord r;
        agent::ParseControllerReply(run(pair, "show this_controller full"), rows[i].type, "!NODE7", r);
        // The expected name goes through cliModelName, because the name shown in a reply need not
        // be spelled as in the table.
        EXPECT_EQ(r.modelName, cliModelName(model));
        EXPECT_EQ(r.serialNumber, "ZG80900183");
        EXPECT_EQ(r.softwareRevision, "V12S-3");
        EXPECT_EQ(r.hardwareRevision, "E01");
        EXPECT_NE(r.flags & agent::kCtlControllerParsed, 0u);
        EXPECT_NE(r.flags & agent::kCtlHostPortParsed, 0u);
        EXPECT_EQ(r.flags & (agent::kCtlDualRedundant | agent::kCtlMultibusFailover), 0u);
        // There is no default case, so a new kind of host port table needs a case here before its
        // fields are checked.
        switch (agent::HostPortTableFor(rows[i].type)) {
            case agent::HostPortTable::SCSI:
                // One bit per target number: targets 0, 1 and 3 give 1 + 2 + 8 = 0b1011, and
                // preferred target 1 gives 0b10.
                EXPECT_EQ(r.hostPorts[0].targets, 0b1011u);
                EXPECT_EQ(r.hostPorts[0].preferred, 0b10u);
                EXPECT_EQ(r.hostPorts[0].transferRate, 20);
                break;
            case agent::HostPortTable::QL:
                // The older KXB family shows one "Host port:" section; the others a section
                // per port.
                for (int port = 0; port < (model == "KXB37" ? 1 : 2); ++port) {
                    EXPECT_EQ(r.hostPorts[port].nodeName, "NODE7") << port;
                    EXPECT_TRUE(r.hostPorts[port].nodeNameValid) << port;
                }
                EXPECT_EQ(r.accessPort, 0);
                break;
            case agent::HostPortTable::KXN:
                EXPECT_EQ(r.hostPorts[0].nodeName, "NODE7");
                EXPECT_TRUE(r.hostPorts[0].hostPath);
                break;
            case agent::HostPortTable::FibreChannel:
                EXPECT_EQ(r.hostPorts[0].systemId, "5000-1FE1-0001-3F01");
                EXPECT_EQ(r.hostPorts[0].profile, "PLDA");
                break;
        }
    }
}

// Checks by line position rather than through the agent parser: ctl[n] is line n + 1 of the
// controller section, so an added or dropped line shifts the later indexes and fails the test.
TEST(ControllerReply, LinesFallWhereTheWindowParserLooks) {
    ControllerPair pair;
    const std::string reply = run(pair, "sho this");
    const std::vector<std::string> ctl = controllerSection(reply);
    // The highest index read below is ctl[6], so seven lines must exist before going on.
    ASSERT_GE(ctl.size(), 7u);
    // Line 1: the identity line, "%s %s Firmware %s Hardware %s".
    const auto id = wordsOf(ctl[0]);
    ASSERT_EQ(id.size(), 6u);
    EXPECT_EQ(id[0], "KXR59");
    EXPECT_EQ(id[2], "Firmware");
    // The comma stays on the word because wordsOf splits at white space only.
    EXPECT_EQ(id[3], "V86P-0,");
    EXPECT_EQ(id[4], "Hardware");
    // Lines 2 to 5 are read before the redundancy lines; "SCSI" from line 6 on ends them.
    EXPECT_NE(ctl[4].find("Configured for dual-redundancy with ZG80900190"), std::string::npos);
    EXPECT_EQ(ctl[5], "In dual-redundant configuration");
    EXPECT_EQ(ctl[6], "Device Port SCSI address 7");
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(ctl[i].find("Configured for MULTIBUS"), std::string::npos);
    // The remote copy node comes from the last line of port 2.
    const auto port2 = simtest::section(reply, "Host PORT_2:");
    ASSERT_FALSE(port2.empty());
    EXPECT_EQ(port2.back(), "REMOTE_COPY = BUILDNG1");
    const auto cache = simtest::section(reply, "Cache:");
    ASSERT_FALSE(cache.empty());
    EXPECT_EQ(wordsOf(cache[0])[1], "megabyte");
    EXPECT_EQ(wordsOf(cache[0])[4], "version");
    const auto battery = simtest::section(reply, "Battery:");
    EXPECT_NE(std::find(battery.begin(), battery.end(), "FULLY CHARGED"), battery.end());
    // The prompt is the last line.
    EXPECT_EQ(cutLines(reply).back(), "KXR59>");

    // With the other controller down the survivor says so in its redundancy line.
    pair.shutdown(1);
    const std::vector<std::string> alone = controllerSection(run(pair, "sho this"));
    EXPECT_EQ(alone[5], "In dual-redundant configuration -- other controller not responding");
    // The refusal arrives as reply text holding "Error"; run would fail the test if there were no
    // reply at all.
    EXPECT_NE(run(pair, "sho other").find("Error"), std::string::npos);

    // A single controller says so in line 5 and its address line follows at once.
    Subsystem single = defaultKxr59Subsystem();
    single.redundancy = Redundancy::Single;
    ControllerPair one(single);
    const std::vector<std::string> s = controllerSection(run(one, "sho this"));
    EXPECT_EQ(s[4], "Not configured for dual-redundancy");
    EXPECT_EQ(s[5], "Device Port SCSI address 7");
}

TEST(ShowReplies, RecordsAndFieldsAreWhereTheParsersFindThem) {
    ControllerPair pair;
    // The snapshot supplies the expected device and set counts, so these follow the default
    // configuration; the unit and connection counts below are fixed numbers.
    const Subsystem s = pair.snapshot();

    // Devices: one record line per configured device ("disk" past its start, six words
    // with the first user).
    int devices = 0;
    for (const auto& l : cutLines(run(pair, "sho device full"))) {
        // The search is case-sensitive, so the capitals in a name such as DISK10000 do not match
        // and only the lower-case type word does.
        if (!holdsPastStart(l, "disk")) continue;
        ++devices;
        const auto w = wordsOf(l);
        if (w[0] == "DISK10000") {
            EXPECT_EQ(w, (std::vector<std::string>{"DISK10000", "disk", "1", "0", "0", "S1"}));
        } else if (w[0] == "DISK20100") {
            // A device without a user has no sixth word, which leaves name, type and three
            // numbers.
            EXPECT_EQ(w.size(), 5u);  // free
        } else if (w[0] == "DISK40100") {
            EXPECT_EQ(w.back(), "SPARESET");
        } else if (w[0] == "DISK30100") {
            EXPECT_EQ(w.back(), "D5");
        }
    }
    EXPECT_EQ(devices, static_cast<int>(s.devices.size()));

    // Storage sets: a record line per set; R1's partition lines carry number, size, user.
    const std::vector<std::string> stor = cutLines(run(pair, "sho stor full"));
    int sets = 0;
    bool partition1 = false, freeSpace = false;
    for (const auto& l : stor) {
        for (const char* type : {"raidset", "mirrorset", "spareset", "failedset", "stripeset", "concatset"})
            if (holdsPastStart(l, type)) {
                ++sets;
                // Leaving the loop at the first match counts a line once even if it names two set
                // types.
                break;
            }
        const auto w = wordsOf(l);
        // Seven words starting with partition number 1 and ending in user D3; the second word is
        // the size. The result is assigned, not accumulated, so the last such line decides.
        if (w.size() == 7 && w[0] == "1" && w[6] == "D3") partition1 = w[1] == "20000000";
        if (holdsPastStart(l, "free") && w.size() >= 6) freeSpace = true;
    }
    EXPECT_EQ(sets, static_cast<int>(s.sets.size()));
    EXPECT_TRUE(partition1);
    EXPECT_TRUE(freeSpace);

    // Units: "LUN ID" follows each heading line; a partition unit says so in word 3.
    const std::vector<std::string> units = cutLines(run(pair, "sho unit full"));
    // Holds the last line with text, so a blank line between a heading and its "LUN ID" line does
    // no harm.
    std::string previous;
    int count = 0;
    for (const auto& l : units) {
        if (l.empty()) continue;
        if (l.find("LUN ID") != std::string::npos) {
            ++count;
            const auto head = wordsOf(previous);
            if (head[0] == "D3") {
                EXPECT_EQ(head, (std::vector<std::string>{"D3", "R1", "(partition)"}));
            } else if (head[0] == "D1") {
                EXPECT_EQ(head, (std::vector<std::string>{"D1", "S1", "RC1"}));
            }
        }
        previous = l;
    }
    EXPECT_EQ(count, 5);

    // Connections: a line naming THIS or OTHER followed by the HOST_ID / ADAPTER_ID line.
    const std::vector<std::string> conn = cutLines(run(pair, "sho connection full"));
    int connections = 0;
    // Cleared so that the last line of the unit reply cannot pass for the heading of the first
    // connection.
    previous.clear();
    for (const auto& l : conn) {
        if (l.empty()) continue;
        if (l.find("HOST_ID") != std::string::npos && l.find("ADAPTER_ID") != std::string::npos &&
            (previous.find("THIS") != std::string::npos || previous.find("OTHER") != std::string::npos)) {
            ++connections;
            const auto w = wordsOf(previous);
            // An offline connection has six words with the state in the fifth; otherwise there are
            // eight, and the seventh is the lower-case "this" or "other".
            if (previous.find("offline") != std::string::npos) {
                EXPECT_EQ(w.size(), 6u);
                EXPECT_EQ(w[4], "offline");
            } else {
                EXPECT_EQ(w.size(), 8u);
                EXPECT_TRUE(w[6] == "this" || w[6] == "other");
            }
            // Nineteen characters is the length of an id such as 5000-1FE1-0001-3F00. substr stops
            // at the end of the line, so a shorter value fails the size check, and the next check
            // rejects a space straight after the equals sign.
            EXPECT_EQ(l.substr(l.find('=') + 1, 19).size(), 19u);
            EXPECT_EQ(l.substr(l.find('=') + 1, 19).find(' '), std::string::npos);
        }
        previous = l;
    }
    EXPECT_EQ(connections, 3);

    // Release version: the line beginning "Release", word 2.
    const auto rel = cutLines(run(pair, "show release_version"));
    EXPECT_EQ(wordsOf(rel[0]), (std::vector<std::string>{"Release", "V86P"}));

    // Remote copy: a heading of at least four words per set, a target line of three words.
    const std::string remote = run(pair, "show remote full");
    std::size_t occurrences = 0;
    for (std::size_t p = remote.find("remote copy"); p != std::string::npos; p = remote.find("remote copy", p + 1))
        ++occurrences;
    EXPECT_EQ(occurrences, 1u);
    // With blank lines removed, targets + 1 below is the next line with text after "Target
    // state:".
    const auto rl = simtest::nonEmpty(cutLines(remote));
    auto heading = std::find_if(rl.begin(), rl.end(), [](const std::string& l) { return l.find("remote copy") != std::string::npos; });
    ASSERT_NE(heading, rl.end());
    EXPECT_EQ(wordsOf(*heading), (std::vector<std::string>{"RC1", "remote", "copy", "D1", "AS1"}));
    auto targets = std::find(rl.begin(), rl.end(), "Target state:");
    ASSERT_NE(targets, rl.end());
    EXPECT_EQ(wordsOf(*(targets + 1)), (std::vector<std::string>{"BUILDNG2\\D1", "is", "NORMAL"}));

    // Associations: "name association first-member", members up to "Switches".
    const auto al = cutLines(run(pair, "show association full"));
    // Takes the first line containing "association", so a lower-case use of that word in a heading
    // above the record would break the check.
    auto as = std::find_if(al.begin(), al.end(), [](const std::string& l) { return l.find("association") != std::string::npos; });
    ASSERT_NE(as, al.end());
    EXPECT_EQ(wordsOf(*as), (std::vector<std::string>{"AS1", "association", "RC1"}));
    EXPECT_NE(std::find(al.begin(), al.end(), "NOLOG_UNIT"), al.end());
}
