#include "platform/loader.h"

#include "platform/module.h"

namespace {
std::vector<const AFX_IMPORT_MODULE*>& Registered() {
    static std::vector<const AFX_IMPORT_MODULE*> modules;
    return modules;
}
} // namespace

AfxImportRegistration::AfxImportRegistration(const AFX_IMPORT_MODULE& module) {
    Registered().push_back(&module);
}

const std::vector<const AFX_IMPORT_MODULE*>& AfxRegisteredImports() {
    return Registered();
}

std::string AfxLibraryNotLoaded(LPCSTR file, const std::string& folder, const std::string& why) {
    return std::string("The patch library ") + file + " could not be loaded.\n\nLooked for it in " +
           folder + " (the program's folder) and in the system's library path.\n\n" + why;
}

std::string AfxFunctionNotFound(LPCSTR function, const std::string& where) {
    return std::string("The function ") + function + " was not found in the patch library " +
           where + ".";
}

std::string AfxExecutableFolder() {
    const std::string exe = ExecutablePath();
    return exe.substr(0, exe.find_last_of(kNativeSeparators));
}
