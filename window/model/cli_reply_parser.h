// Reads the text replies of the controller's show commands into the subsystem model. Each
// parse rebuilds its own part of the model and leaves the rest as it was. Replies may hold
// anything; no parse reads outside its reply, and none fails by throwing.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "window/model/field_tables.h"
#include "window/model/line_tools.h"
#include "window/model/records.h"
#include "window/model/subsystem_model.h"
#include "window/model/unit_lines.h"

namespace kxwin {

class CCliReplyParser {
public:
    // Shown (warning icon, application title) when an identity line does not scan.
    static constexpr std::string_view kInvalidControllerInfo =
        "Invalid fields in Controller CLI Info";

    // The parser makes the (empty) model over the given layouts and owns it.
    explicit CCliReplyParser(const ModelLayouts& layouts);
    virtual ~CCliReplyParser() = default;
    CCliReplyParser(const CCliReplyParser&) = delete;
    CCliReplyParser& operator=(const CCliReplyParser&) = delete;

    CSubsystemModel& Model() { return model_; }
    const CSubsystemModel& Model() const { return model_; }

    // Receives the texts the parse reports to the user; the owner shows them in a message box
    // with the warning icon and the application's title. Without a handler they are dropped.
    using WarningHandler = std::function<void(const std::string& text)>;
    void SetWarningHandler(WarningHandler handler) { warn_ = std::move(handler); }

    // "sho this" / "sho other": `side` is "this" (slot 0) or anything else (slot 1).
    virtual CControllerRecord& ParseShowController(std::string_view side, std::string_view reply);
    // "sho device full".
    virtual const std::vector<CDeviceRecord>& ParseShowDevice(std::string_view reply);
    // "sho stor full", with the derived set types.
    virtual const std::vector<CStorageSetRecord>& ParseShowStorage(std::string_view reply);
    virtual void ClassifyConcatSets();
    // "sho unit full" (units only when this controller's family is "59").
    virtual const std::vector<CUnitRecord>& ParseShowUnit(std::string_view reply);
    // "sho connection full".
    virtual const std::vector<CHostConnectionRecord>& ParseShowConnection(std::string_view reply);
    // "show release_version".
    virtual void ParseReleaseVersion(std::string_view reply);
    // "show remote full".
    virtual const std::vector<CRemoteCopySetRecord>& ParseShowRemote(std::string_view reply);
    [[nodiscard]] static int CountRemoteCopySets(std::string_view reply);
    // "show association full".
    virtual const std::map<std::string, CAssociationRecord>& ParseShowAssociation(
        std::string_view reply);

