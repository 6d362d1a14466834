// Stores a patch as it arrives: writes it to an open file and hashes it on threads of its
// own (started with the first full block), so that the thread receiving from the network only
// receives. Write(), Drain() and Restart() are called from one thread at a time (the
// transfer's, or the one finishing the download); Finish() from any, once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "norvpatch/OpenFile.h"
#include "norvpatch/Trust.h"

namespace norvpatch {

class PatchWriter {
public:
    explicit PatchWriter(OpenFile& file); // which outlives the writer
    ~PatchWriter();                       // finishes if Finish() was not called
    PatchWriter(const PatchWriter&) = delete;
    PatchWriter& operator=(const PatchWriter&) = delete;

    // Queues the bytes; false once an earlier write has failed. Waits while much is queued.
    bool Write(const char* data, std::size_t size);
    // Writes what is queued and waits for it, keeping the writer open for more (a transfer that
    // ended early is continued from Written()). False if any write failed.
    bool Drain();
    // Drops everything written: the file is emptied and the digest starts again (a host that
    // ignored a range request sends the whole file). False if that failed.
    bool Restart();
    // Writes what is queued and waits for it. Returns false if any write failed; then Error()
    // is the system's words for the failure.
    bool Finish();
    bool Failed();

    std::uint64_t Written() const { return m_written; }
    const std::string& HexDigest() const { return m_digest; } // after Finish()
    const std::string& Error() const { return m_error; }

private:
    using Block = std::vector<char>;
    void StartThreads();
    void StoreHere(); // before the threads start: hashes and writes m_current at once
    bool WriteAll(const Block& block); // false (m_error set) when the file takes less
    void Push();
    bool Idle() const; // under m_mutex
    void Hash();
    void Run();

    OpenFile& m_file;
    Block m_current;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_queue;  // to be hashed
    std::deque<Block> m_hashed; // to be written
    std::vector<Block> m_spare;
    bool m_started = false; // the two threads run
    bool m_closing = false;
    bool m_finished = false;
    bool m_failed = false;
    std::string m_error;
    std::uint64_t m_written = 0;
    bool m_hashing = false;    // the hashing thread holds a block
    bool m_hasherDone = false; // it has ended: nothing more comes to the writing one
    bool m_busy = false;       // the writing thread holds a block it has not yet written
    std::unique_ptr<Sha256> m_hash = std::make_unique<Sha256>();
    std::string m_digest;
    std::thread m_hasher;
    std::thread m_thread;
};

} // namespace norvpatch
