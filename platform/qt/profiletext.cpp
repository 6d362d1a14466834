#include "platform/qt/profiletext.h"

#include <cstring>

#include "platform/asciicase.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = AfxLowerAscii(c);
    return out;
}

// One line of the text: [begin, end) is its content, next is where the following line starts.
// The content excludes the LF and a CR just before it, or a lone CR at the end of the text.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

Line LineAt(const std::string& bytes, std::size_t begin) {
    const char* start = bytes.data() + begin;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', bytes.size() - begin));
    std::size_t end = lf ? std::size_t(lf - bytes.data()) : bytes.size();
    const std::size_t next = lf ? end + 1 : end;
    if (end > begin && bytes[end - 1] == '\r')
        --end;
    return {begin, end, next};
}

// The trimmed section name of a header line, or nullopt when the line is no header.
std::optional<std::pair<std::size_t, std::size_t>> HeaderName(const std::string& bytes,
                                                              const Line& line) {
    std::size_t p = line.begin;
    while (p < line.end && IsBlank(bytes[p]))
        ++p;
    if (p == line.end || bytes[p] != '[')
        return std::nullopt;
    std::size_t close = line.end;
    while (close > p && bytes[close - 1] != ']')
        --close;
    if (close == p)
        return std::nullopt;
    std::size_t b = p + 1, e = close - 1;
    while (b < e && IsBlank(bytes[b]))
        ++b;
    while (e > b && IsBlank(bytes[e - 1]))
        --e;
    return std::make_pair(b, e);
}

std::string Sanitized(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

} // namespace

ProfileText::ProfileText(std::string bytes) : bytes_(std::move(bytes)) {
    std::size_t pos = bytes_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    if (const void* lf = std::memchr(bytes_.data(), '\n', bytes_.size())) {
        const auto at = std::size_t(static_cast<const char*>(lf) - bytes_.data());
        if (at > pos && bytes_[at - 1] == '\r')
            lineEnd_ = "\r\n";
    }
    // Only section headers are noted here; a section's keys are looked at when it is first asked
    // for, so that a file with many sections costs one pass over its lines.
    while (pos < bytes_.size()) {
        const Line line = LineAt(bytes_, pos);
        if (auto name = HeaderName(bytes_, line))
            sections_.push_back({line.begin, line.next, name->first, name->second});
        pos = line.next;
    }
}

std::size_t ProfileText::SectionEnd(int index) const {
    return std::size_t(index + 1) < sections_.size() ? sections_[std::size_t(index) + 1].header
                                                     : bytes_.size();
}

int ProfileText::SectionIndex(std::string_view section) {
    section = Trim(section);
    std::string folded = Folded(section);
    if (auto it = sectionMemo_.find(folded); it != sectionMemo_.end())
        return it->second;
    int found = -1;
    for (std::size_t i = 0; i < sections_.size() && found < 0; ++i) {
        const Section& s = sections_[i];
        if (AfxEqualsNoCaseAscii(
                std::string_view(bytes_).substr(s.nameBegin, s.nameEnd - s.nameBegin), section))
            found = int(i);
    }
    sectionMemo_.emplace(std::move(folded), found);
    return found;
}

ProfileText::Keys& ProfileText::KeysOf(int index) {
    if (auto it = keysMemo_.find(index); it != keysMemo_.end())
        return it->second;
    const Section& s = sections_[std::size_t(index)];
    const std::size_t end = SectionEnd(index);
    Keys keys;
    keys.insertAt = s.body;
    keys.insertNeedsLineEnd = s.body == bytes_.size() && bytes_.back() != '\n';
    for (std::size_t pos = s.body; pos < end;) {
        const Line line = LineAt(bytes_, pos);
        pos = line.next;
        std::size_t p = line.begin;
        while (p < line.end && IsBlank(bytes_[p]))
            ++p;
        if (p == line.end)
            continue; // blank: new keys go before a section's trailing blank lines
        keys.insertAt = line.next;
        keys.insertNeedsLineEnd = line.next == bytes_.size() && bytes_.back() != '\n';
        if (bytes_[p] == ';')
            continue;
        const auto* eq =
            static_cast<const char*>(std::memchr(bytes_.data() + p, '=', line.end - p));
        if (!eq)
            continue;
        const std::size_t at = std::size_t(eq - bytes_.data());
        const std::string_view name = Trim(std::string_view(bytes_).substr(p, at - p));
        std::size_t rawBegin = at + 1;
        while (rawBegin < line.end && IsBlank(bytes_[rawBegin]))
            ++rawBegin;
        std::size_t b = rawBegin, e = line.end;
        while (e > b && IsBlank(bytes_[e - 1]))
            --e;
        if (e - b >= 2 && bytes_[b] == bytes_[e - 1] && (bytes_[b] == '"' || bytes_[b] == '\'')) {
            ++b;
            --e;
        }
        keys.first.emplace(Folded(name), Entry{rawBegin, line.end, b, e});
    }
    return keysMemo_.emplace(index, std::move(keys)).first->second;
}

