// The one way the library runs work beside the caller's UI thread, and the threads it has.
//
// The library's threads, and who owns each:
// - The caller's thread (its UI thread). Every NR_ call runs on it, every window and every
//   question of UserInterface.h too. It never waits on the network or on a large file: while
//   such work runs elsewhere it waits in WaitView::WaitFor, which keeps its events flowing, so
//   the windows paint and Cancel answers.
// - A transfer's worker (Transfer.h): one per Transfer, owned by it, started here by
//   RunTransfer and joined before RunTransfer returns (the Transfer's destructor joins it too).
//   The transfer's sink and its Begin run on it, and so do the library's own HTTP client
//   (HttpClient.h) with its TLS handshakes, and the network part's own event loop
//   (QtNetworkPart.cpp) for what that client hands on; Qt Network adds a thread of its own for
//   its HTTP work, which Qt owns.
// - A name look-up (HttpClient.cpp): getaddrinfo on a detached thread that shares only the
//   answer's record with the worker, so that the worker, and with it Cancel, never waits for a
//   name server. The last of the two to let go frees the record.
// - On Windows, the transfer's worker runs WinHTTP (win32/WinHttp.cpp), whose callbacks come on
//   the system's own threads, which the system owns: they only record what happened and wake the
//   worker. A server's certificate is judged on a detached thread (win32/ServerTrust.h) that
//   shares only the verdict's record with the worker, so that Cancel never waits for an issuer
//   being fetched; the last of the two to let go frees the record.
// - A patch's writer and hasher (PatchWriter.h): two threads owned by the PatchWriter, started
//   with its first full block and joined by Finish (which its destructor calls).
// - A file job (RunJob here): waiting for the writer, the rename into place, the removal of a
//   temporary file; one thread per job, owned by RunJob and joined before it returns.
// Nothing else of the library starts a thread, and of these none outlives the call that started
// it except a name look-up or a certificate's judgement still waiting for its answer.
#pragma once

#include <atomic>
#include <functional>

namespace norvpatch {

class Transfer;
class WaitView;

// Starts t and waits for it under view (its progress shown, its Cancel reaching t); then waits
// for t's worker, so that t.Outcome() is final. Returns false when the user cancelled, before
// or while it ran (a cancel before starts nothing).
bool RunTransfer(Transfer& t, WaitView& view);

// Runs job on a thread of its own under view, and returns once it has ended. A Cancel
// meanwhile raises the flag the job is given (its steps are short, so it looks between them).
// A small job (well under a millisecond of work, less than a thread and its hand-overs cost)
// runs right here.
void RunJob(WaitView& view, bool small, const std::function<void(const std::atomic<bool>&)>& job);

} // namespace norvpatch
