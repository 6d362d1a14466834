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

std::string AfxLibraryFoundNotLoaded(LPCSTR file, const std::string& why) {
    return std::string("The patch library ") + file + " could not be loaded.\n\n" + why;
}

std::string AfxLibraryOfOtherWidth(LPCSTR file, int libraryBits, int programBits,
                                   const std::string& program) {
    return std::string(file) + " is a " + std::to_string(libraryBits) +
           "-bit library; this is the " + std::to_string(programBits) + "-bit " + program +
           ". Use the one in the " + (libraryBits == 32 ? "x86" : "x64") + " folder.";
}

std::string AfxFillMessageInserts(const std::string& message, const std::string& insert) {
    std::string filled;
    for (size_t i = 0; i < message.size();) {
        const auto digit = [&](size_t at) {
            return at < message.size() && message[at] >= '0' && message[at] <= '9';
        };
        if (message[i] != '%' || !digit(i + 1) || message[i + 1] == '0') {
            filled += message[i++];
            continue;
        }
        size_t end = i + 2;
        if (digit(end))
            ++end;
        if (end < message.size() && message[end] == '!') {
            const size_t close = message.find('!', end + 1);
            if (close != std::string::npos)
                end = close + 1;
        }
        filled += insert;
        i = end;
    }
    return filled;
}

std::string AfxExecutableFolder() {
    const std::string exe = ExecutablePath();
    return exe.substr(0, exe.find_last_of(kNativeSeparators));
}