std::optional<std::string_view> ProfileText::Find(std::string_view section, std::string_view key) {
    const int index = SectionIndex(section);
    if (index < 0)
        return std::nullopt;
    const Keys& keys = KeysOf(index);
    const auto it = keys.first.find(Folded(Trim(key)));
    if (it == keys.first.end())
        return std::nullopt;
    return std::string_view(bytes_).substr(it->second.begin, it->second.end - it->second.begin);
}

std::string_view ProfileText::LineEndFor(std::size_t lineNext) const {
    // A last line that ends in a lone CR is finished with the LF it lacks.
    return lineNext > 0 && bytes_[lineNext - 1] == '\r' ? std::string_view("\n")
                                                        : std::string_view(lineEnd_);
}

void ProfileText::Shift(std::size_t at, std::ptrdiff_t delta) {
    for (Section& s : sections_) {
        if (s.header < at)
            continue;
        s.header += std::size_t(delta);
        s.body += std::size_t(delta);
        s.nameBegin += std::size_t(delta);
        s.nameEnd += std::size_t(delta);
    }
    keysMemo_.clear();
}

bool ProfileText::Holds(std::string_view section, std::string_view key, std::string_view value) {
    const auto current = Find(section, key);
    return current && *current == Sanitized(value);
}

bool ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string clean = Sanitized(value);
    const int index = SectionIndex(section);
    if (index < 0) {
        std::string added;
        const bool onlyMark = bytes_ == kByteOrderMark;
        if (!bytes_.empty() && !onlyMark && bytes_.back() != '\n')
            added = LineEndFor(bytes_.size());
        const std::size_t header = bytes_.size() + added.size();
        added.append("[").append(section).append("]");
        const std::size_t nameEnd = bytes_.size() + added.size() - 1;
        added.append(lineEnd_);
        const std::size_t body = bytes_.size() + added.size();
        added.append(key).append("=").append(clean).append(lineEnd_);
        bytes_ += added;
        // The name is kept as written; a look-up trims and folds the name it is given.
        std::size_t nameBegin = header + 1;
        std::size_t nameStop = nameEnd;
        while (nameBegin < nameStop && IsBlank(bytes_[nameBegin]))
            ++nameBegin;
        while (nameStop > nameBegin && IsBlank(bytes_[nameStop - 1]))
            --nameStop;
        sections_.push_back({header, body, nameBegin, nameStop});
        sectionMemo_[Folded(Trim(section))] = int(sections_.size() - 1);
        return true;
    }
    Keys& keys = KeysOf(index);
    if (auto it = keys.first.find(Folded(Trim(key))); it != keys.first.end()) {
        const Entry entry = it->second;
        if (std::string_view(bytes_).substr(entry.begin, entry.end - entry.begin) == clean)
            return false;
        bytes_.replace(entry.rawBegin, entry.rawEnd - entry.rawBegin, clean);
        Shift(entry.rawBegin,
              std::ptrdiff_t(clean.size()) - std::ptrdiff_t(entry.rawEnd - entry.rawBegin));
        return true;
    }
    std::string added;
    if (keys.insertNeedsLineEnd)
        added = LineEndFor(keys.insertAt);
    added.append(key).append("=").append(clean).append(lineEnd_);
    const std::size_t at = keys.insertAt;
    bytes_.insert(at, added);
    Shift(at, std::ptrdiff_t(added.size()));
    return true;
}
