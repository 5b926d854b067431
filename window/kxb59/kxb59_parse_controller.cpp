// "sho this" / "sho other" of a KXB59 controller, and its device lines.
#include <string>

#include "platform/base/ascii_text.h"
#include "window/kxb59/kxb59_parser.h"
#include "window/kxb59/kxb59_tables.h"
#include "window/model/line_tools.h"

namespace kxb59 {

using namespace kxwin::lines;

const CCliReplyParser::QlPortKeys CCliReplyParser::kQlPort1{
    keys::kPort1ScsNodeName,      "Controller_QL_Node",         "Controller_Max_Nodes",
    "Controller_System_ID",       "Controller_Path_A",          "Controller_Path_B",
    "Controller_BRTP_Allo_Class", "Controller_QVTP_Allo_Class", "Controller_Max_Hosts",
    keys::kPort1Ql4kPacket,       "Controller_Remote_Disk_Copy"};
const CCliReplyParser::QlPortKeys CCliReplyParser::kQlPort2{
    keys::kPort2ScsNodeName,       "Controller_QL_Node2",         "Controller_Max_Nodes2",
    "Controller_System_ID2",       "Controller_Path_A2",          "Controller_Path_B2",
    "Controller_BRTP_Allo_Class2", "Controller_QVTP_Allo_Class2", "Controller_Max_Hosts2",
    keys::kPort2Ql4kPacket,        "Controller_Remote_Disk_Copy2"};

void CCliReplyParser::ParseConfiguredLine(ControllerParseState& s, std::string_view line) {
    // The cluster line says nothing about redundancy.
    if (!holds(line, "cluster")) {
        kxm59::CCliReplyParser::ParseConfiguredLine(s, line);
        return;
    }
    s.rec.Set("Controller_Cluster", holds(line, "Configured for single-cluster") ? "disable" : "enable");
}

bool CCliReplyParser::ParseRedundancyLine(ControllerParseState& s, std::string_view line) {
    // On a pair any line naming SCSI ends the identity lines, not only the device port's.
    if (!platform::iequals(s.rec.Get("Controller_Redundancy"), "single") && holds(line, "SCSI")) {
        Model().controllerCount = 2;
        return true;
    }
    return kxm59::CCliReplyParser::ParseRedundancyLine(s, line);
}

void CCliReplyParser::ParsePortLine(ControllerParseState& s, int port, std::string_view line) {
    kxm59::CCliReplyParser::ParsePortLine(s, port, line);
    ParseQlPortLine(s, port, line);
}

namespace {

// "<text> <word>" from the line's start, cleaned; empty when the line does not begin so.
std::string wordBehind(std::string_view line, std::string_view text) { return cleaned(inRoom(wordAfter(line, text))); }

}  // namespace

void CCliReplyParser::ParseQlPortLine(ControllerParseState& s, int port, std::string_view line) {
    const QlPortKeys& k = port == 1 ? kQlPort1 : kQlPort2;
    // Port 1 of a controller of another family names its node without "Valid".
    const std::string_view nodeLabel =
        port == 1 && s.rec.Get("Controller_Family") != "59" ? "Node name:" : "Valid node name:";
    if (holds(line, nodeLabel)) {
        // "<label> <name> valid node number <QL node>, <maximum nodes>"; the comma goes with
        // the cleaning.
        const std::string clean = cleaned(line);
        std::string_view w[6];
        // A node line in another form leaves what it does not give empty, and an empty port
        // value is never sent.
        static_cast<void>(scan(clean, std::string(nodeLabel) + " %s %s %s %s %s %s", w));
        s.rec.Set(k.nodeName, cleaned(inRoom(w[0])));
        s.rec.Set(k.qlNode, cleaned(inRoom(w[4])));
        s.rec.Set(k.maxNodes, cleaned(inRoom(w[5])));
    }
    if (holds(line, "System ID")) s.rec.Set(k.systemId, wordBehind(line, "System ID"));
    if (holds(line, "Path A is")) s.rec.Set(k.pathA, holds(line, "ON") ? "enable" : "disable");
    if (holds(line, "Path B is")) s.rec.Set(k.pathB, holds(line, "ON") ? "enable" : "disable");
    if (holds(line, "BRTP allocation class")) s.rec.Set(k.brtpClass, wordBehind(line, "BRTP allocation class"));
    if (holds(line, "QVTP allocation class")) s.rec.Set(k.qvtpClass, wordBehind(line, "QVTP allocation class"));
    if (holds(line, "MAXIMUM_HOSTS")) s.rec.Set(k.maxHosts, cleaned(afterLast(line, "=")));
    if (holds(line, "QL_4K_PACKET_CAPABILITY")) {
        if (equalsText(line, "QL_4K_PACKET_CAPABILITY")) s.rec.Set(k.packet4k, "enable");
        else if (equalsText(line, "NOQL_4K_PACKET_CAPABILITY")) s.rec.Set(k.packet4k, "disable");
    }
    if (holds(line, "REMOTE_DISK_COPY_DATA")) {
        if (equalsText(line, "REMOTE_DISK_COPY_DATA")) s.rec.Set(k.remoteDiskCopy, "enable");
        else if (equalsText(line, "NOREMOTE_DISK_COPY_DATA")) s.rec.Set(k.remoteDiskCopy, "disable");
    }
}

bool CCliReplyParser::IsDeviceLine(std::string_view line) const {
    return kxm59::CCliReplyParser::IsDeviceLine(line) || kxm59::firstPastStart(line, "optical");
}

}  // namespace kxb59
