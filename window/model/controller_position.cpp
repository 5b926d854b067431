#include "window/model/controller_position.h"

#include <string_view>

#include "platform/base/ascii_text.h"

namespace kxwin {

namespace {

// The address read the way the C library reads a number (leading blanks, a sign, the leading
// digits; none give 0), without its overflow.
long addressOf(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && platform::isAsciiSpace(text[i])) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1'000'000; ++i) n = n * 10 + (text[i] - '0');
    return negative ? -n : n;
}

}  // namespace

int TopControllerAnswer(const CControllerRecord& controller) {
    const long id = addressOf(controller.Get("Controller_Scsi_Id"));
    const std::string& family = controller.Get("Controller_Family");
    if (platform::iequals(family, "48") || platform::iequals(family, "59")) return id != 7 ? 1 : 0;
    return id == 7 ? 1 : 0;
}

bool ThisControllerOnTop(const CSubsystemModel& model) {
    const CControllerRecord* self = model.ThisController();
    return self != nullptr && TopControllerAnswer(*self) == 0;
}

}  // namespace kxwin
