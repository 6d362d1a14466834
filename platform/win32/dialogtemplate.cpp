#include "platform/win32/winsdk.h"

#include "platform/win32/dialogtemplate.h"

#include <cstdlib>
#include <string>

namespace {
class TemplateWriter {
public:
    void Word(WORD w) { m_words.push_back(w); }
    void Dword(DWORD d) {
        Word(WORD(d & 0xFFFF));
        Word(WORD(d >> 16));
    }
    void Text(LPCSTR psz) {
        const int n = MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
        std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
        if (n > 0)
            MultiByteToWideChar(CP_ACP, 0, psz, -1, wide.data(), n);
        for (wchar_t ch : wide) // the terminator included
            Word(WORD(ch));
    }
    // "#n" is the ordinal n, anything else a string.
    void TextOrOrdinal(LPCSTR psz) {
        if (psz[0] == '#') {
            Word(0xFFFF);
            Word(WORD(std::strtoul(psz + 1, nullptr, 10)));
        } else {
            Text(psz);
        }
    }
    void AlignToDword() {
        if (m_words.size() % 2)
            Word(0);
    }
    std::vector<WORD> Take() { return std::move(m_words); }

private:
    std::vector<WORD> m_words; // WORD-aligned as allocated; offsets counted from the start
};
} // namespace

std::vector<WORD> AfxBuildDialogTemplate(const DLGTEMPLATE& dlgTemplate) {
    TemplateWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature: the extended template
    out.Dword(0);     // helpID
    out.Dword(dlgTemplate.exStyle);
    out.Dword(dlgTemplate.style);
    out.Word(WORD(dlgTemplate.items.size()));
    out.Word(WORD(dlgTemplate.x));
    out.Word(WORD(dlgTemplate.y));
    out.Word(WORD(dlgTemplate.cx));
    out.Word(WORD(dlgTemplate.cy));
    out.Word(0); // no menu
    out.Word(0); // the standard dialog class
    out.Text(dlgTemplate.pszCaption ? dlgTemplate.pszCaption : "");
    if (dlgTemplate.style & DS_SETFONT) {
        out.Word(dlgTemplate.nPointSize);
        out.Word(0);                    // weight: the default
        out.Word(DEFAULT_CHARSET << 8); // italic 0, then the character set
        out.Text(dlgTemplate.pszFont ? dlgTemplate.pszFont : "");
    }
    for (const DLGITEMTEMPLATE& item : dlgTemplate.items) {
        out.AlignToDword();
        out.Dword(0); // helpID
        out.Dword(0); // exStyle
        out.Dword(item.style);
        out.Word(WORD(item.x));
        out.Word(WORD(item.y));
        out.Word(WORD(item.cx));
        out.Word(WORD(item.cy));
        out.Dword(DWORD(item.id)); // -1 becomes 0xFFFFFFFF
        out.Text(item.pszClass);
        out.TextOrOrdinal(item.pszText ? item.pszText : "");
        out.Word(0); // no creation data
    }
    return out.Take();
}
