// Where the icon of a minimised window is drawn.
#pragma once

// The offset that centres an icon of nIconExtent pixels in nClientExtent pixels:
// (client - icon + 1) / 2 with the division truncating toward zero, so a client area narrower
// than the icon gives 0, not -1, for a difference of -1.
constexpr long CentredIconOffset(long nClientExtent, long nIconExtent) {
    return (nClientExtent - nIconExtent + 1) / 2;
}
