// The registry entries of OLE classes under HKEY_CLASSES_ROOT: a ProgID with its class id,
// the class id with its ProgID and server program, and the in-place server keys the programs
// read back ("<ProgID>\protocol\StdFileEditing\server").
#pragma once
#include <string>
#include <vector>

#include "platform/ole/dispatch.h"

namespace platform::ole {

struct ServerRegistration {
    std::string progId;      // "QuillaneWindow.KXR59V85.1"
    std::string clsid;       // "{...}"
    std::string typeName;    // "Quillane KXR Window"
    std::string programPath; // the server program, started with -Embedding
    bool inPlace = true;     // also the in-place server keys
    unsigned miscStatus = 0; // how its objects behave in a container (OLEMISC_...), when not 0
};

// The bits of a class's misc status that containers look at.
enum : unsigned { OLEMISC_INSIDEOUT = 0x80, OLEMISC_ACTIVATEWHENVISIBLE = 0x100 };

// A class a container may insert: its ProgID key is marked insertable.
struct InsertableClass {
    std::string typeName;
    std::string progId;
    std::string clsid;
};

// Writes (or refreshes) the entries; 0 or the registry's error number.
[[nodiscard]] int registerServer(const ServerRegistration& r);
// Removes the ProgID and class id keys.
[[nodiscard]] int unregisterServer(const std::string& progId, const std::string& clsid);

// The class id registered for a ProgID: S_OK, or CO_E_CLASSSTRING when there is none.
[[nodiscard]] Result clsidFromProgId(const std::string& progId, std::string& clsid);
[[nodiscard]] Result progIdFromClsid(const std::string& clsid, std::string& progId);
// The server program of a class: S_OK, or REGDB_E_CLASSNOTREG.
[[nodiscard]] Result serverProgram(const std::string& clsid, std::string& path);
// The class's misc status; 0 when it registered none.
unsigned miscStatusOf(const std::string& clsid);
// The insertable classes of the class store with a class id, by type name.
std::vector<InsertableClass> insertableClasses();
// The class a file is of: the ProgID its extension (".cfg") is registered for. S_OK;
// STG_E_FILENOTFOUND when there is no such file, MK_E_INVALIDEXTENSION when its extension
// names no registered class.
[[nodiscard]] Result classOfFile(const std::string& path, std::string& clsid);
// The class's type name ("Quillane KXR Window"); empty when it registered none.
std::string typeNameOf(const std::string& clsid);
// The verbs its container offers, by verb number from 0 ("&Edit", ...), as the class
// registered them.
std::vector<std::string> verbsOf(const std::string& clsid);

}  // namespace platform::ole
