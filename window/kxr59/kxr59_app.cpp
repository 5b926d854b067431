#include "window/kxr59/kxr59_app.h"

namespace kxwin {

CKxr59App::CKxr59App() : CAppletApp(kxr59Profile()) { RegisterResources(); }

}  // namespace kxwin
