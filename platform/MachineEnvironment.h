// The machine's own environment variables, as a program running for an
// administrator may rely on them: the system's folders and the values of the
// machine's Environment key (below HKEY_LOCAL_MACHINE:
// System\CurrentControlSet\Control\Session Manager\Environment). Never
// the process's environment, which the user who started the program fills
// (HKEY_CURRENT_USER\Environment is theirs to write, and an elevated process
// of the same user inherits it).
#pragma once

#include <string>
#include <vector>

// `text` with each %name% replaced by the machine's value of that variable:
// SystemRoot and windir are the system's Windows folder, SystemDrive its
// drive ("C:"), every other name a value of the machine's Environment key
// (a REG_EXPAND_SZ one expanded the same way). Names are compared without
// regard to case; a '%' without a closing one is text. A value that the ANSI
// code page holds only as a best fit or not at all is read as no value (its
// ANSI form would name another folder). False, with `expanded` empty, when a
// name is empty, unknown to the machine, has no such exact value, or leads
// back to itself through the values it names, and as soon as the text grows
// past MAX_PATH characters (bytes of ANSI text), the most LoadLibraryA
// takes: a text of MAX_PATH characters is expanded, one of MAX_PATH + 1 is
// not.
bool ExpandMachineVariables(const std::string& text, std::string& expanded);

// The entries of a list variable of the machine's Environment key (such as
// Path, entries separated by ';'), read as UTF-16 and each converted to the
// ANSI code page on its own, exactly, then expanded on its own as above and
// split again when its expansion holds several. An entry that the code page
// holds only as a best fit or not at all is left out, and so are one that
// cannot be expanded and empty ones. Empty when the key or the value cannot
// be read.
std::vector<std::string> ReadMachineVariableList(const char* name);
