#include "norvpatch/PartFile.h"

#include <random>

#include "norvpatch/win32/Text.h"
#include "norvpatch/win32/UniqueHandle.h"

namespace norvpatch {

using win32::ErrorText;
using win32::UniqueHandle;
using win32::Wide;

namespace {
// Six characters no other part file of this process holds, as the POSIX library's mkostemp
// makes them.
std::string RandomTail() {
    static constexpr char kCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId()};
    std::string tail;
    for (int i = 0; i < 6; ++i)
        tail += kCharacters[random() % (sizeof kCharacters - 1)];
    return tail;
}
} // namespace

PartFile::PartFile(const std::string& destination) : m_destination(destination) {
    const std::string stem = destination + ".part-" + std::to_string(GetCurrentProcessId()) + "-";
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        m_name = stem + RandomTail();
        // Deleting and renaming by others is let through, as on POSIX systems, so that a later
        // run's clean-up can remove the file of a process that was killed.
        UniqueHandle h(CreateFileW(Wide(m_name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (h.Valid()) {
            m_file = OpenFile(reinterpret_cast<std::intptr_t>(h.Release()));
            m_made = true;
            return;
        }
        error = GetLastError();
    }
    m_notWritable = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
    m_error = ErrorText(error);
}

PartFile::~PartFile() {
    Discard();
}

void PartFile::Discard() {
    m_file = OpenFile();
    if (m_made && !m_placed)
        DeleteFileW(Wide(m_name).c_str());
    m_made = false;
}

bool PartFile::PutInPlace(const std::atomic<bool>& cancelled) {
    // The system starts a program by its name's extension; no mode to set.
    if (!m_file.Close(m_error) || cancelled)
        return false;
    if (!MoveFileExW(Wide(m_name).c_str(), Wide(m_destination).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = ErrorText(GetLastError());
        return false;
    }
    m_placed = true;
    return true;
}

bool ProcessGone(std::uint64_t pid) {
    if (pid == 0 || pid > 0xFFFFFFFFu)
        return false;
    const UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, DWORD(pid)));
    if (!process.Valid())
        // No such process; one that exists but is not ours to look at is alive.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    // A process that has ended but whose handle someone keeps is gone too.
    return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

} // namespace norvpatch
