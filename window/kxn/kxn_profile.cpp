/*
 * Builds the KXN profile from a copy of the older generation's by overwriting the fields that
 * identify the program.
 */
#include "window/kxn/kxn_profile.h"

#include "window/classic/classic_profile.h"

namespace kxn {

// The lambda runs once, on the first call, and the returned reference stays valid until the
// program ends.
const kxwin::ProgramProfile& kxnProfile() {
    static const kxwin::ProgramProfile profile = [] {
        // This is a copy, so the classic profile stays untouched, and a field not assigned below
        // keeps the classic value.
        kxwin::ProgramProfile p = classic::classicProfile();
        p.progId = "QuillaneWindow.KXN.1";
        p.typeName = "Quillane KXN Window";
        p.serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A37E8510901}";
        p.interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A37E8510902}";
        p.appletModel = "KXN";
        // The subsystem types the program serves, written when the value is missing.
        p.appletModelText = "KXN15,KXN26,KXN37";
        p.defaultWindowClass = "CXOKXNTessalyClass";
        p.windowClassPrefix = "KXN";
        p.helpTopicsFile = "brkxn.hlp";
        p.aboutCaption = "About KXN Tessaly";
        p.aboutLine = "Quillane KXN  Tessaly  V2.0";
        p.aboutMenuText = "&About KXN-Series Controller Tessaly...";
        // KxbWindow's rule values, every one.
        p.traits = classic::classicProfile().traits;
        return p;
    }();
    return profile;
}

}  // namespace kxn
