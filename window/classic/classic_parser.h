// The reply parser of the older generation: the shared parser with the generation's
// controller reply (family "59" only when the hardware line's model word says so, one "Host
// port:" section whose QL and KLDB items fill the unnamed pairs, the UPS switch in the cache
// section, no battery section, a reply ending inside "Host PORT_1:" leaving the mirrored
// cache disabled), storage sets without concatenated sets and without placeholder rows, and
// its unit reply in the plain form or, for family "59", the LUN-ID form.
#pragma once

#include "window/model/cli_reply_parser.h"

namespace classic {

class CCliReplyParser : public kxwin::CCliReplyParser {
public:
    explicit CCliReplyParser(const kxwin::ModelLayouts& layouts) : kxwin::CCliReplyParser(layouts) {}

    const std::vector<kxwin::CUnitRecord>& ParseShowUnit(std::string_view reply) override;
    // Where a line of a unit's block stands: before its switches, among them, in its state.
    enum class UnitZone { None, Switches, State };
    // A program's own rule for a line of a unit's block (`prev` the last line that was not
    // empty), tried before the generation's: true when it read the line, which the
    // generation's rules then leave alone; it may move the zone.
    virtual bool ParseUnitLineFirst(kxwin::CUnitRecord&, std::string_view /*cur*/, std::string_view /*prev*/,
                                    UnitZone& /*zone*/) {
        return false;
    }
    void ClassifyConcatSets() override {}
    // Replies the generation's model has no place for are not read.
    const std::vector<kxwin::CHostConnectionRecord>& ParseShowConnection(std::string_view) override {
        return Model().hostConnections;
    }
    void ParseReleaseVersion(std::string_view) override {}
    const std::vector<kxwin::CRemoteCopySetRecord>& ParseShowRemote(std::string_view) override {
        return Model().remoteCopySets;
    }
    const std::map<std::string, kxwin::CAssociationRecord>& ParseShowAssociation(std::string_view) override {
        return Model().associations;
    }

    // How "sho unit full" is read: the plain form, or the LUN-ID form (family "59") with a
    // unit's LUN ID taken from its line after its last colon or at the column of the colon of
    // the "Switches:" line that follows; and whether the run, write-protect and read-cache
    // switches are read from their own line (else from the line after it). How the state
    // lines read is the parser's UnitStateLineForm.
    enum class LunIdLine { none, afterLastColon, atSwitchesColon };
    struct UnitReplyForm {
        LunIdLine lunId;
        bool switchesOnOwnLine;
    };

protected:
    virtual UnitReplyForm UnitFormOf(const kxwin::CControllerRecord* self) const;
    // Whether the units are listed in the LUN-ID form: the form follows the family of the
    // controller the connection goes through.
    static bool ListsLunIds(const kxwin::CControllerRecord* self);
    kxwin::UnitStateForm UnitStateLineForm() const override;

    // The generation has no battery section: its lines stay with the section before.
    int HeaderSection(std::string_view line, int sharedSection) const override {
        return sharedSection == kSectionBattery ? kNoSection
                                                : kxwin::CCliReplyParser::HeaderSection(line, sharedSection);
    }
    // NODE_ID, ALLOCATION_CLASS and SCSI_VERSION are the text after the last "=", and a line
    // without one leaves them.
    const ControllerLineForm& ControllerLine() const override;
    // A list part without its brackets, and a rate line without "=" before its "M", leave
    // their values.
    HostPortReading HostPortRules() const override { return {.listNeedsBrackets = true, .rateNeedsBothMarks = true}; }
    // The other side's record keeps what a parse of this side wrote into it, until it is
    // parsed itself.
    bool ReparseTakesBackRemarks() const override { return false; }
    bool ParseIdentityLine(ControllerParseState& s, std::string_view line) override;
    void ParseAddressLine(ControllerParseState& s, std::string_view line) override;
    void ParseHostPortLine(ControllerParseState& s, std::string_view line) override;
    void ParsePortLine(ControllerParseState& s, int port, std::string_view line) override;
    void ParseRemoteCopyNodeLine(ControllerParseState&, std::string_view) override {}
    void ParseCacheLine(ControllerParseState& s, std::string_view line) override;
    void EndControllerParse(ControllerParseState& s, int lastSection) override;

    // A device's size and transfer rate and a set's chunk size and members present need
    // both their marks, in order, and a set's policy, reconstruct, copy and read source
    // their "=": a line without them leaves the value.
    DeviceSetReading DeviceSetRules() const override {
        return {.sizeNeedsBothMarks = true,
                .transferNeedsBothMarks = true,
                .chunksizeNeedsBothMarks = true,
                .membersPresentNeedsBothMarks = true,
                .setValueNeedsEquals = true};
    }
    bool IsStorageSetLine(std::string_view line) const override;
    void FinishStorageSets() override {}
};

}  // namespace classic
