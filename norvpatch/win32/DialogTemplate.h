// A dialog's template built in memory, as the dialog manager reads it (DLGTEMPLATE and its
// DLGITEMTEMPLATE items), so that the library's windows need no resource section of their own.
// Positions and sizes are in dialog units; the font is "MS Shell Dlg" at 8 points, which the
// system maps to its dialog font.
#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace norvpatch::win32 {

class DialogTemplate {
public:
    // The predefined classes, by the ordinals the template format gives them.
    enum class Class : WORD { Button = 0x80, Edit = 0x81, Static = 0x82, ListBox = 0x83 };

    DialogTemplate(const std::wstring& title, DWORD style, short cx, short cy);

    void Add(Class type, WORD id, const std::wstring& text, DWORD style, short x, short y, short cx,
             short cy, DWORD exStyle = 0);
    // A control of a registered class (a common control, say), by its class name.
    void Add(const std::wstring& className, WORD id, const std::wstring& text, DWORD style, short x,
             short y, short cx, short cy, DWORD exStyle = 0);

    // The template, DWORD-aligned, for DialogBoxIndirectParamW or CreateDialogIndirectParamW.
    const DLGTEMPLATE* Get() const;

private:
    void Word(WORD w) { m_words.push_back(w); }
    void Dword(DWORD d);
    void Text(const std::wstring& text);
    void AlignToDword();
    void Item(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, WORD id);

    std::vector<WORD> m_words;
    std::size_t m_countAt; // where the item count lies
    mutable std::vector<DWORD> m_aligned;
};

} // namespace norvpatch::win32