    // Cuts the first line off `text` and returns it (see lines::nextLine).
    static std::string NextLine(std::string_view& text);
    // Cleans one value in place (see lines::cleanValue).
    static void CleanLine(std::string& value);

protected:
    // ---------------------------------------------------------------- controller sections
    // A controller reply is read section by section ("Controller:", "Host port:", ...); each
    // section's lines go to its own handler, so a family overrides the section it reads
    // otherwise and keeps the rest. A family with sections of its own numbers them from
    // kFirstFamilySection and recognises their headers in ControllerSectionHeader; one that
    // reads a shared header otherwise says so in HeaderSection.
    enum ControllerSection : int {
        kSectionController,
        kSectionHostPort,
        kSectionPort1,
        kSectionPort2,
        kSectionCache,
        kSectionMirroredCache,
        kSectionBattery,
        kFirstFamilySection = 100,
        kNoSection = -1,
    };
    // What the handlers of one controller parse share.
    struct ControllerParseState {
        CControllerRecord& rec;    // the side being parsed
        CControllerRecord& other;  // the other side, which may get remarks
        // What this parse wrote into the other side (taken back when the side is parsed again).
        std::string& appendedToOther;
        bool& markedOtherBad;
        // The identity lines are over; the lines now give addresses and times.
        bool addressPhase = false;
    };
    // The section a whole line opens; false when it opens none.
    [[nodiscard]] virtual bool ControllerSectionHeader(std::string_view line, int& section) const;
    // The section the header `line` opens in this family's reply, given the section it opens
    // in the shared one; kNoSection where it opens none, so that its lines stay with the
    // section before. The shared reading takes the numbered port headers only as "Host PORT".
    [[nodiscard]] virtual int HeaderSection(std::string_view line, int sharedSection) const;
    // One line of a section: hands it to the section's handler. False ends the parse (an
    // identity line that does not scan). `lineNumber` counts from 1 in each section.
    [[nodiscard]] virtual bool ParseControllerSectionLine(ControllerParseState& s, int section,
                                                          std::string_view line, int& lineNumber);
    // "Controller:": identity lines, then (from the redundancy line on) address lines.
    [[nodiscard]] virtual bool ParseControllerLine(ControllerParseState& s, std::string_view line,
                                                   int& lineNumber);
    // A setting an identity line gives: the word that marks the line, the field it fills and
    // how its value is read (this scan pattern from the line's start, or with none the text
    // after the last "=").
    struct ControllerSetting {
        std::string_view marker, key, pattern;
    };
    // What the families' "Controller:" lines differ in: the fields of NODE_ID,
    // ALLOCATION_CLASS and SCSI_VERSION, the first line at which a 59 controller's redundancy
    // line may stand (3 for the others), the number the address phase counts on from, and
    // whether a setting read after the last "=" is left as it was by a line without one.
    struct ControllerLineForm {
        std::array<ControllerSetting, 3> settings;
        int firstRedundancyLineOf59;
        int addressLineNumber;
        bool settingNeedsEquals;
    };
    virtual const ControllerLineForm& ControllerLine() const;
    // A line of the controller block that holds "Configured" or "configured".
    virtual void ParseConfiguredLine(ControllerParseState& s, std::string_view line);
    // The name, vendor, serial number, firmware and hardware line; false when it does not scan.
    [[nodiscard]] virtual bool ParseIdentityLine(ControllerParseState& s, std::string_view line);
    // True when the line ends the identity phase.
    [[nodiscard]] virtual bool ParseRedundancyLine(ControllerParseState& s, std::string_view line);
    virtual void ParseAddressLine(ControllerParseState& s, std::string_view line);
    // The SCSI address and time lines of the address phase (a part of ParseAddressLine).
    void ParseScsiAddressAndTime(ControllerParseState& s, std::string_view line);
    // The SCSI id as it is kept, from the word after "SCSI address"; the word itself by default.
    virtual std::string ScsiIdText(std::string_view address) const { return std::string(address); }
    virtual void ParseHostPortLine(ControllerParseState& s, std::string_view line);
    // "Host PORT_1:" and "Host PORT_2:" (port 1 or 2).
    virtual void ParsePortLine(ControllerParseState& s, int port, std::string_view line);
    // The remote copy node, read from the lines of "Host PORT_2:".
    virtual void ParseRemoteCopyNodeLine(ControllerParseState& s, std::string_view line);
    virtual void ParseCacheLine(ControllerParseState& s, std::string_view line);
    virtual void ParseMirroredCacheLine(ControllerParseState& s, std::string_view line);
    // Where the mirrored cache's "Battery is" goes.
    virtual std::string_view MirroredCacheBatteryKey() const { return "Controller_Mirror_Cache_Battery"; }
    virtual void ParseBatteryLine(ControllerParseState& s, std::string_view line);
    // The parse has read the whole reply; `lastSection` is the section of the last header.
    virtual void EndControllerParse(ControllerParseState& s, int lastSection);
    // The fields one host port's lines fill ("SCSI target" lists, "referred" lists, transfer
    // rate, host functions, the Brindell LUN); a family with two such ports names both.
    struct HostPortKeys {
        std::string_view targetNum, prefTargetNum, hostFunctionNum;
        std::string_view transferRate, virtualTarget, virtualLun;
    };
    static const HostPortKeys kHostPortKeys;
    void ParseHostPortFields(CFieldRecord& rec, const HostPortKeys& keys, std::string_view line) const;
    // The most IDs one pair of parentheses of a host port line gives.
    virtual int MaxHostPortIds() const { return 8; }
    // How a host port line whose marks are missing reads: whether an ID list is left as it
    // was by a part without "(" before its last ")" (else it is read from what there is),
    // and the transfer rate by a line without "=" before its last "M" (else it is the text
    // behind the last "=").
    struct HostPortReading {
        bool listNeedsBrackets;
        bool rateNeedsBothMarks;
    };
    virtual HostPortReading HostPortRules() const { return {.listNeedsBrackets = false, .rateNeedsBothMarks = false}; }
    // Whether parsing a side again takes back the remarks its last parse wrote into the other
    // side's record (else the other record keeps them until it is parsed itself).
    virtual bool ReparseTakesBackRemarks() const { return true; }
    // One "Host Function" line: a new entry with the text after the last "=".
    static void AddHostFunction(CFieldRecord& rec, std::string_view countKey, std::string_view line);
    // Remarks about the other side.
    void MarkOther(ControllerParseState& s, std::string_view line);
    void MarkOtherBad(ControllerParseState& s);

