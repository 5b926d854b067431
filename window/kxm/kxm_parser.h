// KxmWindow's reply parser: the older generation's, with what the one-port KXM controllers
// answer otherwise: the host port's "Allocation class" line, a device's configuration-backup
// flag that the lines between "Size:" and "Partitions:" only switch on, and units whose run,
// write-protect and read-cache switches are read from their own line and whose LUN ID (the
// LUN-ID form of family "59") starts at the column of the colon of "Switches:".
#pragma once

#include "window/classic/classic_parser.h"

namespace kxm {

class CCliReplyParser : public classic::CCliReplyParser {
public:
    using classic::CCliReplyParser::CCliReplyParser;

protected:
    // The eleventh empty line in a row ends a reply.
    int EmptyLinesEndingReply() const override { return 11; }
    void ParseHostPortLine(ControllerParseState& s, std::string_view line) override;
    void ReadSavedConfiguration(kxwin::CDeviceRecord& device, std::string_view line, bool partitionLine) override;
    UnitReplyForm UnitFormOf(const kxwin::CControllerRecord* self) const override;
    kxwin::UnitStateForm UnitStateLineForm() const override;
    // Only the device's transfer rate needs both its marks; the other values run to the
    // line's end, and a set's value without "=" is emptied.
    DeviceSetReading DeviceSetRules() const override {
        return {.sizeNeedsBothMarks = false,
                .transferNeedsBothMarks = true,
                .chunksizeNeedsBothMarks = false,
                .membersPresentNeedsBothMarks = false,
                .setValueNeedsEquals = false};
    }
};

}  // namespace kxm
