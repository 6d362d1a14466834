// On Windows the library's questions are answered with dialogs of the system's dialog manager.
#include "norvpatch/SystemUi.h"

#include "norvpatch/win32/WindowsUserInterface.h"

namespace norvpatch {

std::unique_ptr<UserInterface> SystemUi(const Configuration& config) {
    return std::make_unique<WindowsUserInterface>(config);
}

} // namespace norvpatch
