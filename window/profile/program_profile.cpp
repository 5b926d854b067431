/*
 * Builds the window title and the socket error texts from a program's profile data, and checks
 * that a profile is filled in. Each function works only on its arguments and keeps nothing between
 * calls.
 */
#include "window/profile/program_profile.h"

namespace kxwin {

std::string WindowTitle(const ProgramProfile& profile, const std::string& connection,
                        const std::string& detail) {
    return profile.appTitle + " for " + connection + ", " + detail;
}

std::string SocketErrorText(const SocketErrorTexts& texts, int error, const std::string& host) {
    const std::string number = std::to_string(error);
    // Host rows are searched first, so a number listed in both tables gets the text naming the
    // host; within a table the first match wins.
    for (const auto& r : texts.hostRows) {
        if (r.error != error) continue;
        // Filled by hand: the host is outside text and may hold anything, "%" included.
        std::string out;
        bool numberDone = false;
        for (const char* p = r.format; *p; ++p) {
            if (p[0] == '%' && (p[1] == 'i' || p[1] == 's')) {
                // The first "%i" takes the number; "%s" and a further "%i" take the host. With
                // error 10061 and host "alpha", "%i from %s" becomes "10061 from alpha".
                out += p[1] == 'i' && !numberDone ? number : host;
                if (p[1] == 'i') numberDone = true;
                // Moves onto the letter, so that the loop's own step passes it and it is not
                // copied.
                ++p;
            } else {
                out += *p;
            }
        }
        return out;
    }
    for (const auto& r : texts.rows) {
        if (r.error != error) continue;
        std::string out = "TCP Error: " + number + " - " + r.headline;
        // A null explanation must not reach +=, which needs a real string.
        if (r.explanation) {
            out += "\n\n";
            out += r.explanation;
        }
        return out;
    }
    return std::string();
}

bool IsCompleteProfile(const ProgramProfile& p, std::string* why) {
    const char* missing = nullptr;
    // The group names further down, such as "buffers" and "waits", are given when just one of the
    // items tested there is zero or empty.
    if (p.progId.empty()) missing = "progId";
    else if (p.appTitle.empty()) missing = "appTitle";
    else if (p.defaultWindowClass.empty()) missing = "defaultWindowClass";
    else if (p.windowHelpFile.empty()) missing = "windowHelpFile";
    else if (p.generalHelpFile.empty()) missing = "generalHelpFile";
    else if (p.statusDialogCaption.empty()) missing = "statusDialogCaption";
    else if (p.frameWidth <= 0 || p.frameHeight <= 0) missing = "frame size";
    else if (!p.layouts) missing = "layouts";
    else if (p.scanSeries.empty()) missing = "scanSeries";
    else if (!p.listsScsiDevice) missing = "listsScsiDevice";
    else if (p.buffers.agentCommandReply == 0 || p.buffers.agentSmallReply == 0 ||
             p.buffers.serialText == 0 || p.buffers.scsiReply == 0 ||
             p.buffers.scsiDeviceNames == 0)
        missing = "buffers";
    else if (p.waits.serialFirstText.name.empty() || p.waits.serialNextText.name.empty() ||
             p.waits.scanRetryPause.name.empty())
        missing = "waits";
    else if (p.fields.deviceName.empty() || p.fields.setName.empty() ||
             p.fields.unitName.empty() || p.fields.unitUses.empty())
        missing = "fields";
    // `why` may be null, and it stays untouched for a complete profile, so its text counts only
    // after a false result.
    if (missing && why) *why = missing;
    return missing == nullptr;
}

}  // namespace kxwin
