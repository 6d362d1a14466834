// AutoUpdateC: a class whose copy assignment the executable exports for the patch library's
// side; nothing in the driver calls it.
#pragma once

#include <cstdint>

#include "platform/export.h"

class AFX_EXPORT AutoUpdateC {
public:
    AutoUpdateC& operator=(const AutoUpdateC& other);

private:
    std::int32_t m_nValue = 0;
};
