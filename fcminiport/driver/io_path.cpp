// The request path, the interrupt routine, the bus reset and the timer as far as the adapter
// set-up needs them: every request ends with a selection time-out (no target is mapped yet),
// the interrupt routine acknowledges what the adapter signals, and the timer keeps its
// one-second period.
#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/driver/orvvlnqa.h"

namespace orvvlnqa {

namespace sp = platform::scsiport;
using namespace fcadapter;

bool startIo(void* extension, sp::Srb* srb) {
    srb->SrbStatus = sp::kSrbStatusSelectionTimeout;
    sp::nextRequest(extension);
    sp::requestComplete(extension, srb);
    return true;
}

bool interrupt(void* extension) {
    AdapterRecord& r = recordOf(extension);
    const std::uint32_t hc = sp::readRegisterUlong(r.registers + kRegHostControl);
    std::uint32_t pending = sp::readRegisterUlong(r.registers + kRegHostAttention);
    if (!(hc & kHcLinkInterrupt)) pending &= ~kHaLinkAttention;
    if (pending == 0) return false;
    sp::writeRegisterUlong(r.registers + kRegHostAttention, pending);
    return true;
}

bool resetBus(void* extension, std::uint32_t pathId) {
    AdapterRecord& r = recordOf(extension);
    if (r.dump) return true;
    sp::completeRequest(extension, static_cast<std::uint8_t>(pathId), 0xFF, 0xFF,
                        sp::kSrbStatusBusReset);
    sp::resetDetected(extension);
    return true;
}

void timerTick(void* extension) {
    AdapterRecord& r = recordOf(extension);
    ++r.rt.tickCount;
    sp::requestTimerCall(extension, timerTick, 1'000'000);
}

}  // namespace orvvlnqa
