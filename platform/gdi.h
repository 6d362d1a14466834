// The few drawing and window-state functions the dialog's painting uses.
#pragma once

#include "platform/wnd.h"

#ifndef _WIN32 // on Windows: the system's own
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

struct PAINTSTRUCT {
    HDC hdc;
};

// TRUE while the window is minimised.
BOOL IsIconic(HWND hWnd);
// SM_CXICON and SM_CYICON: the size of a large icon, 32 pixels; 0 for anything else.
int GetSystemMetrics(int nIndex);
// The client area in the window's own coordinates: left and top 0.
BOOL GetClientRect(HWND hWnd, RECT* lpRect);

// A paint context, open only while the window is being painted (inside its WM_PAINT);
// elsewhere hdc is null and drawing does nothing.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
#endif

class CPaintDC {
public:
    explicit CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = BeginPaint(m_hWnd, &m_ps); }
    ~CPaintDC() { EndPaint(m_hWnd, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
    HDC m_hDC;
};
