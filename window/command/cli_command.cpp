// The composer's shared steps, and the virtual disk creation, spares and deletion.
#include "window/command/cli_command.h"

#include <cstdio>

#include "protocol/agent/agent_protocol.h"
#include "platform/base/settings.h"
#include "platform/ui/effects.h"
#include "window/command/reply_judge.h"
#include "window/command/text_compare.h"
#include "window/link/command_line_guard.h"

namespace kxwin {

// Composes controller commands from the records, sends them over the link and judges the replies.
// Execute is the guarded way to the link; SendStrict, SendTolerant and SendUnjudged build on it
// and differ in what they make of the reply. A virtual disk is added in two steps: AddStorageSet
// makes the container and leaves its name, with any partition, in the helper's pending unit, then
// AddUnit adds the unit. Deletion runs the other way, from the unit down to the set and its
// members. The helper's model is shared, and a rescan replaces its records, so values needed later
// are copied first.
std::unique_ptr<CCliCommand> CCommandContext::MakeComposer() { return std::make_unique<CCliCommand>(*this); }

using namespace text;
using platform::ui::MB_ICONWARNING;
using platform::ui::MB_OK;
using platform::ui::MB_YESNO;

namespace {

// The partition text that new storage can have: none at all, or the first partition. "2" and "-1"
// both fail.
bool emptyOrOne(const std::string& s) { return s.empty() || s == "1"; }

// FindLineFaults' result is used only as a yes or no; which fault it found is dropped here.
bool isUnsafeText(std::string_view text) {
    return static_cast<bool>(FindLineFaults(text, line_rules::kComposed));
}

}  // namespace

platform::Millis CCliCommand::CountdownStepMs() {
    return platform::waitSetting("RestartCountdownStep", 1000);
}

CCliCommand::CCliCommand(CCommandContext& frame) : m_frame(frame) {}

CCliCommand::~CCliCommand() = default;

// ---------------------------------------------------------------- input safety

std::optional<CCliCommand::UnsafeValue> CCliCommand::FindUnsafeValue(const CFieldRecord& record) {
    // Values and layout fields share one index, so the key for the message is read at the position
    // of the bad value. The first hit ends the search.
    for (std::size_t i = 0; i < record.FieldCount(); ++i) {
        if (isUnsafeText(record.Value(i))) {
            const auto key = record.Layout().fields()[i].key;
            return UnsafeValue{std::string(key), record.Value(i)};
        }
    }
    // The lists come after the single fields. A group is a table of rows with def.width lists side
    // by side, so a bad cell at list l is reported under the key of that list.
    for (std::size_t g = 0; g < record.GroupCount(); ++g) {
        const ListGroupDef& def = record.Layout().groups()[g];
        for (std::size_t r = 0; r < record.Rows(static_cast<int>(g)); ++r) {
            for (int l = 0; l < def.width; ++l) {
                const std::string& v = record.Cell(static_cast<int>(g), r, l);
                if (isUnsafeText(v))
                    return UnsafeValue{std::string(def.lists[static_cast<std::size_t>(l)].key), v};
            }
        }
    }
    return std::nullopt;
}

// The same search over a whole model, stopping at the first hit. A controller slot can be empty
// and is then passed over.
std::optional<CCliCommand::UnsafeValue> CCliCommand::FindUnsafeValue(const CSubsystemModel& model) {
    for (const auto& c : model.controllers)
        if (c)
            if (auto u = FindUnsafeValue(*c)) return u;
    for (const auto& r : model.devices)
        if (auto u = FindUnsafeValue(r)) return u;
    for (const auto& r : model.storageSets)
        if (auto u = FindUnsafeValue(r)) return u;
    for (const auto& r : model.units)
        if (auto u = FindUnsafeValue(r)) return u;
    for (const auto& r : model.hostConnections)
        if (auto u = FindUnsafeValue(r)) return u;
    return std::nullopt;
}

void CCliCommand::ShowUnsafeValue(const UnsafeValue& value, std::string_view title) {
    std::string shown;
    // Line breaks are spelled out as \r and \n, so that the user can see what is wrong with the
    // value instead of a message broken over several lines.
    for (char c : value.value) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n";
        else shown += c;
    }
    std::string text = "The value \"" + shown + "\"";
    // The field is named only when there is a key to show: callers that check loose text pass an
    // empty one, and keys starting with '#' are left out.
    if (!value.key.empty() && value.key[0] != '#') text += " of " + value.key;
    text += " holds a line break or \"|\" and cannot be sent to the controller. Nothing was changed.";
    platform::ui::messageBox(nullptr, text, std::string(title), MB_OK | MB_ICONWARNING);
}

