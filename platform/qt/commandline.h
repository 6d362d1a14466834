// How WinExec reads its text: which program it names and the arguments it hands that program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words of a command line, the program first. A text that starts with '/' and holds no
// double quote is one path, blanks and all, and gives that one word: the library writes such
// paths, and a path with blanks must never be taken for a shorter program with arguments. Any
// other text is split into words by the Windows command-line rules (blanks and tabs separate
// words, double quotes group, backslashes escape only the quotes they precede, "" inside quotes
// is a quote); the program's own word is read by a simpler rule, since it is a path: quotes
// only group and backslashes are plain. Empty for a blank text.
std::vector<std::string> CommandWords(std::string_view text);
