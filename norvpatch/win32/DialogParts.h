// Pieces the library's Win32 dialogs share: the configured bitmap beside a dialog's contents,
// the Help button's call, moving controls as a dialog grows, and fitting text to a width (a URL
// or a path loses its middle, as on Linux).
#pragma once

#include <string>
#include <windows.h>

#include "norvpatch/NorvPatch.h"

namespace norvpatch::win32 {

// The bitmap a dialog shows at its left, loaded from a .bmp file; owns it.
class Bitmap {
public:
    // Loads file; an empty name is no bitmap, one that does not load is traced and shows none.
    explicit Bitmap(const std::string& file);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    HBITMAP Handle() const { return m_bitmap; }
    SIZE Size() const { return m_size; }

private:
    HBITMAP m_bitmap = nullptr;
    SIZE m_size{};
};

// Puts bitmap into the static control imageId at the top left and moves every other control
// right to make room for it, the dialog growing as much. When the bitmap is taller than the
// contents, the dialog grows downwards too and the controls from buttonsTop (client pixels)
// down, the button row, go to the new bottom. Without a bitmap the static is hidden.
void PlaceImage(HWND dialog, int imageId, const Bitmap& bitmap, int buttonsTop);

// Calls the caller's help callback for a Help button or F1.
void CallHelp(NR_HelpCallback help);

// Client-pixel rectangle of a control within its dialog.
RECT ItemRect(HWND dialog, int id);
// Moves every control whose top is at or below top by dy pixels, and grows the dialog by dy.
void OpenRow(HWND dialog, int top, int dy);
// Grows (or with negative figures shrinks) the dialog's client area.
void GrowClient(HWND dialog, int dx, int dy);
// Sets a control's height, moving the controls below it and growing the dialog as much.
void SetItemHeight(HWND dialog, int id, int height);
// Centres a dialog over another window (the caller's, or the library's window in front), or on
// the screen when there is none on screen.
void CenterOver(HWND dialog, HWND over);
// Pixels of a dialog's dialog units.
int DluX(HWND dialog, int units);
int DluY(HWND dialog, int units);

// A device context of a control with the control's font in it, released on every way out.
class ControlDc {
public:
    explicit ControlDc(HWND control)
        : m_control(control), m_dc(GetDC(control)),
          m_old(SelectObject(m_dc,
                             reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)))) {}
    ~ControlDc() {
        SelectObject(m_dc, m_old);
        ReleaseDC(m_control, m_dc);
    }
    ControlDc(const ControlDc&) = delete;
    ControlDc& operator=(const ControlDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_control;
    HDC m_dc;
    HGDIOBJ m_old;
};

// How tall text is, wrapped at blanks to width pixels, in control's font.
int WrappedHeight(HWND control, const std::wstring& text, int width);
// text with its middle replaced by "..." so that it fits width pixels in dc's font; whole when
// it fits already.
std::wstring ElideMiddle(HDC dc, const std::wstring& text, int width);
// A reason's line as the failure report draws it in width pixels: each word too wide for a line
// (a URL, a path) loses its middle; the rest wraps at the blanks.
std::wstring FitReasonLine(HDC dc, const std::wstring& line, int width);

// A window's text, in UTF-8.
std::string WindowText(HWND window);

} // namespace norvpatch::win32
