// Marks what a binary exports: from an executable too, as the driver exports AutoUpdateC.
#pragma once

#ifdef _WIN32
#define AFX_EXPORT __declspec(dllexport)
#else
#define AFX_EXPORT __attribute__((visibility("default")))
#endif
