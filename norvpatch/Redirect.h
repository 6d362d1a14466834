// The one redirect rule of every transport (the library's own http client, the network part and
// the Windows client): at most 5 hops, to http and https only, each hop logged. Standard C++
// only, reaching the transfer through NetworkJob's virtual calls, so that it can be compiled into
// each binary that needs it.
#pragma once

#include <optional>
#include <string>

namespace norvpatch {

class NetworkJob;

constexpr int kMaxRedirects = 5;

// After a 3xx answer to target (an absolute URL) with that Location header's value (empty when
// it had none), hop being the number of redirects already followed: the URL to ask next
// (location resolved against target, as UrlReference.h spells it), or none when the chain ends
// here, the failure then set on job.
std::optional<std::string> NextHop(NetworkJob& job, const std::string& target, int status,
                                   const std::string& location, int hop);

} // namespace norvpatch
