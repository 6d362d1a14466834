// The fuzz targets' inputs are NUL-separated fields, so that a seed is a readable file and the
// fuzzer's mutations of one field leave the others in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The count fields of data: the first count - 1 end at a NUL each, the last is the rest, NULs
// and all. Missing fields are empty.
inline std::vector<std::string_view> Fields(const std::uint8_t* data, std::size_t size,
                                            std::size_t count) {
    std::vector<std::string_view> fields;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (fields.size() + 1 < count) {
        const std::size_t nul = rest.find('\0');
        fields.push_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    fields.push_back(rest);
    return fields;
}

// Stops the run with the fuzzer's crash report (and the input saved) when an invariant fails.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            __builtin_trap();                                                                      \
    } while (0)
