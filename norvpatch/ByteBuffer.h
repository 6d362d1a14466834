#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace norvpatch {

// Bytes held whole in memory. Room is made without clearing it first, so that a file of many
// megabytes is written once, by the read that fills it, not twice.
class ByteBuffer {
public:
    std::string_view View() const { return m_data ? std::string_view(m_data.get(), m_size) : ""; }
    std::size_t Size() const { return m_size; }
    // Room for at least n bytes in all, the bytes held kept.
    void Reserve(std::size_t n);
    // Where the next bytes go, and how many fit there; Took(n) takes in n bytes written there.
    char* Room() { return m_data.get() + m_size; }
    std::size_t RoomSize() const { return m_capacity - m_size; }
    void Took(std::size_t n) { m_size += n; }
    void Append(const char* data, std::size_t n);
    void Truncate(std::size_t n) { m_size = std::min(m_size, n); }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0, m_capacity = 0;
};

} // namespace norvpatch
