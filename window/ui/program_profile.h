// What differs between the window programs that share this user interface, held as data: each
// program's main installs its profile before the application object starts.
#pragma once
#include <string>

namespace kxwin {

struct ProgramProfile {
    // OLE server: ProgID (also the key whose "protocol\StdFileEditing\server" value names the
    // program file), type name, the document string of the template, class and interface ids.
    std::string progId = "QuillaneWindow.KXR59V85.1";
    std::string typeName = "Quillane KXR Window";
    std::string serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510001}";
    std::string interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510002}";
    // The model's subkey and value under HKLM\SOFTWARE\Halvorin\Brindell\Applets, and the text
    // that an agent's model type must contain for the network dialog to offer the subsystem.
    std::string appletModel = "KXR59V85";
    std::string appletModelText = "KXR59V";
    // The outside manager program that automation reports go to.
    std::string managerProgId = "Zelt.MGR.1";

    // Message-box title and the first words of every window title.
    std::string appTitle = "Tessaly";
    // The main window class, and the parts of the per-subsystem class of a "-n" start.
    std::string defaultWindowClass = "CXOKXRTessalyClass";
    std::string windowClassPrefix = "KXR";
    std::string windowClassSuffix = "TESSALY";
    // Whether the program takes "-n hostname subsysname" and "-s devicename".
    bool connectionSwitches = true;

    // Help files in the install folder.
    std::string helpFile = "brkxa.hlp";
    std::string glossaryFile = "brgloss.hlp";

    // About box and its menu item.
    std::string aboutCaption = "About KXR Tessaly";
    std::string aboutLine = "Quillane KXR59 Tessaly  V2.4.0.25";
    std::string aboutMenuText = "&About KXR Controller Tessaly...";
};

const ProgramProfile& programProfile();
void setProgramProfile(const ProgramProfile& profile);

// The placeholder password of the view-level agent login (a level-1 login never sends it):
// setting KX_AGENT_PLACEHOLDER_PASSWORD, default "quoxtail".
std::string placeholderPassword();

}  // namespace kxwin
