/*
 * Starts the shared application with a KXR59 or derived profile and registers the menus during
 * construction.
 */
#include "window/kxr59/kxr59_app.h"

namespace kxwin {

CKxr59App::CKxr59App() : CKxr59App(kxr59Profile()) {}

// The base takes the profile first, since RegisterResources reads it. Called from this
// constructor, the virtual call reaches this class's version, even when a derived program is being
// built.
CKxr59App::CKxr59App(const ProgramProfile& profile) : CAppletApp(profile) { RegisterResources(); }

}  // namespace kxwin
