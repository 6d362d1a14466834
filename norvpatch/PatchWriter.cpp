#include "norvpatch/PatchWriter.h"

#include <algorithm>

namespace norvpatch {

namespace {
// Blocks small enough to stay in the caches between the copy in, the hash and the write: with
// blocks of 1 MiB each pass read from memory, and a 1 GB download ran at about 0.6x the speed.
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kMaxQueued = 64; // blocks waiting, so at most 16 MB in memory
} // namespace

PatchWriter::PatchWriter(OpenFile& file) : m_file(file) {
    m_current.reserve(kBlockSize);
}

void PatchWriter::StartThreads() {
    if (m_started)
        return;
    m_started = true;
    m_hasher = std::thread([this] { Hash(); });
    m_thread = std::thread([this] { Run(); });
}

// A patch that never fills a block (most are small) is hashed and written where it ends, by
// whoever ends it: two threads and their hand-overs would cost more than the work.
void PatchWriter::StoreHere() {
    if (m_current.empty())
        return;
    if (!m_failed) {
        m_hash->Update(m_current.data(), m_current.size());
        if (WriteAll(m_current))
            m_written += m_current.size();
        else
            m_failed = true;
    }
    m_current.clear();
}

bool PatchWriter::WriteAll(const Block& block) {
    return m_file.Write(block.data(), block.size(), m_error);
}

PatchWriter::~PatchWriter() {
    Finish();
}

bool PatchWriter::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, kBlockSize - m_current.size());
        m_current.insert(m_current.end(), data, data + n);
        data += n;
        size -= n;
        if (m_current.size() == kBlockSize)
            Push();
    }
    std::lock_guard lock(m_mutex);
    return !m_failed;
}

void PatchWriter::Push() {
    StartThreads();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock,
                   [this] { return m_queue.size() + m_hashed.size() < kMaxQueued || m_failed; });
    m_queue.push_back(std::move(m_current));
    if (!m_spare.empty()) {
        m_current = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        m_current = Block();
        m_current.reserve(kBlockSize);
    }
    m_current.clear();
    m_changed.notify_all();
}

bool PatchWriter::Idle() const {
    return m_queue.empty() && m_hashed.empty() && !m_hashing && !m_busy;
}

bool PatchWriter::Drain() {
    if (!m_started) {
        StoreHere();
        return !m_failed;
    }
    if (!m_current.empty())
        Push();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return Idle() || m_failed; });
    return !m_failed;
}

bool PatchWriter::Restart() {
    m_current.clear();
    if (!Drain())
        return false;
    std::lock_guard lock(m_mutex);
    if (!m_file.Empty(m_error)) {
        m_failed = true;
        return false;
    }
    m_written = 0;
    m_hash = std::make_unique<Sha256>();
    return true;
}

bool PatchWriter::Failed() {
    std::lock_guard lock(m_mutex);
    return m_failed;
}

bool PatchWriter::Finish() {
    if (m_finished)
        return !m_failed;
    m_finished = true;
    if (!m_started) {
        StoreHere();
    } else {
        if (!m_current.empty())
            Push();
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_hasher.join();
        m_thread.join();
    }
    m_digest = m_hash->Hex();
    return !m_failed;
}

// The digest is taken on a thread of its own, a block ahead of the writes: hashing and writing
// each cost about as much as the transfer, so doing them one after the other would halve it.
void PatchWriter::Hash() {
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            if (m_queue.empty()) {
                m_hasherDone = true;
                m_changed.notify_all();
                return;
            }
            block = std::move(m_queue.front());
            m_queue.pop_front();
            m_hashing = true;
        }
        if (!Failed())
            m_hash->Update(block.data(), block.size());
        std::lock_guard lock(m_mutex);
        m_hashed.push_back(std::move(block));
        m_hashing = false;
        m_changed.notify_all();
    }
}

void PatchWriter::Run() {
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_hashed.empty() || m_hasherDone; });
            if (m_hashed.empty())
                return;
            block = std::move(m_hashed.front());
            m_hashed.pop_front();
            m_busy = true;
        }
        bool failed = false;
        if (!Failed()) {
            failed = !WriteAll(block);
            m_written += block.size();
        }
        std::lock_guard lock(m_mutex);
        if (failed)
            m_failed = true;
        m_busy = false;
        m_spare.push_back(std::move(block));
        m_changed.notify_all();
    }
}

} // namespace norvpatch
