// The new file that a rewrite writes beside an installed manifest and then
// puts in its place. Its name is the manifest's file name followed by
// ".PPPPPPPP.TTTTTTTTTTTTTTTT.new": the writing process's id and creation time
// in upper-case hexadecimal. So two processes never share one new file, and a
// new file whose process no longer runs is known to be left by a killed run.
#pragma once

#include <string>
#include <vector>

// This process's new file for the manifest at `manifestPath`.
std::wstring ReplacementPath(const std::wstring& manifestPath);

// The new files for the manifest at `manifestPath` that no other running
// process can be writing: those of processes that have ended, and this
// process's own (it writes one only between this call and the replace).
std::vector<std::wstring> LeftoverReplacements(const std::wstring& manifestPath);
