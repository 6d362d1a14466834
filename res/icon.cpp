// Icon 128: a blue disk with a white arrow coming down onto an orange tray, as 16-colour XPM
// images of 32 x 32 and 16 x 16 pixels.
#include "res/templates.h"

#include "res/resource.h"

namespace {
const char* const kLarge[] = {
    "32 32 6 1",
    ". c None",
    "B c #0000FF",
    "b c #000080",
    "k c #000000",
    "o c #FF8000",
    "w c #FFFFFF",
    ".............kkkkkk.............",
    "..........kkkBBBBBBkkk..........",
    "........kkBBBBBBBBBBBBkk........",
    "......kkBBBBBBBBBBBBBBBBkk......",
    ".....kkBBBBBBBBBBBBBBBBBBkk.....",
    "....kBBBBBBBBBBBBBBBBBBBbbbk....",
    "...kkBBBBBBBBwwwwwwBBBBbbbbkk...",
    "...kBBBBBBBBBwwwwwwBBBbbbbbbk...",
    "..kBBBBBBBBBBwwwwwwBBbbbbbbbbk..",
    "..kBBBBBBBBBBwwwwwwBbbbbbbbbbk..",
    ".kBBBBBBBBBBBwwwwwwbbbbbbbbbbbk.",
    ".kBBBBBBBBBBBwwwwwwbbbbbbbbbbbk.",
    ".kBBBBBBBBBBBwwwwwwbbbbbbbbbbbk.",
    "kBBBBBBBBBBBBwwwwwwbbbbbbbbbbbbk",
    "kBBBBBBBBBBBBwwwwwwbbbbbbbbbbbbk",
    "kBBBBBBBBBBBBwwwwwwbbbbbbbbbbbbk",
    "kBBBBBBBBwwwwwwwwwwwwwwbbbbbbbbk",
    "kBBBBBBBBBwwwwwwwwwwwwbbbbbbbbbk",
    "kBBBBBBBBBBwwwwwwwwwwbbbbbbbbbbk",
    ".kBBBBBBBBbbwwwwwwwwbbbbbbbbbbk.",
    ".kBBBBBBoobbbwwwwwwbbboobbbbbbk.",
    ".kBBBBBBoobbbbwwwwbbbboobbbbbbk.",
    "..kBBBBboobbbbbwwbbbbboobbbbbk..",
    "..kBBBbboooooooooooooooobbbbbk..",
    "...kBbbboooooooooooooooobbbbk...",
    "...kkbbboooooooooooooooobbbkk...",
    "....kbbbbbbbbbbbbbbbbbbbbbbk....",
    ".....kkbbbbbbbbbbbbbbbbbbkk.....",
    "......kkbbbbbbbbbbbbbbbbkk......",
    "........kkbbbbbbbbbbbbkk........",
    "..........kkkbbbbbbkkk..........",
    ".............kkkkkk.............",
};
const char* const kSmall[] = {
    "16 16 6 1",        ". c None",         "B c #0000FF",      "b c #000080",
    "k c #000000",      "o c #FF8000",      "w c #FFFFFF",      "......kkkk......",
    "....kkBBBBkk....", "..kkBBBBBBBBkk..", "..kBBBwwwBBBbk..", ".kBBBBwwwBBbbbk.",
    ".kBBBBwwwBbbbbk.", "kBBBBBwwwbbbbbbk", "kBBBBBwwwbbbbbbk", "kBBBBBBwwbbbbbbk",
    "kBBBBBbwwbbbbbbk", ".kBBobbbbbbobbk.", ".kBBoooooooobbk.", "..kboooooooobk..",
    "..kkbbbbbbbbkk..", "....kkbbbbkk....", "......kkkk......",
};
} // namespace

const ICONRESOURCE g_mainIcon = {IDR_MAINFRAME, kLarge, kSmall};
