#include "patchclient/AutoUpdate.h"

AutoUpdateC& AutoUpdateC::operator=(const AutoUpdateC& other) {
    m_nValue = other.m_nValue;
    return *this;
}
