#include "norvpatch/TransferTypes.h"

#include "norvpatch/Limits.h"

namespace norvpatch {

NetworkSettings NetworkSettings::FromEnvironment(const ProxySettings& proxy) {
    NetworkSettings s;
    s.connectTimeoutSeconds = long(LimitFromEnvironment(kConnectTimeout, s.connectTimeoutSeconds));
    s.stallTimeoutSeconds = long(LimitFromEnvironment(kStallTimeout, s.stallTimeoutSeconds));
    s.proxy = proxy;
    return s;
}

NetworkSettings NetworkSettings::ForSmallFile() const {
    NetworkSettings s = *this;
    s.deadlineSeconds = long(LimitFromEnvironment(kDeadline, 60));
    s.minBytesPerSecond = 0;
    return s;
}

NetworkSettings NetworkSettings::ForPatch() const {
    NetworkSettings s = *this;
    s.deadlineSeconds = 0;
    s.minBytesPerSecond = std::uint64_t(LimitFromEnvironment(kMinRate, 1024));
    s.rateWindowSeconds = long(LimitFromEnvironment(kRateWindow, 30));
    return s;
}

} // namespace norvpatch
