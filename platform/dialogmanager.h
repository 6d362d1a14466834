// The keyboard rules of a dialog - where Tab goes, what a mnemonic letter does - as pure functions
// over the dialog's items in template order, so that they can be checked without a window.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/resources.h"

enum class DlgItemRole { Label, Edit, PushButton, CheckBox, Other };

// What an item is to the keyboard, from its window class and style.
DlgItemRole AfxItemRole(const DLGITEMTEMPLATE& item);
bool AfxIsTabStop(const DLGITEMTEMPLATE& item);

// The mnemonic letter of a text, lower-cased: the character after a single '&' ("&&" is a plain
// ampersand); 0 when there is none or the item does not take mnemonics (SS_NOPREFIX, no text).
char AfxMnemonicOf(const DLGITEMTEMPLATE& item);

// The tab stop after (or before) item current, wrapping around; current may be -1 (no focus).
// -1 when the dialog has no tab stop.
int AfxNextTabStop(std::span<const DLGITEMTEMPLATE> items, int current, bool forward);

struct MnemonicAction {
    enum Kind { None, Click, Focus } kind;
    int item; // the item to click or to focus
};

// What pressing a mnemonic letter does with the focus on item current (-1 for none). The
// search starts after the focus and wraps. An item that alone carries the letter is clicked when
// it is a push button or check box; a label passes the focus to the next tab stop after it. A
// letter that several items share moves the focus to the next of them and clicks nothing.
MnemonicAction AfxMnemonicAction(std::span<const DLGITEMTEMPLATE> items, int current, char letter);

// One command of a dialog's own system menu: its SC_ identifier and its text ('&' marks the
// mnemonic, a tab the key named beside it).
struct SystemMenuItem {
    UINT command;
    LPCSTR text;
};

// The system menu of a dialog with that template style, top to bottom: "Move", "Minimize" only
// when the style has WS_MINIMIZEBOX, and "Close"; empty without WS_SYSMENU. The size and the
// maximised state of a dialog are the template's, so neither has a command.
std::vector<SystemMenuItem> AfxSystemMenuItems(DWORD style);

// The name a screen reader gives item index when its own text names nothing: an edit field takes
// the text of the label before it, as the system's own rule for a field after its label does,
// with the mnemonic's '&' dropped ("&&" shows one) and a trailing colon with it: "&Downloaded
// Patch File:" names its field "Downloaded Patch File". Fields that follow one another after one
// label all take that label; a button or check box between ends the search. "" for the other
// items (a label, button or check box is named by its own text) and for a field no label leads
// to.
std::string AfxAccessibleNameOf(std::span<const DLGITEMTEMPLATE> items, int index);
