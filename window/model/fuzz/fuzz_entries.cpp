/*
 * Runs a reply through one parse operation and reports the first inconsistency it finds in the
 * model, as a message that is empty when there is none. checkReply chooses the pairs, and for each
 * one checkReplyOn puts the pair into a fresh parser, parses the reply twice, has checkModel judge
 * the first result and compares the second with it. runOne turns a message into an abort. The
 * models made from the pairs are kept in a static map keyed by the addresses of the family and the
 * pair, so both must stay where they are while the program runs.
 */
#include "window/model/fuzz/fuzz_entries.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "window/kxr59/kxr59_tables.h"
#include "window/model/cli_reply_parser.h"

namespace kxwin::fuzz {

namespace {

// parse() and checkReplyOn compare these names as literals, so an operation added here also needs
// its branch in parse(), or its reply is read by no parser.
constexpr Operation kOperations[] = {
    {"sho_this", "sho this"},
    {"sho_other", "sho other"},
    {"release_version", "show release_version"},
    {"sho_connection", "sho connection full"},
    {"sho_device", "sho device full"},
    {"sho_stor", "sho stor full"},
    {"sho_unit", "sho unit full", true},
    {"show_remote", "show remote full"},
    {"show_association", "show association full"},
};

// A short dual-controller pair: family "59", SCSI address 7, remote copy configured.
constexpr std::string_view kThis =
    "Controller:\n"
    "        KXR59 ZG00000001 Software V85R-0, Hardware E01\n"
    "        NODE_ID          = 5000-1FE1-0000-0010\n"
    "        ALLOCATION_CLASS = 0\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        Configured for dual-redundancy with ZG00000002\n"
    "            In dual-redundant configuration\n"
    "        Device Port SCSI address 7\n"
    "Host PORT_2:\n"
    "        REMOTE_COPY = NODEA\n";
// The mirror of kThis: each reply names the other's serial number as its partner, and the two
// device port addresses differ.
constexpr std::string_view kOther =
    "Controller:\n"
    "        KXR59 ZG00000002 Software V85R-0, Hardware E01\n"
    "        NODE_ID          = 5000-1FE1-0000-0010\n"
    "        ALLOCATION_CLASS = 0\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        Configured for dual-redundancy with ZG00000001\n"
    "            In dual-redundant configuration\n"
    "        Device Port SCSI address 6\n";

// Gives for example: device 3: Device_UsedBy_Num "2" but 1 entries. The index counts from 0.
std::string countMismatch(std::string_view what, std::size_t index, std::string_view key,
                          const std::string& count, std::size_t rows) {
    return std::string(what) + " " + std::to_string(index) + ": " + std::string(key) + " \"" +
           count + "\" but " + std::to_string(rows) + " entries";
}

// A count field that a parse keeps must match its entries ("" stands for none).
bool countMatches(const std::string& count, std::size_t rows) {
    // The comparison is between texts, so "02" does not match two rows, and an empty count is
    // accepted for zero rows but not for one.
    return count == std::to_string(rows) || (count.empty() && rows == 0);
}

// The records the parse calls hand back are not looked at, since the checks read the parser's
// model. A name without a branch leaves the model as it was.
void parse(CCliReplyParser& p, const Operation& op, std::string_view reply) {
    const std::string_view n = op.name;
    if (n == "sho_this") p.ParseShowController("this", reply);
    else if (n == "sho_other") p.ParseShowController("other", reply);
    else if (n == "release_version") p.ParseReleaseVersion(reply);
    else if (n == "sho_connection") p.ParseShowConnection(reply);
    else if (n == "sho_device") p.ParseShowDevice(reply);
    else if (n == "sho_stor") p.ParseShowStorage(reply);
    else if (n == "sho_unit") p.ParseShowUnit(reply);
    else if (n == "show_remote") p.ParseShowRemote(reply);
    else if (n == "show_association") p.ParseShowAssociation(reply);
}

}  // namespace

std::span<const Operation> operations() { return kOperations; }

// The pointer leads into the static table and stays valid; an unknown name gives null, which the
// caller has to test before use.
const Operation* findOperation(std::string_view name) {
    for (const Operation& op : kOperations) {
        if (op.name == name) return &op;
    }
    return nullptr;
}

std::string checkModel(const CSubsystemModel& m, const ModelRules& rules) {
    if (m.controllerCount < 0 || m.controllerCount > 2) return "controller count out of range";
    // ParseShowController creates both records together, even for a single controller, so one
    // filled slot alone means a broken model.
    if (m.controllers[0].has_value() != m.controllers[1].has_value()) {
        return "only one controller slot filled";
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (!m.controllers[i]) continue;
        const CControllerRecord& c = *m.controllers[i];
        for (std::size_t g = 0; g < c.GroupCount(); ++g) {
            const auto key = c.Layout().groups()[g].countKey;
            if (!countMatches(c.Get(key), c.Rows(static_cast<int>(g)))) {
                return countMismatch("controller", i, key, c.Get(key), c.Rows(static_cast<int>(g)));
            }
            // Host functions are exempt because AddHostFunction adds a row per line without an
            // upper bound, while the target lists are filled with a maximum. With the default
            // rules a ninth target is an error.
            if (c.Rows(static_cast<int>(g)) > rules.maxTargets &&
                !key.starts_with("Controller_Host_Functionality_Num")) {
                return "controller target list longer than " + std::to_string(rules.maxTargets);
            }
        }
    }
    for (std::size_t i = 0; i < m.devices.size(); ++i) {
        const CDeviceRecord& d = m.devices[i];
        // A list is addressed by the name of its count field; GroupOf turns that name into the
        // index Rows takes.
        const int g = d.GroupOf("Device_UsedBy_Num");
        if (!countMatches(d.Get("Device_UsedBy_Num"), d.Rows(g))) {
            return countMismatch("device", i, "Device_UsedBy_Num", d.Get("Device_UsedBy_Num"), d.Rows(g));
        }
    }
    for (std::size_t i = 0; i < m.storageSets.size(); ++i) {
        const CStorageSetRecord& s = m.storageSets[i];
        for (std::string_view key : {"Set_UsedBy_Num", "Set_Member_Num"}) {
            const int g = s.GroupOf(key);
            const std::size_t rows = s.Rows(g);
            // This comes before the count is compared, because a count of "0" with no rows would
            // pass countMatches although the set lacks the row it should own.
            if (rows == 0 && rules.setsOwnTheirLists) {
                return "storage set " + std::to_string(i) + " without its lists";
            }
            // The count "0" with one row is the empty row that stands for an empty list. "0" with
            // two rows is not excused and fails in countMatches.
            const bool padded = s.Get(key) == "0" && rows == 1;
            if (!padded && !countMatches(s.Get(key), rows)) {
                return countMismatch("storage set", i, key, s.Get(key), rows);
            }
        }
    }
    for (std::size_t i = 0; i < m.remoteCopySets.size(); ++i) {
        const CRemoteCopySetRecord& r = m.remoteCopySets[i];
        if (!countMatches(r.Get("RC_Target_Num"), r.TargetCount())) {
            return countMismatch("remote copy set", i, "RC_Target_Num", r.Get("RC_Target_Num"),
                                 r.TargetCount());
        }
    }
    // The comparison goes one way: the snapshot count may exceed the snapshot units found, but two
    // such units with a count of 1 are an error. A source of "disable" marks a unit that is no
    // snapshot.
    int snapshots = 0;
    for (const CUnitRecord& u : m.units) {
        if (u.Has(keys::kSnapshotSource) && u.Get(keys::kSnapshotSource) != "disable") ++snapshots;
    }
    if (snapshots > m.snapshotCount) return "more snapshot units than the snapshot count";
    // The map key and the name inside the record are two copies of one fact, so they are compared
    // here.
    for (const auto& [name, a] : m.associations) {
        if (a.Name() != name) return "association filed under another name";
        if (a.MemberCount() == 0) return "association without members";
    }
    return {};
}

namespace {

constexpr Pair kKxr59Pairs[] = {{kThis, kOther}};

// The model that a family's parse of a pair leaves, made once: fuzzing parses millions of
// replies.
const CSubsystemModel& pairModel(const Family& family, const Pair& pair) {
    // References to a std::map's values survive later insertions, so the model returned for one
    // pair stays valid when another pair is added.
    static std::map<std::pair<const Family*, const Pair*>, CSubsystemModel> models;
    auto it = models.find({&family, &pair});
    if (it == models.end()) {
        auto p = family.makeParser();
        p->ParseShowController("this", pair.thisReply);
        p->ParseShowController("other", pair.otherReply);
        it = models.emplace(std::pair{&family, &pair}, p->Model()).first;
    }
    return it->second;
}

std::string checkReplyOn(const Family& family, const Pair& pair, const Operation& op, std::string_view reply) {
    auto parser = family.makeParser();
    // A controller parse also takes back what the parse of its side before wrote into the
    // other record, which only the parser that parsed the pair knows.
    if (op.name == "sho_this" || op.name == "sho_other") {
        parser->ParseShowController("this", pair.thisReply);
        parser->ParseShowController("other", pair.otherReply);
    } else {
        // The cached model is const and gets copied into the new parser, so the reply's changes do
        // not reach the next run.
        parser->Model() = pairModel(family, pair);
    }
    parse(*parser, op, reply);
    if (std::string wrong = checkModel(parser->Model(), family.rules); !wrong.empty()) return wrong;
    // A copy, because Model() gives access to the parser's own model, which the second parse
    // changes.
    const CSubsystemModel first = parser->Model();
    parse(*parser, op, reply);
    // Catches a parse that adds to what it left before, such as a list that is appended to without
    // being cleared first. The second model needs no checkModel of its own, since it must equal
    // one that passed.
    if (!(parser->Model() == first)) return "a second parse of the same reply gave another model";
    return {};
}

}  // namespace

const Family& kxr59Family() {
    // Built on the first call and then kept, which gives pairModel a lasting address for its key.
    // The rules are left out and so take their defaults: 8 targets, and sets that own their lists.
    static const Family family{[]() -> std::unique_ptr<CCliReplyParser> {
                                   return std::make_unique<CCliReplyParser>(kxr59Layouts());
                               },
                               kKxr59Pairs};
    return family;
}

std::string checkReply(const Family& family, const Operation& op, std::string_view reply) {
    // An operation whose layout does not follow the family is read against the first pair alone,
    // so a family must bring at least one pair.
    const std::size_t pairs = op.followsThePairsFamily ? family.pairs.size() : 1;
    for (std::size_t i = 0; i < pairs; ++i) {
        if (std::string wrong = checkReplyOn(family, family.pairs[i], op, reply); !wrong.empty()) {
            // The first pair is the program's own and goes unnamed; a failure with i = 1 is
            // reported as "against pair 2: ...".
            return i == 0 ? wrong : "against pair " + std::to_string(i + 1) + ": " + wrong;
        }
    }
    return {};
}

std::string checkReply(const Operation& op, std::string_view reply) { return checkReply(kxr59Family(), op, reply); }

int runOne(std::string_view operationName, const unsigned char* data, std::size_t size) {
    const Operation* op = findOperation(operationName);
    // An unknown operation counts as a run without findings, and nothing is parsed.
    if (op == nullptr) return 0;
    // The view carries the size with it, so the data needs no closing zero and may hold zero
    // bytes.
    std::string wrong = checkReply(*op, std::string_view(reinterpret_cast<const char*>(data), size));
    if (!wrong.empty()) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(op->name.size()), op->name.data(),
                     wrong.c_str());
        // libFuzzer takes the abort for a crash and keeps the input that led to it.
        std::abort();
    }
    return 0;
}

}  // namespace kxwin::fuzz
