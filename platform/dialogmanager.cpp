#include "platform/dialogmanager.h"

#include "platform/asciicase.h"

#include <cstring>

namespace {
bool IsClass(const DLGITEMTEMPLATE& item, LPCSTR pszClass) {
    return std::strcmp(item.pszClass, pszClass) == 0;
}
} // namespace

DlgItemRole AfxItemRole(const DLGITEMTEMPLATE& item) {
    if (IsClass(item, "EDIT"))
        return DlgItemRole::Edit;
    if (IsClass(item, "BUTTON")) {
        switch (item.style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            return DlgItemRole::PushButton;
        case BS_AUTOCHECKBOX:
            return DlgItemRole::CheckBox;
        default:
            return DlgItemRole::Other;
        }
    }
    if (IsClass(item, "STATIC") && (item.style & SS_TYPEMASK) == SS_LEFT)
        return DlgItemRole::Label;
    return DlgItemRole::Other;
}

bool AfxIsTabStop(const DLGITEMTEMPLATE& item) {
    return (item.style & WS_TABSTOP) != 0;
}

char AfxMnemonicOf(const DLGITEMTEMPLATE& item) {
    const DlgItemRole role = AfxItemRole(item);
    if (role == DlgItemRole::Edit || role == DlgItemRole::Other || !item.pszText)
        return 0;
    if (role == DlgItemRole::Label && (item.style & SS_NOPREFIX))
        return 0;
    for (LPCSTR p = item.pszText; *p; ++p) {
        if (*p != '&')
            continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return AfxLowerAscii(p[1]);
    }
    return 0;
}

int AfxNextTabStop(std::span<const DLGITEMTEMPLATE> items, int current, bool forward) {
    const int n = int(items.size());
    if (n == 0)
        return -1;
    int i = current < 0 ? (forward ? -1 : n) : current;
    for (int step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : (i - 1 + n) % n;
        if (AfxIsTabStop(items[size_t(i)]))
            return i;
    }
    return -1;
}

MnemonicAction AfxMnemonicAction(std::span<const DLGITEMTEMPLATE> items, int current, char letter) {
    letter = AfxLowerAscii(letter);
    const int n = int(items.size());
    if (letter == 0 || n == 0)
        return {MnemonicAction::None, -1};

    int first = -1, matches = 0;
    for (int step = 1; step <= n; ++step) {
        const int i = ((current < 0 ? -1 : current) + step + n) % n;
        if (AfxMnemonicOf(items[size_t(i)]) != letter)
            continue;
        if (first < 0)
            first = i;
        ++matches;
    }
    if (first < 0)
        return {MnemonicAction::None, -1};

    const DlgItemRole role = AfxItemRole(items[size_t(first)]);
    if (role == DlgItemRole::Label)
        return {MnemonicAction::Focus, AfxNextTabStop(items, first, true)};
    if (matches > 1)
        return {MnemonicAction::Focus, first};
    return {MnemonicAction::Click, first};
}

std::vector<SystemMenuItem> AfxSystemMenuItems(DWORD style) {
    if (!(style & WS_SYSMENU))
        return {};
    std::vector<SystemMenuItem> items{{SC_MOVE, "&Move"}};
    if (style & WS_MINIMIZEBOX)
        items.push_back({SC_MINIMIZE, "Mi&nimize"});
    items.push_back({SC_CLOSE, "&Close\tAlt+F4"});
    return items;
}

std::string AfxAccessibleNameOf(std::span<const DLGITEMTEMPLATE> items, int index) {
    if (index < 0 || size_t(index) >= items.size() ||
        AfxItemRole(items[size_t(index)]) != DlgItemRole::Edit)
        return "";
    for (int i = index - 1; i >= 0; --i) {
        const DLGITEMTEMPLATE& before = items[size_t(i)];
        const DlgItemRole role = AfxItemRole(before);
        if (role == DlgItemRole::Edit)
            continue;
        if (role != DlgItemRole::Label || !before.pszText || !*before.pszText)
            return "";
        const bool prefixes = !(before.style & SS_NOPREFIX);
        std::string name;
        for (LPCSTR p = before.pszText; *p; ++p) {
            if (prefixes && *p == '&' && *++p == '\0')
                break;
            name += *p;
        }
        while (!name.empty() && (name.back() == ':' || name.back() == ' '))
            name.pop_back();
        return name;
    }
    return "";
}
