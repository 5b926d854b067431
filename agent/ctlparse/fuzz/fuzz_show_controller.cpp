// The show-controller parser on any reply. The input's first line is the subsystem's model
// type and, after a blank, its access device; the rest is the reply.
#include <cstdlib>
#include <string>

#include "agent/ctlparse/ctl_parser.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

// Covers bits 0 to 4, 6, 24 and 25; check fails a record with another bit set, for example bit 5.
constexpr std::uint32_t kKnownFlags = agent::kCtlOtherSection | agent::kCtlDualRedundant |
                                      agent::kCtlCluster | agent::kCtlMultibusFailover |
                                      agent::kCtlScsi3 | agent::kCtlCommandLun |
                                      agent::kCtlControllerParsed | agent::kCtlHostPortParsed;

std::string check(kxfuzz::Input input) {
    std::string_view text = kxfuzz::asText(input);
    const std::size_t nl = text.find('\n');
    const std::string head(text.substr(0, nl));
    // Without a newline the whole input is the head line and the reply is empty, so the parser is
    // run on empty text too.
    const std::string_view reply = nl == std::string_view::npos ? "" : text.substr(nl + 1);
    // atoi stops at the first character that is no digit, so a head of "10 " and a device name
    // gives 10; a head without a leading number gives 0.
    const int modelType = std::atoi(head.c_str());
    const std::size_t blank = head.find(' ');
    const std::string device = blank == std::string::npos ? "" : head.substr(blank + 1);

    agent::ControllerRecord r;
    agent::ParseControllerReply(reply, modelType, device, r);
    if (r.modelName.size() > 16) return "model name longer than 16";
    if (r.serialNumber.size() > 10) return "serial number longer than 10";
    if (r.softwareRevision.size() > 8 || r.softwareRevision.find(',') != std::string::npos)
        return "software revision not cut";
    if (r.prompt.size() > 16) return "prompt longer than 16";
    if (r.flags & ~kKnownFlags) return "unknown flag bits";
    if (r.accessPort < -1 || r.accessPort > 1) return "access port out of range";
    // Node names carry no leading type character, so the device name is compared from its second
    // character on.
    if (r.accessPort >= 0 && r.hostPorts[r.accessPort].nodeName != device.substr(1))
        return "access port names another node";
    // The second parse starts from a fresh record, so a difference shows state kept between calls
    // or a result that depends on something besides the input.
    agent::ControllerRecord again;
    agent::ParseControllerReply(reply, modelType, device, again);
    if (!(again == r)) return "a second parse gave another record";
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"ctlparse_show_controller", check};