// Tests the whole command but shows the value given by the caller, so the box can name the field
// at fault instead of the full command. True means the box has been shown and the command must not
// be sent.
bool CCliCommand::RefusesCommand(std::string_view command, const UnsafeValue& shown,
                                 std::string_view title) {
    if (!isUnsafeText(command)) return false;
    ShowUnsafeValue(shown, title);
    return true;
}

// For values that belong to no record, so the box shows them without a field name. False means the
// user has already been told.
bool CCliCommand::Sendable(std::initializer_list<std::string_view> values,
                           std::string_view title) const {
    for (std::string_view v : values) {
        if (isUnsafeText(v)) {
            ShowUnsafeValue(UnsafeValue{std::string(), std::string(v)}, title);
            return false;
        }
    }
    return true;
}

bool CCliCommand::Sendable(const CFieldRecord& record, std::string_view title) const {
    if (auto bad = FindUnsafeValue(record)) {
        ShowUnsafeValue(*bad, title);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- sending and judging

std::optional<std::string> CCliCommand::Execute(const std::string& command,
                                                std::string_view title) {
    // A refused command and a missing reply both come back as nullopt; only this flag tells them
    // apart. It is set anew on each call, so callers must read it before the next Execute, or they
    // would show a second box for one refusal.
    m_commandRefused = RefusesCommand(command, UnsafeValue{std::string(), command}, title);
    if (m_commandRefused) return std::nullopt;
    CCommandLink* link = Link();
    if (!link) return std::nullopt;
    return link->ExecuteCommand(command);
}

bool CCliCommand::HasErrorText(std::string_view reply) const {
    return JudgeCommandReply(reply, reply_rules::kControllerError) == ReplyVerdict::kRefused;
}

// Returns 1 on success and the caller's own failure value otherwise, so that methods with
// different result codes can share it.
int CCliCommand::SendStrict(const std::string& command, std::string_view title, int failure) {
    std::optional<std::string> reply = Execute(command, title);
    // A command that Execute's guard refused has had its box; there is no reply to judge.
    if (m_commandRefused) return failure;
    return JudgeStrictReply(reply, command, title) == 1 ? 1 : failure;
}

// The strict judgement is the helper's; the callers here take 1 as success and any other result as
// failure.
int CCliCommand::JudgeStrictReply(const std::optional<std::string>& reply, std::string_view command,
                                  std::string_view title) {
    return Helper().CheckCommandReply(reply, command, title);
}

namespace {

// The reply as the box shows it: without the end marker and what follows it, and without
// the controller's prompt on the last line.
std::string shownReply(const std::string& reply) {
    std::string t = reply;
    const std::size_t marker = t.find(kxproto::kEndMarker);
    if (marker != std::string::npos) t.erase(marker);
    t = trim(t);
    // The marker must be cut and the text trimmed before this, or the last character would not be
    // the prompt's '>'. "Error\r\nX>" becomes "Error"; a reply of a single line that ends in '>'
    // has no break and is kept whole.
    const std::size_t lastBreak = t.find_last_of("\r\n");
    if (lastBreak != std::string::npos && !t.empty() && t.back() == '>') t = trim(t.substr(0, lastBreak));
    return t;
}

}  // namespace

// With no tolerated text the result is 1 or -1, never 0.
int CCliCommand::SendAnswered(const std::string& command, std::string_view title) {
    return SendTolerant(command, title, {});
}

// Returns 1 when the command was accepted, 0 when it failed with the tolerated text, which shows
// no box, and -1 for other failures, which the user has then been shown.
int CCliCommand::SendTolerant(const std::string& command, std::string_view title,
                              std::string_view tolerated) {
    std::optional<std::string> reply = Execute(command, title);
    if (m_commandRefused) return -1;  // refused by Execute's guard, shown
    return JudgeReply(reply, title, tolerated);
}

// Judges without showing anything. A missing reply is not accepted.
bool CCliCommand::Accepted(const std::optional<std::string>& reply) const {
    return JudgeCommandReply(reply, reply_rules::kControllerError) == ReplyVerdict::kAccepted;
}

int CCliCommand::JudgeReply(const std::optional<std::string>& reply, std::string_view title,
                            std::string_view tolerated) {
    std::string error;
    // A reply that holds the controller's error is a refusal, shown as the controller put it:
    // taking every non-empty reply as answered would report a refused command as done.
    switch (JudgeCommandReply(reply, reply_rules::kControllerError)) {
        case ReplyVerdict::kAccepted: return 1;
        case ReplyVerdict::kNoReply:
            // Without a reply the controller has said nothing, so the text comes from the link.
            if (CCommandLink* link = Link()) link->GetErrorText(error);
            break;
        case ReplyVerdict::kRefused: error = shownReply(*reply); break;
    }
    // The tolerated text is looked for in either kind of failure, the link's or the controller's.
    // The check for an empty string keeps plain SendAnswered calls from treating failures as
    // tolerated.
    if (!tolerated.empty() && contains(error, tolerated)) return 0;
    ShowWarning(error, title);
    return -1;
}

// For commands whose outcome must not stop the caller: the reply is dropped. The title matters
// only if Execute refuses the text and shows its box.
void CCliCommand::SendUnjudged(const std::string& command) {
    (void)Execute(command, kTitleVirtualDiskSettings);
}

std::optional<std::string> CCliCommand::SendRestartCommand(const std::string& command) {
    CCommandLink* link = Link();
    if (!link) return std::nullopt;
    // Over direct SCSI the command is sent without waiting for an answer, so nullopt here does not
    // mean failure. The other connections wait and hand back the link's reply.
    if (m_frame.GetConnectionType() == ConnectionType::Scsi) {
        link->ExecuteNoWait(command);
        return std::nullopt;
    }
    return link->ExecuteCommand(command);
}

void CCliCommand::Countdown(int seconds, const std::string& status) {
    std::unique_ptr<CStatusDisplay> window = m_frame.OpenStatusWindow();
    const platform::Millis step = CountdownStepMs();
    // Counts down to and including 0, so there is one pause more than the number given: 3 shows 3,
    // 2, 1, 0 and sleeps four steps, 4000 ms at a step of 1000. Without a status window the pauses
    // still take place.
    for (int n = seconds; n >= 0; --n) {
        if (window) {
            window->SetTitle("Waiting " + std::to_string(n) + " seconds...");
            window->SetStatus(status);
        }
        platform::sleepMs(step);
    }
}

void CCliCommand::ShowWarning(const std::string& text, std::string_view title) const {
    platform::ui::messageBox(m_warningOwner, text, std::string(title), MB_OK | MB_ICONWARNING);
}

// Any answer other than Yes counts as no.
bool CCliCommand::AskYesNo(const std::string& text, std::string_view title) const {
    return platform::ui::messageBox(nullptr, text, std::string(title), MB_YESNO | MB_ICONWARNING) ==
           platform::ui::IDYES;
}

// The field names come from the profile, and an empty one yields empty text instead of a lookup.
// The empty string is static because a reference to it is returned.
const std::string& CCliCommand::MappedValue(const CFieldRecord& record, std::string_view key) {
    static const std::string none;
    return key.empty() ? none : record.Get(key);
}

// False also when there is no record of this controller; BuildAddUnitCommand then writes the
// single max= switch.
bool CCliCommand::FirmwareAfterV85() const {
    const CControllerRecord* c = Model().ThisController();
    return c && firmwareAfterV85(c->Get("Controller_Firmware"));
}

// ---------------------------------------------------------------- building commands

std::string CCliCommand::MembersText(const CStorageSetRecord& set) const {
    // Each name is followed by a blank, the last one too: "DISK1 DISK2 ". The raidset command puts
    // its policy straight after this text and relies on that blank.
    std::string out;
    const std::size_t n = usableCount(set, "Set_Member_Num");
    for (std::size_t k = 0; k < n; ++k) out += set.Entry("Set_Member", k) + " ";
    return out;
}

// NOPOLICY is a switch by itself, while other policies are the value of policy=. Both forms start
// with a blank, so they can follow a member list that ends without one.
std::string CCliCommand::WizardPolicyPart(const std::string& policy) const {
    return policy == "NOPOLICY" ? " " + policy + " " : " policy=" + policy;
}

// Composes the one command that makes the set and sends nothing. A type that is none of the three,
// such as a jbod, gives an empty string, which AddStorageSet takes as nothing to send. raid10 is
// handled in ComposeSetCommand, as it needs several commands.
std::string CCliCommand::BuildWizardSetCommand(const CStorageSetRecord& set) const {
    const std::string& type = set.Get("Set_Type");
    const std::string& name = set.Get("Set_Name_Start");
    if (contains(type, "stripeset")) return "add st " + name + " " + MembersText(set);
    if (contains(type, "mirrorset"))
        return "add " + type + " " + name + " " + MembersText(set) +
               WizardPolicyPart(set.Get("Set_Policy")) + " copy=" + set.Get("Set_Copy") +
               " read_source=" + set.Get("Set_ReadSource");
    if (contains(type, "raidset")) {
        const std::string& policy = set.Get("Set_Policy");
        return "add " + type + " " + name + " " + MembersText(set) +
               (policy == "NOPOLICY" ? policy : "policy=" + policy) +
               " reconstruct=" + set.Get("Set_Reconstruct");
    }
    return {};
}

std::string CCliCommand::NextMirrorsetName(int& counter) const {
    char name[32];
    for (int tries = 0; tries < 1000; ++tries) {
        // The counter moves on even when the name is free, and the caller keeps it between calls.
        // The mirrorsets made in this run are not read back into the model in between, so FindSet
        // alone would offer the same name again. If mirr_0 exists, the first call gives mirr_1 and
        // the next mirr_2.
        std::snprintf(name, sizeof name, "mirr_%i", counter++);
        if (Helper().FindSet(name) < 0) return name;
    }
    return name;
}

std::optional<std::string> CCliCommand::MakeRaid10Mirrorsets(const CStorageSetRecord& set) {
    const std::size_t n = usableCount(set, "Set_Member_Num");
    // Pairs of members; with an odd count the last mirrorset holds the last member alone,
    // as the wizard's capacity counts it.
    const std::size_t m = n <= 2 ? n : n / 2 + (n % 2);
    std::string names;
    int counter = 0;
    // The number of mirrorsets for n members: 2 members give 2, 4 give 2, and 5 give 5 / 2 + 1 =
    // 3. Each name is collected with a blank behind it, to become the member list of the
    // stripeset.
    for (std::size_t k = 0; k < m; ++k) {
        const std::string name = NextMirrorsetName(counter);
        const std::string command = "add mirrorset " + name + " " + MirrorsetMembers(set, k, n) +
                                    WizardPolicyPart(set.Get("Set_Policy")) +
                                    " copy=" + set.Get("Set_Copy") +
                                    " read_source=" + set.Get("Set_ReadSource");
        // nullopt makes ComposeSetCommand fail, so no stripeset is attempted over an incomplete
        // list of mirrorsets.
        if (SendStrict(command, kTitleAddVirtualDisk) != 1) return std::nullopt;
        names += name + " ";
    }
    return names;
}

std::string CCliCommand::MirrorsetMembers(const CStorageSetRecord& set, std::size_t k, std::size_t n) const {
    // Up to two members, each mirrorset k holds member k alone. Above that, mirrorset k holds
    // members 2k and 2k + 1: with 5 members, k = 1 takes members 2 and 3, and k = 2 takes member 4
    // alone because index 5 is out of range.
    if (n <= 2) return set.Entry("Set_Member", k);
    std::string members = set.Entry("Set_Member", 2 * k) + " ";
    if (2 * k + 1 < n) members += set.Entry("Set_Member", 2 * k + 1) + " ";
    return members;
}

std::string CCliCommand::BuildAddUnitCommand(const CUnitRecord& unit, const std::string& setType,
                                             bool& hostListFollows) const {
    const ProfileFieldNames& f = Fields();
    std::string command = "add unit " + unit.Get(f.unitUses) + " " + unit.Get("Unit_Name_Start") + " ";
    // Newer firmware takes separate limits for reads and writes, older firmware one for both. The
    // leading blank is needed, since the writeback text may stand directly in front.
    const std::string transfer =
        FirmwareAfterV85()
            ? " MAX_READ_CACHED_TRANSFER_SIZE=" + MappedValue(unit, f.unitReadCacheTransfer) +
                  " MAX_WRITE_CACHED_TRANSFER_SIZE=" + MappedValue(unit, f.unitWriteCacheTransfer)
            : " max=" + MappedValue(unit, f.unitCacheTransfer);
    // For a transportable jbod device the writeback switch is left out; only the transfer size is
    // sent.
    if (iequals(setType, "jbod") && Helper().IsDeviceTransportable(unit) == 1)
        command += transfer;
    else
        command += unit.Get("Unit_Writeback_Cache") + transfer;
    // These texts are joined with nothing between them, so the record's values must bring their
    // own blanks.
    command += unit.Get("Unit_Readahead_Cache") + unit.Get("Unit_Read_Cache") +
               unit.Get("Unit_Write_Protect");
    // A preferred path is sent only for a multibus pair. "none" needs its own switch, because it
    // is not a path name.
    const CControllerRecord* c = Model().ThisController();
    if (c && iequals(c->Get("Controller_Redundancy"), "multibus")) {
        const std::string& path = unit.Get("Unit_Preferred_Path");
        command += iequals(path, "none") ? " nopreferred_path " : " preferred_path = " + path + " ";
    }
    const std::string& access = unit.Get("Host_Access");
    // Tells the caller whether a second command must follow. It is reset here, so an old value in
    // the caller's variable does no harm.
    hostListFollows = false;
    if (contains(access, "None")) {
        command += " disable_access_path=ALL ";
    } else if (contains(access, "ALL")) {
        command += " enable_access_path=ALL ";
    } else {
        // Named hosts can't be granted in this command. Access is closed to all first, and AddUnit
        // then opens it for the listed hosts, so at no point can a host outside the list reach the
        // new unit.
        command += " disable_access_path=ALL ";
        hostListFollows = true;
    }
    return command;
}

// ---------------------------------------------------------------- the Add Virtual Disk run

bool CCliCommand::SetCreation::NewContainer() const {
    // True when the set or device is still to be made or prepared. An available set and an
    // unassigned partition exist already, and neither may be created or initialized again.
    return emptyOrOne(partition) && !available && !unassigned;
}

int CCliCommand::AddStorageSet(CStorageSetRecord& set, const std::string& initializeSwitches,
                               int initialize) {
    // The record checks come before the first command, so a bad value is refused while the
    // controller is still untouched. The method returns 1 when AddUnit can follow and 0 when a
    // step failed.
    CUnitRecord& pending = Helper().PendingUnit();
    if (!Sendable(set, kTitleAddVirtualDisk) || !Sendable(pending, kTitleAddVirtualDisk) ||
        !Sendable({initializeSwitches}, kTitleAddVirtualDisk))
        return 0;

    SetCreation run{set, pending};
    run.type = set.Get("Set_Type");
    // For these types nothing is sent, and the run counts as done.
    if (contains(run.type, "concatstripeset") || contains(run.type, "concatraidset") ||
        contains(run.type, "concatJBOD"))
        return 1;
    run.partition = set.ListLength("Set_Partition_Num") ? set.Entry("Set_Partition_Num", 0) : "";
    run.partitionSize = set.ListLength("Set_Partition_Size") ? set.Entry("Set_Partition_Size", 0) : "";
    run.initializeSwitches = initializeSwitches;
    run.available = set.Get("Set_State") == "(Available)";
    run.unassigned = pending.Get("Unit_Partition") == "(Unassigned)";
    // "-n" is free space of an existing set: its number must not pass for new storage's 1,
    // or the set, partitions and all, would be initialized.
    run.freeSpace = !run.partition.empty() && run.partition[0] == '-';
    run.jbod = iequals(run.type, "jbod");
    run.striped = contains(run.type, "raidset") || contains(run.type, "stripeset") || contains(run.type, "raid10");

    std::string command;
    if (!ComposeSetCommand(run, command)) return 0;

    // A whole jbod disk goes by the name of its device, the first member. Everything else takes
    // the pending unit's name, which the initialize and create_partition commands below then use.
    if (run.jbod && run.partition.empty())
        set.Set("Set_Name_Start", set.ListLength("Set_Member") ? set.Entry("Set_Member", 0) : "");
    else
        set.Set("Set_Name_Start", pending.Get("Unit_Name_Start"));
    run.name = set.Get("Set_Name_Start");

    // A jbod has no set to create, and an empty command means there is nothing to send.
    if (!run.jbod && run.NewContainer() && !command.empty() && !SendSetCommand(run, command)) return 0;
    // freeSpace is tested besides NewContainer because ComposeSetCommand may have taken the minus
    // off. For a raid10 with "-1" the partition is now "1", which NewContainer alone would take as
    // new, while freeSpace still remembers the "-".
    if (initialize && run.NewContainer() && !run.freeSpace && !InitializeNewSet(run)) return 0;

    if (run.partition.empty()) return 1;
    // The chosen partition exists already, so only its number is added to the name: "S1" with
    // partition 2 becomes "S1 partition=2", the form that the add unit command needs.
    if (run.unassigned) {
        pending.Append("Unit_Name_Start", " partition=" + run.partition);
        return 1;
    }
    return CreatePartition(run) ? 1 : 0;
}

// Fills in the command that makes the set, and for a new raid10 first sends those that make its
// mirrorsets, because the stripeset is built from their names. An existing raid10 leaves the
// command empty. False means a mirrorset failed.
bool CCliCommand::ComposeSetCommand(SetCreation& run, std::string& command) {
    if (!contains(run.type, "raid10")) {
        command = BuildWizardSetCommand(run.set);
        return true;
    }
    // An existing set (an available group or one of its unassigned partitions) has its
    // mirrorsets already: making new ones from its name would only be refused.
    if (run.NewContainer()) {
        std::optional<std::string> mirrorsets = MakeRaid10Mirrorsets(run.set);
        if (!mirrorsets) return false;
        command = "add stripeset " + run.set.Get("Set_Name_Start") + " " + *mirrorsets;
    } else if (run.partition.size() >= 2 && run.partition[0] == '-') {
        run.partition = run.partition.substr(1, 1);
    }
    return true;
}

bool CCliCommand::SendSetCommand(SetCreation&, const std::string& command) {
    return SendStrict(command, kTitleAddVirtualDisk) == 1;
}

// Only the striped types get a chunk size: "initialize S1 chunksize=128 " and the switches,
// against "initialize D1 " and the switches for a plain disk.
std::string CCliCommand::InitializeCommand(const SetCreation& run) {
    return "initialize " + run.name +
           (run.striped ? " chunksize=" + run.set.Get("Set_Chunksize") + " " + run.initializeSwitches
                        : " " + run.initializeSwitches);
}

bool CCliCommand::InitializeNewSet(SetCreation& run) {
    const std::string init = InitializeCommand(run);
    std::optional<std::string> reply = Execute(init, kTitleAddVirtualDisk);
    if (!reply) return false;
    if (JudgeStrictReply(reply, init, kTitleAddVirtualDisk) != 1) {
        // The set just made goes again, so no half-made virtual disk stays behind.
        if (run.striped) SendStrict("delete " + run.name, kTitleAddVirtualDisk);
        return false;
    }
    return true;
}

bool CCliCommand::CreatePartition(SetCreation& run) {
    // The command gives only a size, and the controller picks the partition number. That is why
    // the listing is read back below: the unit can be added only once the number is known.
    const std::string create = "create_partition " + run.name + " blocks=" + run.partitionSize;
    if (SendStrict(create, kTitleAddVirtualDisk) != 1) return false;

    CCommandLink* link = Link();
    if (!link) return false;
    const std::string show = run.jbod ? cli_text::ReadDevicesCommand() : "sho storage full";
    std::optional<std::string> reply = Execute(show, kTitleAddVirtualDisk);
    if (JudgeStrictReply(reply, create, kTitleAddVirtualDisk) != 1) return false;
    // Parsing brings the new partition into the helper's model, which the search below reads. It
    // must come before the lookup, or the old records would be searched.
    if (run.jbod) link->ParseDevices(*reply);
    else link->ParseStoragesets(*reply);

    const CSubsystemModel& model = Model();
    const CFieldRecord* container = nullptr;
    std::string_view prefix;
    if (run.jbod) {
        const int d = Helper().FindDevice(model, run.name);
        if (d >= 0) container = &model.devices[static_cast<std::size_t>(d)];
        prefix = "Device_";
    } else {
        const int s = Helper().FindSet(run.name);
        if (s >= 0) container = &model.storageSets[static_cast<std::size_t>(s)];
        prefix = "Set_";
    }
    // Devices and sets keep their partitions in lists of the same shape, under different key
    // prefixes, so one loop serves both. UsedBy, Partition_Size and Partition_Num are read at the
    // same row.
    if (container) {
        const std::string p(prefix);
        const std::size_t rows = container->ListLength(p + "UsedBy");
        for (std::size_t i = 0; i < rows; ++i) {
            // The new partition is known by its size and by having no unit yet. The sizes are
            // compared as text. With rows of 500 used by D1, 1000 used by D2 and 1000 unassigned,
            // the third row is taken. The first match wins.
            if (container->Entry(p + "Partition_Size", i) == run.partitionSize &&
                container->Entry(p + "UsedBy", i) == "unassigned") {
                run.pending.Append("Unit_Name_Start", " partition=" + container->Entry(p + "Partition_Num", i));
                break;
            }
        }
    }
    return true;
}

bool CCliCommand::NewPartitionFound(const SetCreation& run, const std::string& before) const {
    if (run.pending.Get("Unit_Name_Start") != before) return true;
    ShowWarning("The new partition of " + run.name + " was not found in the controller's listing. "
                "No virtual disk was added on it.",
                kTitleAddVirtualDisk);
    return false;
}

int CCliCommand::AddUnit(CUnitRecord& unit, const std::string& setType) {
    if (!Sendable(unit, kTitleAddUnit) || !Sendable({setType}, kTitleAddUnit)) return 0;
    bool hostList = false;
    const std::string command = BuildAddUnitCommand(unit, setType, hostList);
    if (SendStrict(command, kTitleAddUnit) != 1) return 0;
    // The add command left access closed to every host; this second command opens it for the
    // listed ones. The result is 1 only when both were accepted.
    if (hostList) {
        const std::string access = "set unit " + unit.Get(Fields().unitUses) + " " +
                                   " enable_access_path=" + unit.Get("Host_Access") + " ";
        if (SendStrict(access, kTitleAddUnit) != 1) return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- spares, run config

int CCliCommand::MakeSpare(const std::string& device) {
    if (!Sendable({device}, kTitleMakeSpare)) return -1;
    const CSubsystemModel& model = Model();
    const int d = Helper().FindDevice(model, device);
    if (d < 0) return -1;
    // A spare must be a device that nothing uses. The check runs on the model, so the user gets a
    // clear message without a command being sent.
    if (model.devices[static_cast<std::size_t>(d)].Get("Device_UsedBy_Num") != "0") {
        ShowWarning(device + " is already used in a configuration.", kTitleMakeSpare);
        return -1;
    }
    return SendAnswered("add spare " + device, kTitleMakeSpare);
}

int CCliCommand::RemoveSpare(const std::string& device) {
    if (!Sendable({device}, kTitleRemoveSpare)) return -1;
    const CSubsystemModel& model = Model();
    const int d = Helper().FindDevice(model, device);
    if (d < 0) return -1;
    const CDeviceRecord& dev = model.devices[static_cast<std::size_t>(d)];
    // The first user entry must be SPARESET, so a disk that belongs to a set or unit is never
    // named in a delete spare command. The length is tested before Entry reads row 0.
    if (dev.Get("Device_UsedBy_Num") == "0" || dev.ListLength("Device_UsedBy") == 0 ||
        dev.Entry("Device_UsedBy", 0) != "SPARESET") {
        ShowWarning(device + " is not configured as a spare.", kTitleRemoveSpare);
        return -1;
    }
    return SendAnswered("delete spare " + device, kTitleRemoveSpare);
}

int CCliCommand::RunConfig() { return SendAnswered(cli_text::RunConfigCommand(), kTitleAddDevices); }

std::string cli_text::RunConfigCommand() { return "run config"; }
std::string cli_text::ReadDevicesCommand() { return "sho device full"; }
std::string cli_text::InitializeDeviceCommand(const std::string& device) { return "initialize " + device; }
std::string cli_text::ClearTransportableCommand(const std::string& device) {
    return "set " + device + " NOTRANSPORTABLE";
}
std::string cli_text::RemoveMemberCommand(const std::string& set, const std::string& member) {
    return "set " + set + " remove=" + member;
}

int CCliCommand::RestoreDevices(const CSubsystemModel& fileModel, int initialize) {
    // Goes first because the later commands name devices that the controller must already know. If
    // it fails, nothing more is sent.
    if (RunConfig() == -1) return -1;
    for (const CDeviceRecord& device : fileModel.devices) {
        ApplyDeviceSettings(device);
        // Partitions are created when the trait and the flag agree: families with withInitialize
        // get them only when initialize is set, the others only when it is not.
        if ((Traits().devicePartitionReplay == DevicePartitionReplay::withInitialize) == (initialize != 0))
            CreateDevicePartitions(device);
    }
    return 0;
}

// ---------------------------------------------------------------- deletion

int CCliCommand::DeleteVirtualDisk(const std::string& unit) {
    // Returns 0 when an unpartitioned disk was deleted, 2 when a partitioned one was and the
    // controller was scanned again if there is a link, 1 when no device holds the partition, so
    // nothing was sent, and -1 on a refusal or an unknown unit.
    if (!Sendable({unit}, kTitleDeleteUnit)) return -1;
    CSubsystemHelper& helper = Helper();
    const int u = helper.FindUnit(unit);
    if (u < 0) return -1;
    const CSubsystemModel& model = Model();
    int type = kSetNone, state = kStateGood;
    const int s = helper.GetUnitSet(model, u, type, state);
    // Copies: the rescan at the end replaces the model's records.
    const bool partitioned = model.units[static_cast<std::size_t>(u)].Get("Unit_Partition") != "disable";
    std::optional<CStorageSetRecord> set;
    if (s >= 0) set = model.storageSets[static_cast<std::size_t>(s)];

    // The unpartitioned case works from the top down, unit, set, then members, since the
    // controller won't give up a container that is still in use. Each step must succeed before the
    // next is sent.
    if (!partitioned) {
        SendUnjudged("show " + unit);
        if (!set) return SendDeleteStep("Delete " + unit) ? 0 : -1;
        if (!SendDeleteStep("delete " + unit)) return -1;
        const std::string& setName = set->Get("Set_Name_Start");
        if (!SendDeleteStep("delete " + setName)) return -1;
        const std::string& setType = set->Get("Set_Type");
        // The members of these types are sets themselves and need a delete of their own. The
        // members of other sets are plain disks, free once the set is gone.
        if (setType == "raid10" || setType == "concatraidset" || setType == "concatstripeset") {
            const std::size_t n = usableCount(*set, "Set_Member_Num");
            for (std::size_t k = 0; k < n; ++k)
                if (!SendDeleteStep("delete " + set->Entry("Set_Member", k))) return -1;
        }
        return 0;
    }

    CCommandLink* link = Link();
    if (!set) {
        const int d = helper.FindDeviceOfPartition(unit);
        if (d < 0) return 1;
        // A copy, like the set above, so the partition lists read below don't depend on the
        // model's record.
        const CDeviceRecord device = model.devices[static_cast<std::size_t>(d)];
        if (!SendDeleteStep("delete " + unit)) return -1;
        const std::size_t n = device.ListLength("Device_UsedBy");
        // Looks for the row that this unit uses and takes the partition number from the same row.
        // Other rows belong to other units and stay.
        for (std::size_t k = 0; k < n; ++k) {
            if (device.Entry("Device_UsedBy", k) != unit) continue;
            char command[512];
            std::snprintf(command, sizeof command, "destroy_partition %s partition=%i",
                          device.Get("Device_Name_Start").c_str(),
                          toInt(device.Entry("Device_Partition_Num", k)));
            SendUnjudged(command);
            break;
        }
        // The device can be initialised only when no partition is left on it.
        SendTolerant(cli_text::InitializeDeviceCommand(device.Get("Device_Name_Start")), kTitleDeleteVirtualDisk,
                     kToleratedInitialize);
        if (link) link->Scan();
        return 2;
    }

    // The row of this unit's partition in the set's lists. It is looked up before the delete
    // command goes out, and the copied set then supplies the number.
    const int position = helper.FindSetPartition(unit);
    const std::string& setName = set->Get("Set_Name_Start");
    if (!SendDeleteStep("delete " + unit)) return -1;
    const std::string number =
        position >= 0 ? set->Entry("Set_Partition_Num", static_cast<std::size_t>(position)) : "";
    if (!SendDeleteStep("destroy_partition " + setName + " partition=" + number)) return -1;
    // The set can be deleted only when its last partition is gone.
    SendTolerant("delete " + setName, kTitleDeleteVirtualDisk, kToleratedDeleteSet);
    // The mirrorsets come last, after the stripeset built on them. While other partitions keep
    // that set alive these deletes are refused too, and the tolerated text keeps that quiet.
    if (set->Get("Set_Type") == "raid10") {
        const std::size_t n = usableCount(*set, "Set_Member_Num");
        for (std::size_t k = 0; k < n; ++k)
            SendTolerant("delete " + set->Entry("Set_Member", k), kTitleDeleteVirtualDisk,
                         kToleratedDeleteSet);
    }
    if (link) link->Scan();
    return 2;
}

// The failure value has no effect on the result, as only 1 counts as success. A refusal has been
// shown by the time this returns.
bool CCliCommand::SendDeleteStep(const std::string& command) {
    return SendStrict(command, kTitleDeleteUnit, -1) == 1;
}

// Takes the context as a parameter, so it can run without a composer. Returns 0 when the unit is
// in no remote copy set or the name can't be sent, otherwise the result of the helper's check.
int CCliCommand::DeleteRemoteCopySet(CCommandContext& frame, int unitIndex) {
    if (unitIndex < 0) return 0;
    CSubsystemHelper& helper = frame.GetHelper();
    const int rc = helper.FindRemoteCopySetOfUnit(unitIndex);
    if (rc < 0) return 0;
    const std::string name =
        helper.CurrentModel().remoteCopySets[static_cast<std::size_t>(rc)].Get("RC_Name");
    const std::string command = "delete " + name;
    // This command goes straight to the link and not through Execute, so the guard is called here,
    // with the key to let the box name the field.
    if (RefusesCommand(command, UnsafeValue{"RC_Name", name}, kTitleDeleteRemoteCopySet)) return 0;
    std::optional<std::string> reply;
    if (CCommandLink* link = frame.GetLink()) reply = link->ExecuteCommand(command);
    return helper.CheckCommandReply(reply, command, kTitleDeleteRemoteCopySet);
}

}  // namespace kxwin
