#include "platform/process.h"

#include "platform/qt/commandline.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// What Windows gives back for a started program; callers only compare it with 31.
constexpr UINT STARTED = 33;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

UINT WindowsCode(int error, const std::string& program) {
    switch (error) {
    case ENOENT: {
        // Windows tells a missing folder on the way from a missing program.
        const auto slash = program.rfind('/');
        if (slash != std::string::npos && slash > 0 && !IsFolder(program.substr(0, slash)))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    case ENOMEM:
    case EAGAIN:
        return 0;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Collects the child's end on a thread of its own, waiting for that one pid only, so that
// nothing else that waits for children (and no SIGCHLD handler) is affected. The thread takes
// no signals: they stay with the threads that expect them.
void ReapInBackground(pid_t pid) {
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Out of threads: the child still runs, and is collected when this process ends.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Starts program with argv as it stands; searches PATH when the program holds no '/'.
// Returns 0 or the errno of the failure.
int Spawn(const std::string& program, const std::vector<std::string>& args, pid_t& pid) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (int e = posix_spawnattr_init(&attr))
        return e;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    posix_spawn_file_actions_t actions;
    if (int e = posix_spawn_file_actions_init(&actions)) {
        posix_spawnattr_destroy(&attr);
        return e;
    }
    // A started program on Windows inherits no handles of its starter; here it keeps only the
    // standard streams.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    const bool search = program.find('/') == std::string::npos;
    int e = search ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                   : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return e;
}

} // namespace

UINT WinExec(LPCSTR lpCmdLine, UINT /*uCmdShow*/) {
    if (lpCmdLine == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const std::string whole = lpCmdLine;

    const std::vector<std::string> args = CommandWords(whole);
    if (args.empty() || args.front().empty())
        return ERROR_FILE_NOT_FOUND;

    pid_t pid = 0;
    if (int e = Spawn(args.front(), args, pid))
        return WindowsCode(e, args.front());
    ReapInBackground(pid);
    return STARTED;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
    if (lpFileName == nullptr || *lpFileName == '\0')
        return FALSE;
    // unlink never removes a folder and removes a link itself, not its target.
    return unlink(lpFileName) == 0 ? TRUE : FALSE;
}
