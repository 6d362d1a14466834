// On Linux the library's questions are answered with its Qt windows.
#include "norvpatch/SystemUi.h"

#include "norvpatch/qt/QtUserInterface.h"

namespace norvpatch {

std::unique_ptr<UserInterface> SystemUi(const Configuration& config) {
    return std::make_unique<QtUserInterface>(config);
}

} // namespace norvpatch