    void Warn(const std::string& text) const {
        if (warn_) warn_(text);
    }
    // ---------------------------------------------------------------- device, set, unit steps
    // "sho device full": whether a line starts a device, how it fills the new record, and a
    // line of the device's switches other than its "Size:" line.
    [[nodiscard]] virtual bool IsDeviceLine(std::string_view line) const;
    // A line the device parse passes over entirely (none by default).
    [[nodiscard]] virtual bool IsIgnoredDeviceLine(std::string_view) const { return false; }
    virtual void ReadDeviceLine(CDeviceRecord& device, std::string_view line);
    virtual void ParseDeviceSwitchLine(CDeviceRecord& device, std::string_view line);
    // A line after the device's "Size:" line (`partitionLine`: after "Partitions:" too): the
    // configuration-backup flag, set by every such line by default.
    virtual void ReadSavedConfiguration(CDeviceRecord& device, std::string_view line, bool partitionLine);
    // "sho stor full": whether a line starts a storage set, a line of its switches, and what
    // is done to the sets once the reply is read (after the striped mirrors and the
    // concatenated sets are classified).
    [[nodiscard]] virtual bool IsStorageSetLine(std::string_view line) const;
    virtual void ParseSetSwitchLine(CStorageSetRecord& set, std::string_view line);
    virtual void FinishStorageSets();
    // How the device and storage-set switch lines read when their marks are missing: whether
    // a value read between two marks (the device's size up to "blocks" and transfer rate up
    // to "MHZ", the set's chunk size up to "block" and members present up to "member") is
    // left as it was by a line without both marks in that order (else it runs to the line's
    // end), and whether a set's value read behind the first "=" (policy, reconstruct, copy,
    // read source) is left by a line without one (else it is emptied).
    struct DeviceSetReading {
        bool sizeNeedsBothMarks;
        bool transferNeedsBothMarks;
        bool chunksizeNeedsBothMarks;
        bool membersPresentNeedsBothMarks;
        bool setValueNeedsEquals;
    };
    virtual DeviceSetReading DeviceSetRules() const {
        return {.sizeNeedsBothMarks = false,
                .transferNeedsBothMarks = false,
                .chunksizeNeedsBothMarks = false,
                .membersPresentNeedsBothMarks = false,
                .setValueNeedsEquals = false};
    }
    // The empty lines in a row at which a reply's parse ends.
    [[nodiscard]] virtual int EmptyLinesEndingReply() const { return lines::kEmptyLinesEndingReply; }
    // Whether "sho unit full" is read for the controller the connection goes through.
    [[nodiscard]] virtual bool ParsesUnitsOf(const CControllerRecord* self) const;
    // How a unit's state lines read: here "failsafe locked" is a state, and a geometry line
    // gives the geometry alone and ends the state section.
    [[nodiscard]] virtual UnitStateForm UnitStateLineForm() const {
        return {.failsafeLocked = true, .geometry = GeometryLine::aloneEndingState};
    }
    // A word naming a unit: a "D" directly followed by a digit.
    [[nodiscard]] static bool NamesUnit(std::string_view word);

    // A partition line of a device or storage set, over the group counted by `countKey`.
    static void ApplyPartitionLine(CFieldRecord& record, std::string_view countKey,
                                   std::string_view line);

private:
    CSubsystemModel model_;
    // The association the association parse is filling; owned by the model's map.
    CAssociationRecord* filling_ = nullptr;
    // What a controller parse of one side wrote into the other side's record (text appended
    // to its "Controller_String", and whether it marked it "bad"), so that parsing the same
    // side again does not pile the same remarks up a second time.
    struct SideRemarks {
        std::string appended;
        bool markedBad = false;
    };
    SideRemarks remarks_[2];
    WarningHandler warn_;
};

}  // namespace kxwin
