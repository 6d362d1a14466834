#include "norvpatch/win32/DialogTemplate.h"

#include <cstring>

namespace norvpatch::win32 {

DialogTemplate::DialogTemplate(const std::wstring& title, DWORD style, short cx, short cy) {
    Dword(style | DS_SETFONT);
    Dword(0); // extended style
    m_countAt = m_words.size();
    Word(0); // the number of items, counted as they are added
    Word(0); // x and y: each window places itself when it opens
    Word(0);
    Word(WORD(cx));
    Word(WORD(cy));
    Word(0); // no menu
    Word(0); // the dialog manager's own class
    Text(title);
    Word(8); // points
    Text(L"MS Shell Dlg");
}

void DialogTemplate::Dword(DWORD d) {
    Word(WORD(d & 0xFFFF));
    Word(WORD(d >> 16));
}

void DialogTemplate::Text(const std::wstring& text) {
    for (wchar_t c : text)
        Word(WORD(c));
    Word(0);
}

void DialogTemplate::AlignToDword() {
    if (m_words.size() % 2)
        Word(0);
}

void DialogTemplate::Item(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                          WORD id) {
    AlignToDword();
    Dword(style | WS_CHILD);
    Dword(exStyle);
    Word(WORD(x));
    Word(WORD(y));
    Word(WORD(cx));
    Word(WORD(cy));
    Word(id);
    ++m_words[m_countAt];
}

void DialogTemplate::Add(Class type, WORD id, const std::wstring& text, DWORD style, short x,
                         short y, short cx, short cy, DWORD exStyle) {
    Item(style, exStyle, x, y, cx, cy, id);
    Word(0xFFFF);
    Word(WORD(type));
    Text(text);
    Word(0); // no creation data
}

void DialogTemplate::Add(const std::wstring& className, WORD id, const std::wstring& text,
                         DWORD style, short x, short y, short cx, short cy, DWORD exStyle) {
    Item(style, exStyle, x, y, cx, cy, id);
    Text(className);
    Text(text);
    Word(0);
}

const DLGTEMPLATE* DialogTemplate::Get() const {
    // The words were gathered in a vector of WORD, which promises only WORD alignment.
    m_aligned.assign((m_words.size() + 1) / 2, 0);
    std::memcpy(m_aligned.data(), m_words.data(), m_words.size() * sizeof(WORD));
    return reinterpret_cast<const DLGTEMPLATE*>(m_aligned.data());
}

} // namespace norvpatch::win32
