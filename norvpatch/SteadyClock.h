// Milliseconds on the steady clock, the one clock the library's timeouts and limits count on.
#pragma once

#include <chrono>
#include <cstdint>

namespace norvpatch {

inline std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace norvpatch
