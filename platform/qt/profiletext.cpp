#include "platform/qt/profiletext.h"

#include <algorithm>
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
// The content excludes the line's ending: LF, CRLF or a lone CR.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// Reads the lines of a text from the start on. The next LF and the next CR are each searched
// for once and kept while they lie ahead, so that a file with one kind of ending only (a CR-only
// file has no LF at all) is still crossed once, not once per line.
class LineReader {
public:
    explicit LineReader(const std::string& bytes) : bytes_(bytes) {}

    // The line that starts at begin; begin never goes back between calls.
    Line At(std::size_t begin) {
        return Ended(bytes_, begin, std::min(Next('\n', begin, lf_), Next('\r', begin, cr_)));
    }

    // The line that starts at begin and whose content ends at end.
    static Line Ended(const std::string& bytes, std::size_t begin, std::size_t end) {
        if (end == bytes.size())
            return {begin, end, end};
        const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        return {begin, end, end + (crlf ? 2 : 1)};
    }

private:
    // known: where c was found last (the text's size when it is not there), npos before that.
    std::size_t Next(char c, std::size_t begin, std::size_t& known) const {
        if (known == std::string::npos || known < begin) {
            const void* at = std::memchr(bytes_.data() + begin, c, bytes_.size() - begin);
            known = at ? std::size_t(static_cast<const char*>(at) - bytes_.data()) : bytes_.size();
        }
        return known;
    }

    const std::string& bytes_;
    std::size_t lf_ = std::string::npos;
    std::size_t cr_ = std::string::npos;
};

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

// A value as read: the raw text after '=' without its blanks and one pair of enclosing quotes.
std::string_view ValueOf(std::string_view raw) {
    raw = Trim(raw);
    if (raw.size() >= 2 && raw.front() == raw.back() && (raw.front() == '"' || raw.front() == '\''))
        return raw.substr(1, raw.size() - 2);
    return raw;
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
    Parse();
}

