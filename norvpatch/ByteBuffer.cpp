#include "norvpatch/ByteBuffer.h"

#include <cstring>

namespace norvpatch {

void ByteBuffer::Reserve(std::size_t n) {
    if (n <= m_capacity)
        return;
    auto bigger = std::make_unique_for_overwrite<char[]>(n);
    if (m_size)
        std::memcpy(bigger.get(), m_data.get(), m_size);
    m_data = std::move(bigger);
    m_capacity = n;
}

void ByteBuffer::Append(const char* data, std::size_t n) {
    if (RoomSize() < n)
        Reserve(std::max(m_size + n, 2 * m_capacity));
    std::memcpy(Room(), data, n);
    m_size += n;
}

} // namespace norvpatch
