#include "platform/profile.h"

#include <memory>
#include <mutex>
#include <new>

#include "platform/qt/profilefile.h"
#include "platform/qt/profiletext.h"
#include "platform/utf8cut.h"

namespace {

// The last file read or written, parsed. One entry serves the program, which uses one file.
struct Cached {
    StampedFile file;
    std::unique_ptr<ProfileText> text;
};

std::mutex cacheMutex;
Cached cache;

bool CacheMatches(const FileStamp& stamp) {
    return cache.text && cache.file.stable && cache.file.stamp == stamp;
}

void Forget() {
    cache = Cached{};
}

// Makes the cache hold the parse of an opened file unless it holds it already; false when the
// file cannot be read.
bool Load(StampedFile& opened) {
    if (CacheMatches(opened.stamp))
        return true;
    Forget(); // frees the old parse before a large file is read
    std::string bytes;
    if (!ReadWhole(opened, bytes))
        return false;
    cache.text = std::make_unique<ProfileText>(std::move(bytes));
    cache.file = std::move(opened);
    return true;
}

// The parse of path, from the cache while the file is unchanged; null when it cannot be read.
ProfileText* TextForReading(const std::string& path) {
    const auto stamp = StampOf(path);
    if (!stamp)
        return nullptr;
    if (CacheMatches(*stamp))
        return cache.text.get();
    StampedFile opened;
    if (OpenRegular(path, false, opened) != OpenResult::Opened || !Load(opened))
        return nullptr;
    return cache.text.get();
}

// What one write call asks for: a value for a key, or (value null) the key's removal, or (key
// null) the section's removal.
struct Change {
    std::string_view section;
    LPCSTR key;
    LPCSTR value;

    bool DoneIn(ProfileText& text) const {
        if (!key)
            return !text.HasSection(section);
        if (!value)
            return !text.Find(section, key);
        return text.Holds(section, key, value);
    }
    // Whether the bytes changed.
    bool ApplyTo(ProfileText& text) const {
        if (!key)
            return text.RemoveSection(section);
        if (!value)
            return text.RemoveKey(section, key);
        return text.Set(section, key, value);
    }
};

bool Write(const std::string& path, const Change& change) {
    // A change that is there already needs no lock and no write: the write is done at the moment
    // the file is seen holding it. A save of unchanged settings so costs fifteen reads.
    if (ProfileText* text = TextForReading(path); text && change.DoneIn(*text)) {
        ClearStaleHelpers(FinalTarget(path));
        return true;
    }
    const std::string target = FinalTarget(path);
    // Only a missing file may be created; what is there and no regular file is refused before a
    // lock file is made beside it.
    if (target.empty() || KindOf(target) == PathKind::Other)
        return false;
    const auto lock = WriterLock::Acquire(target);
    if (!lock)
        return false;
    StampedFile opened;
    std::optional<unsigned> mode;
    switch (OpenRegular(target, true, opened)) {
    case OpenResult::Failed:
        return false;
    case OpenResult::Opened:
        mode = PermissionsOf(opened.file);
        if (!mode || !Load(opened))
            return false;
        break;
    case OpenResult::Missing:
        Forget();
        cache.text = std::make_unique<ProfileText>(std::string());
        cache.file.stable = false;
        break;
    }
    if (!change.ApplyTo(*cache.text))
        return true; // the change is there already: the file stays untouched
    auto replaced = ReplaceContents(target, cache.text->Bytes(), mode);
    if (!replaced) {
        Forget(); // the parse holds the edit the file did not get
        return false;
    }
    cache.file = std::move(*replaced);
    return true;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                               LPCSTR file) {
    if (buffer == nullptr || size == 0)
        return 0;
    if (section == nullptr || key == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    std::string_view fallback = def ? def : "";
    while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
        fallback.remove_suffix(1);
    std::lock_guard guard(cacheMutex);
    try {
        if (ProfileText* text = file ? TextForReading(file) : nullptr)
            if (auto value = text->Find(section, key))
                return DWORD(CopyCut(value->data(), value->size(), buffer, size));
    } catch (const std::bad_alloc&) {
        Forget(); // a file too large to hold reads as one that cannot be read
    }
    return DWORD(CopyCut(fallback.data(), fallback.size(), buffer, size));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (file == nullptr || section == nullptr || !ProfileText::IsWritableSection(section) ||
        (key && !ProfileText::IsWritableKey(key)))
        return FALSE;
    std::lock_guard guard(cacheMutex);
    try {
        return Write(file, Change{section, key, value}) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        Forget();
        return FALSE;
    }
}