std::size_t ProfileText::FirstLine() const {
    return bytes_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

void ProfileText::NoteFirstLine(std::size_t end, std::size_t next) {
    lineEnd_ = next == end ? "\n" : bytes_.substr(end, next - end);
}

void ProfileText::Parse() {
    sections_.clear();
    sectionMemo_.clear();
    keysMemo_.clear();
    std::size_t pos = FirstLine();
    LineReader lines(bytes_);
    const Line first = lines.At(pos);
    NoteFirstLine(first.end, first.next);
    // Only section headers are noted here; a section's keys are looked at when it is first asked
    // for, so that a file with many sections costs one pass over its lines.
    while (pos < bytes_.size()) {
        const Line line = lines.At(pos);
        if (auto name = HeaderName(bytes_, line))
            sections_.push_back({line.begin, line.next, name->first, name->second});
        pos = line.next;
    }
}

void ProfileText::Edited(std::size_t at, std::size_t removed, std::size_t added) {
    // Whether the text starts with a byte-order mark, and so where its first line starts, is a
    // matter of its first three bytes.
    const std::size_t start = FirstLine();
    if (at <= kByteOrderMark.size()) {
        Parse();
        return;
    }
    // Whether a line starts at q (past the first line's start) depends on the bytes at q - 1 and
    // q alone. So the lines that start before at are those of the old text, and the lines that
    // start after at + added are, moved by the edit's length, those of the old text too. Only the
    // lines from the one holding the byte before at up to the first line start past at + added
    // are read again; a parse so patched is the parse of the new bytes.
    const auto startsLine = [this](std::size_t q) {
        const char before = bytes_[q - 1];
        return before == '\n' || (before == '\r' && (q == bytes_.size() || bytes_[q] != '\n'));
    };
    std::size_t from = at - 1;
    while (from > start && !startsLine(from))
        --from;
    std::vector<Section> found;
    std::size_t pos = from;
    while (pos < bytes_.size() && pos <= at + added) {
        // A few short lines: searched byte by byte, never through the rest of the text.
        std::size_t end = pos;
        while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r')
            ++end;
        const Line line = LineReader::Ended(bytes_, pos, end);
        if (pos == start)
            NoteFirstLine(line.end, line.next);
        if (auto name = HeaderName(bytes_, line))
            found.push_back({line.begin, line.next, name->first, name->second});
        pos = line.next;
    }
    const std::size_t resumed = pos;
    const std::size_t resumedBefore = resumed + removed - added; // where it stood in the old text

    const auto byHeader = [](const Section& s, std::size_t at) { return s.header < at; };
    const auto first = std::lower_bound(sections_.begin(), sections_.end(), from, byHeader);
    const auto last = std::lower_bound(first, sections_.end(), resumedBefore, byHeader);
    const bool headersMoved = first != last || !found.empty();
    const std::size_t index = std::size_t(first - sections_.begin());
    const auto tail = sections_.erase(first, last);
    sections_.insert(tail, found.begin(), found.end());
    const auto shift = [&](std::size_t& offset) { offset = offset + added - removed; };
    for (std::size_t i = index + found.size(); added != removed && i < sections_.size(); ++i) {
        Section& s = sections_[i];
        shift(s.header), shift(s.body), shift(s.nameBegin), shift(s.nameEnd);
    }
    if (headersMoved) {
        // Section numbers and names may have changed: looked up afresh when next asked for.
        sectionMemo_.clear();
        keysMemo_.clear();
        return;
    }
    // The sections, their names and numbers are as they were. The keys of one that ends before
    // the lines read again stand; those of one that starts after them moved with the edit; the
    // one that holds those lines is read again when next asked for.
    for (auto it = keysMemo_.begin(); it != keysMemo_.end();) {
        const Section& s = sections_[std::size_t(it->first)];
        if (SectionEnd(it->first) <= from) {
            ++it;
        } else if (s.header >= resumed) {
            Keys& keys = it->second;
            shift(keys.insertAt);
            for (auto& [name, e] : keys.first)
                shift(e.lineBegin), shift(e.lineNext), shift(e.rawBegin), shift(e.rawEnd),
                    shift(e.begin), shift(e.end);
            ++it;
        } else {
            it = keysMemo_.erase(it);
        }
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
    LineReader lines(bytes_);
    for (std::size_t pos = s.body; pos < end;) {
        const Line line = lines.At(pos);
        pos = line.next;
        std::size_t p = line.begin;
        while (p < line.end && IsBlank(bytes_[p]))
            ++p;
        if (p == line.end)
            continue; // blank: new keys go before a section's trailing blank lines
        keys.insertAt = line.next;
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
        const std::string_view value =
            ValueOf(std::string_view(bytes_).substr(rawBegin, line.end - rawBegin));
        const auto begin = std::size_t(value.data() - bytes_.data());
        keys.first.emplace(Folded(name), Entry{line.begin, line.next, rawBegin, line.end, begin,
                                               begin + value.size()});
    }
    return keysMemo_.emplace(index, std::move(keys)).first->second;
}

const ProfileText::Entry* ProfileText::EntryOf(std::string_view section, std::string_view key) {
    const int index = SectionIndex(section);
    if (index < 0)
        return nullptr;
    const Keys& keys = KeysOf(index);
    const auto it = keys.first.find(Folded(Trim(key)));
    return it == keys.first.end() ? nullptr : &it->second;
}

std::optional<std::string_view> ProfileText::Find(std::string_view section, std::string_view key) {
    const Entry* entry = EntryOf(section, key);
    if (!entry)
        return std::nullopt;
    return std::string_view(bytes_).substr(entry->begin, entry->end - entry->begin);
}

bool ProfileText::IsWritableSection(std::string_view section) {
    return section.find_first_of("\r\n") == std::string_view::npos;
}

bool ProfileText::IsWritableKey(std::string_view key) {
    if (key.find_first_of("\r\n=") != std::string_view::npos)
        return false;
    const std::string_view name = Trim(key);
    return name.empty() || (name.front() != ';' && name.front() != '[');
}

std::string ProfileText::AsRead(std::string_view value) {
    return std::string(ValueOf(Sanitized(value)));
}

std::string_view ProfileText::EndingBefore(std::size_t at) const {
    // Only the text's last line can lack an ending; a lone CR closing a CRLF file is completed.
    if (at != bytes_.size() || bytes_.empty() || bytes_ == kByteOrderMark || bytes_.back() == '\n')
        return {};
    if (bytes_.back() == '\r')
        return lineEnd_ == "\r\n" ? std::string_view("\n") : std::string_view();
    return lineEnd_;
}

bool ProfileText::Holds(std::string_view section, std::string_view key, std::string_view value) {
    const auto current = Find(section, key);
    return current && *current == AsRead(value);
}

bool ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsWritableSection(section) || !IsWritableKey(key) || Holds(section, key, value))
        return false;
    const std::string clean = Sanitized(value);
    const int index = SectionIndex(section);
    if (index < 0) {
        const std::size_t at = bytes_.size();
        std::string added(EndingBefore(at));
        added.append("[").append(section).append("]").append(lineEnd_);
        added.append(key).append("=").append(clean).append(lineEnd_);
        bytes_ += added;
        Edited(at, 0, added.size());
    } else if (const Entry* entry = EntryOf(section, key)) {
        const std::size_t at = entry->rawBegin, removed = entry->rawEnd - entry->rawBegin;
        bytes_.replace(at, removed, clean);
        Edited(at, removed, clean.size());
    } else {
        const std::size_t at = KeysOf(index).insertAt;
        std::string added(EndingBefore(at));
        added.append(key).append("=").append(clean).append(lineEnd_);
        bytes_.insert(at, added);
        Edited(at, 0, added.size());
    }
    return true;
}

bool ProfileText::RemoveKey(std::string_view section, std::string_view key) {
    const Entry* entry = EntryOf(section, key);
    if (!entry)
        return false;
    const std::size_t at = entry->lineBegin, removed = entry->lineNext - entry->lineBegin;
    bytes_.erase(at, removed);
    Edited(at, removed, 0);
    return true;
}

bool ProfileText::RemoveSection(std::string_view section) {
    const int index = SectionIndex(section);
    if (index < 0)
        return false;
    const std::size_t header = sections_[std::size_t(index)].header;
    const std::size_t removed = SectionEnd(index) - header;
    bytes_.erase(header, removed);
    Edited(header, removed, 0);
    return true;
}
