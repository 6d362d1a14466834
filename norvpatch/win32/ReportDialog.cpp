#include "norvpatch/win32/ReportDialog.h"

#include <algorithm>

#include "norvpatch/Log.h"
#include "norvpatch/win32/DialogIds.h"
#include "norvpatch/win32/DialogParts.h"
#include "norvpatch/win32/Text.h"

namespace norvpatch::win32 {

namespace {

// Dialog units of the report's parts, as the Linux report has them in pixels: a list at least
// 520 wide, Details at least 640 wide and 200 high.
constexpr int kMargin = 7, kGap = 4, kListWidth = 346, kDetailsWidth = 427, kDetailsHeight = 133;
constexpr int kButtonWidth = 50, kButtonHeight = 14;
constexpr int kPad = 2; // pixels around a reason's text in its item
constexpr int kMostLines = 12;

enum class Choice : INT_PTR { Retry = 1, Close = 2 };

} // namespace

ReportDialog::ReportDialog(const std::string& title, const Bitmap& bitmap,
                           const std::string& headline, const std::vector<std::string>& reasons,
                           const std::vector<std::string>& trace,
                           const WaitView::ProxyChooser& chooseProxy, const RECT* near)
    : m_title(Wide(title)), m_bitmap(bitmap), m_headline(Wide(headline)),
      m_chooseProxy(chooseProxy), m_near(near) {
    for (const std::string& line : reasons)
        m_reasons.push_back(Wide(line));
    for (const std::string& line : trace) {
        if (!m_trace.empty())
            m_trace += L"\r\n";
        m_trace += Wide(line);
    }
}

WaitView::Choice ReportDialog::Ask(HWND owner) {
    const INT_PTR chosen = RunModal(owner);
    const auto choice =
        chosen == INT_PTR(Choice::Retry) ? WaitView::Choice::Retry : WaitView::Choice::Close;
    Log(choice == WaitView::Choice::Retry ? "report: retry" : "report: closed");
    return choice;
}

DialogTemplate ReportDialog::Template() {
    // Every part is placed by Layout once the texts are measured; the template gives the kinds,
    // styles, texts and the order of the Tab key.
    DialogTemplate t(m_title, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 100);
    using C = DialogTemplate::Class;
    t.Add(C::Static, WORD(ids::Image), L"", SS_BITMAP | WS_VISIBLE, 0, 0, 1, 1);
    t.Add(C::Static, WORD(ids::Headline), m_headline, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0, 0, 1,
          1);
    t.Add(C::ListBox, WORD(ids::Reasons), L"",
          LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL |
              WS_BORDER | WS_TABSTOP | WS_VISIBLE,
          0, 0, 1, 1);
    t.Add(C::Edit, WORD(ids::Details), L"",
          ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 0,
          1, 1);
    t.Add(C::Button, WORD(ids::DetailsButton), L"&Details", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
          0, 0, 1, 1);
    t.Add(C::Button, WORD(ids::Retry), L"&Retry", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 0,
          1, 1);
    if (m_chooseProxy)
        t.Add(C::Button, WORD(ids::ReportProxy), L"&Proxy...",
              BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 0, 1, 1);
    t.Add(C::Button, WORD(IDCANCEL), L"&Close", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 0, 1,
          1);
    return t;
}

bool ReportDialog::Init() {
    SendMessageW(Item(ids::Image), STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(m_bitmap.Handle()));
    if (!m_bitmap.Handle())
        ShowWindow(Item(ids::Image), SW_HIDE);
    SetWindowTextW(Item(ids::Details), m_trace.c_str());
    Layout();
    if (m_near) {
        // Where the window it replaces was, centred on it.
        RECT box{};
        GetWindowRect(Handle(), &box);
        const int x = (m_near->left + m_near->right - (box.right - box.left)) / 2;
        const int y = (m_near->top + m_near->bottom - (box.bottom - box.top)) / 2;
        SetWindowPos(Handle(), nullptr, std::max(0, x), std::max(0, y), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        CenterOver(Handle(), GetWindow(Handle(), GW_OWNER));
    }
    SetFocus(Item(ids::Retry));
    return false;
}

int ReportDialog::ReasonTextWidth() const {
    RECT client{};
    GetClientRect(Item(ids::Reasons), &client);
    // Room for a scroll bar that a long list brings, so that no line is measured wider than
    // it is drawn.
    return std::max(1L, client.right - GetSystemMetrics(SM_CXVSCROLL) - 2 * kPad);
}

void ReportDialog::FillReasons() {
    HWND list = Item(ids::Reasons);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& line : m_reasons)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void ReportDialog::Layout() {
    HWND dialog = Handle();
    const int margin = DluX(dialog, kMargin), gap = DluY(dialog, kGap);
    const int buttonWidth = DluX(dialog, kButtonWidth), buttonHeight = DluY(dialog, kButtonHeight);
    const SIZE image = m_bitmap.Handle() ? m_bitmap.Size() : SIZE{0, 0};
    const int left = margin + (image.cx ? image.cx + margin : 0);
    const int width = DluX(dialog, m_detailsShown ? kDetailsWidth : kListWidth);
    auto place = [](HWND w, int x, int y, int cx, int cy) {
        SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    SetWindowPos(Item(ids::Image), nullptr, margin, margin, image.cx, image.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    int y = margin;
    const int headline = WrappedHeight(Item(ids::Headline), m_headline, width);
    place(Item(ids::Headline), left, y, width, headline);
    y += headline + gap;

    // As tall as its lines, wrapped at its width, up to a dozen lines of text; then it scrolls.
    HWND list = Item(ids::Reasons);
    place(list, left, y, width, 100);
    // The list's border as the dialog manager drew it (a sunken edge in place of WS_BORDER).
    RECT outer{}, inner{};
    GetWindowRect(list, &outer);
    GetClientRect(list, &inner);
    const int frame = int(outer.bottom - outer.top) - int(inner.bottom);
    FillReasons();
    int content = 0;
    for (int i = 0; i < int(m_reasons.size()); ++i)
        content += int(SendMessageW(list, LB_GETITEMHEIGHT, WPARAM(i), 0));
    TEXTMETRICW metrics{};
    {
        ControlDc dc(list);
        GetTextMetricsW(dc.Get(), &metrics);
    }
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    const int least = line + 2 * kPad, most = kMostLines * line;
    const int listHeight = std::clamp(content, least, std::max(least, most)) + frame;
    place(list, left, y, width, listHeight);
    y += listHeight + gap;

    HWND details = Item(ids::Details);
    if (m_detailsShown) {
        const int height = DluY(dialog, kDetailsHeight);
        place(details, left, y, width, height);
        y += height + gap;
    }
    ShowWindow(details, m_detailsShown ? SW_SHOW : SW_HIDE);

    // The button row: Details at the left, Retry, "Proxy..." and Close at the right; below the
    // bitmap when that is the taller.
    y = std::max(y + gap, margin + int(image.cy) + gap);
    place(Item(ids::DetailsButton), left, y, buttonWidth, buttonHeight);
    int x = left + width;
    for (int id : {int(IDCANCEL), int(ids::ReportProxy), int(ids::Retry)}) {
        if (HWND button = Item(id)) {
            x -= buttonWidth;
            place(button, x, y, buttonWidth, buttonHeight);
            x -= DluX(dialog, kGap);
        }
    }
    y += buttonHeight + margin;

    RECT box{0, 0, left + width + margin, y};
    AdjustWindowRectEx(&box, DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, box.right - box.left, box.bottom - box.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ReportDialog::Message(UINT message, WPARAM, LPARAM lParam, INT_PTR& result) {
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlID != UINT(ids::Reasons) || item->itemID >= m_reasons.size())
            return false;
        HWND list = Item(ids::Reasons);
        const int width = ReasonTextWidth();
        ControlDc dc(list);
        const std::wstring fitted = FitReasonLine(dc.Get(), m_reasons[item->itemID], width);
        RECT r{0, 0, width, 0};
        DrawTextW(dc.Get(), fitted.c_str(), int(fitted.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        // An item of a list like this one can be at most 255 pixels high.
        item->itemHeight = UINT(std::min(255L, r.bottom + 2 * kPad));
        result = TRUE;
        return true;
    }
    if (message == WM_DRAWITEM) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID != UINT(ids::Reasons))
            return false;
        const bool selected = item->itemState & ODS_SELECTED;
        FillRect(item->hDC, &item->rcItem,
                 GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        if (item->itemID < m_reasons.size()) {
            RECT text = item->rcItem;
            InflateRect(&text, -kPad, -kPad);
            const std::wstring fitted =
                FitReasonLine(item->hDC, m_reasons[item->itemID], text.right - text.left);
            SetBkMode(item->hDC, TRANSPARENT);
            SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            DrawTextW(item->hDC, fitted.c_str(), int(fitted.size()), &text,
                      DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        }
        if (item->itemState & ODS_FOCUS)
            DrawFocusRect(item->hDC, &item->rcItem);
        result = TRUE;
        return true;
    }
    return false;
}

void ReportDialog::Command(int id, int code, HWND) {
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDOK: // Enter, when no button is the default
    case ids::Retry:
        EndDialog(Handle(), INT_PTR(Choice::Retry));
        break;
    case IDCANCEL:
        EndDialog(Handle(), INT_PTR(Choice::Close));
        break;
    case ids::ReportProxy:
        if (m_chooseProxy && m_chooseProxy(""))
            EndDialog(Handle(), INT_PTR(Choice::Retry));
        break;
    case ids::DetailsButton:
        m_detailsShown = !m_detailsShown;
        SetWindowTextW(Item(ids::DetailsButton), m_detailsShown ? L"Hide &Details" : L"&Details");
        Layout();
        break;
    default:
        break;
    }
}

} // namespace norvpatch::win32
