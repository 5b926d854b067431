// The reply parser of Kxm59Window: the reference parser with the controller sections of the
// KXM59 family (two host ports of up to 16 IDs, its battery lines, its identity and
// redundancy rules), its device lines (local or remote, the command LUN), its storage-set
// switches (disaster tolerance) and its own unit reply. The model holds controllers,
// devices, storage sets and units only.
#pragma once

#include "window/model/cli_reply_parser.h"

namespace kxm59 {

class CCliReplyParser : public kxwin::CCliReplyParser {
public:
    explicit CCliReplyParser(const kxwin::ModelLayouts& layouts) : kxwin::CCliReplyParser(layouts) {}

    const std::vector<kxwin::CUnitRecord>& ParseShowUnit(std::string_view reply) override;
    void ClassifyConcatSets() override {}
    // Replies this family's model has no place for are not read.
    const std::vector<kxwin::CHostConnectionRecord>& ParseShowConnection(std::string_view) override;
    void ParseReleaseVersion(std::string_view) override {}
    const std::vector<kxwin::CRemoteCopySetRecord>& ParseShowRemote(std::string_view) override;
    const std::map<std::string, kxwin::CAssociationRecord>& ParseShowAssociation(std::string_view) override;

    static const HostPortKeys kPort1Keys;
    static const HostPortKeys kPort2Keys;

protected:
    // The family's host ports are numbered, in whatever capitals: a "Host port:" line opens
    // no section.
    int HeaderSection(std::string_view, int sharedSection) const override {
        return sharedSection == kSectionHostPort ? kNoSection : sharedSection;
    }
    const ControllerLineForm& ControllerLine() const override;
    bool ParseIdentityLine(ControllerParseState& s, std::string_view line) override;
    bool ParseRedundancyLine(ControllerParseState& s, std::string_view line) override;
    void ParseAddressLine(ControllerParseState& s, std::string_view line) override;
    // Kept within the field's room.
    std::string ScsiIdText(std::string_view address) const override;
    void ParsePortLine(ControllerParseState& s, int port, std::string_view line) override;
    void ParseRemoteCopyNodeLine(ControllerParseState&, std::string_view) override {}
    void ParseCacheLine(ControllerParseState& s, std::string_view line) override;
    // The mirrored cache's battery is the cache's battery.
    std::string_view MirroredCacheBatteryKey() const override { return "Controller_Cache_Battery"; }
    void ParseBatteryLine(ControllerParseState& s, std::string_view line) override;
    void EndControllerParse(ControllerParseState& s, int lastSection) override;
    int MaxHostPortIds() const override { return 16; }

    bool IsDeviceLine(std::string_view line) const override;
    bool IsIgnoredDeviceLine(std::string_view line) const override;
    void ReadDeviceLine(kxwin::CDeviceRecord& device, std::string_view line) override;
    void ParseDeviceSwitchLine(kxwin::CDeviceRecord& device, std::string_view line) override;
    bool IsStorageSetLine(std::string_view line) const override;
    void ParseSetSwitchLine(kxwin::CStorageSetRecord& set, std::string_view line) override;
    void FinishStorageSets() override {}

    // Steps of the unit parse that the family's programs differ in: whether units start at
    // their switches or state in the LUN-ID form of family "59" too (a LUN line inside a
    // unit's block then names that block's unit; else every LUN line starts a unit), and one
    // line of a unit's switches, with the line before it.
    [[nodiscard]] virtual bool UnitsStartAtSwitchesInLunForm() const { return false; }
    virtual void ParseUnitSwitchLine(kxwin::CUnitRecord& u, std::string_view line, std::string_view prev);
    // A new unit record from the line that names it (name, container, partition).
    kxwin::CUnitRecord& AppendUnitFrom(std::string_view unitLine);
    // The run, write-protect and read-cache triple (of the line before) and the writeback and
    // read-ahead switches that every switch line of the family's units may give.
    static void ReadUnitCacheSwitches(kxwin::CUnitRecord& u, std::string_view line, std::string_view prev);
    kxwin::UnitStateForm UnitStateLineForm() const override;
};

// The text occurs in the line and its first occurrence is not at the line's start (the
// family's parsers test the first occurrence only).
bool firstPastStart(std::string_view line, std::string_view text);

}  // namespace kxm59
