// The reply parser of Kxb59Window: the KXM59 family's parser with the KXB59 controller reply
// (a "Host port:" header for port 1, the cluster line, the end of the identity lines at any
// line naming SCSI on a dual pair, the QL items of both host ports), "optical" devices, and
// its own unit reply (per-port access, separate read and write cached transfer sizes, units
// starting at their switches or state whatever the family).
#pragma once

#include "window/kxm59/kxm59_parser.h"

namespace kxb59 {

class CCliReplyParser : public kxm59::CCliReplyParser {
public:
    explicit CCliReplyParser(const kxwin::ModelLayouts& layouts) : kxm59::CCliReplyParser(layouts) {}

    // The fields of one QL host port.
    struct QlPortKeys {
        std::string_view nodeName, qlNode, maxNodes, systemId, pathA, pathB;
        std::string_view brtpClass, qvtpClass, maxHosts, packet4k, remoteDiskCopy;
    };
    static const QlPortKeys kQlPort1;
    static const QlPortKeys kQlPort2;

protected:
    // A controller with one host-port header calls it "Host port:"; it is port 1.
    int HeaderSection(std::string_view, int sharedSection) const override {
        return sharedSection == kSectionHostPort ? kSectionPort1 : sharedSection;
    }
    void ParseConfiguredLine(ControllerParseState& s, std::string_view line) override;
    bool ParseRedundancyLine(ControllerParseState& s, std::string_view line) override;
    void ParsePortLine(ControllerParseState& s, int port, std::string_view line) override;

    bool IsDeviceLine(std::string_view line) const override;

    bool UnitsStartAtSwitchesInLunForm() const override { return true; }
    void ParseUnitSwitchLine(kxwin::CUnitRecord& u, std::string_view line, std::string_view prev) override;

private:
    void ParseQlPortLine(ControllerParseState& s, int port, std::string_view line);
};

}  // namespace kxb59
