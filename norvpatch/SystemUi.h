// The windows the library answers its questions with on this system (UserInterface.h): Qt's on
// Linux (qt/SystemUi.cpp), the system's dialog manager on Windows (win32/SystemUi.cpp). The entry
// points make one for each operation, so that NorvPatch.cpp is the same file on both.
#pragma once

#include <memory>

#include "norvpatch/UserInterface.h"

namespace norvpatch {

struct Configuration;

// Windows that belong to config's parent window, and none at all when nobody attends it.
std::unique_ptr<UserInterface> SystemUi(const Configuration& config);

} // namespace norvpatch
