// Static message maps: each class that handles messages declares a table of entries, chained to
// its base class's table. A message goes to the first entry that matches it, searching the most
// derived table first, so a class overrides its base's entry by listing the same message.
#pragma once

#include <span>
#include <type_traits>

#include "platform/wintypes.h"

class CCmdTarget;

// Adapts a handler to the one call shape of the table. A handler takes nothing, or (UINT, LPARAM)
// as OnSysCommand does; it returns nothing, or a value that becomes the message's result.
using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

// One entry: a message, and for WM_COMMAND also the notification code and the control identifier.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* pBaseMap;
    std::span<const AFX_MSGMAP_ENTRY> entries;
};

namespace afx_detail {
template <class> struct MemberOf;
template <class R, class C, class... A> struct MemberOf<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
};

template <auto pmf> LRESULT Call(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) {
    using T = typename MemberOf<decltype(pmf)>::Class;
    using R = typename MemberOf<decltype(pmf)>::Result;
    T* p = static_cast<T*>(pTarget);
    if constexpr (std::is_invocable_v<decltype(pmf), T*>) {
        (void)wParam;
        (void)lParam;
        if constexpr (std::is_void_v<R>) {
            (p->*pmf)();
            return 0;
        } else if constexpr (std::is_pointer_v<R>) {
            return reinterpret_cast<LRESULT>((p->*pmf)());
        } else {
            return static_cast<LRESULT>((p->*pmf)());
        }
    } else {
        (p->*pmf)(static_cast<UINT>(wParam), lParam);
        return 0;
    }
}
} // namespace afx_detail

// An entry for a window message, such as WM_PAINT.
template <auto pmf> constexpr AFX_MSGMAP_ENTRY MessageEntry(UINT nMessage) {
    return {nMessage, 0, 0, &afx_detail::Call<pmf>};
}

// An entry for a command: a button's BN_CLICKED, or a command such as IDOK or ID_HELP.
template <auto pmf> constexpr AFX_MSGMAP_ENTRY CommandEntry(UINT nID, UINT nCode = BN_CLICKED) {
    return {WM_COMMAND, nCode, nID, &afx_detail::Call<pmf>};
}

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    virtual const AFX_MSGMAP* GetMessageMap() const { return &messageMap; }

    // Calls the handler of the first matching entry and gives its result in *pResult.
    // Returns FALSE when no entry of this object's map chain matches.
    BOOL OnMsg(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

protected:
    static const AFX_MSGMAP messageMap;
};
