// Base64 as the trusted keys and catalogue signatures spell it (the standard alphabet, '+' and
// '/').
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvpatch {

// The bytes text spells, or nothing when it holds a byte outside the alphabet or padding out of
// place. Padding is optional; when present, it ends text, text's length is a multiple of four,
// and it is one or two '='. Bits left over past the last whole byte are dropped.
std::optional<std::string> DecodeBase64(std::string_view text);

// text in base64, padded.
std::string EncodeBase64(std::string_view bytes);

} // namespace norvpatch
