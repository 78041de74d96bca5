// "Did you mean": the known word a mistyped one is nearest to (Debian's CLI11 2.1 has no such
// hint of its own).
#pragma once

#include <string>
#include <vector>

namespace mistvale::tools {

// Edits (insertions, deletions, substitutions, swaps of neighbours) from `a` to `b`.
std::size_t editDistance(const std::string& a, const std::string& b);

// The candidate nearest to `word`, when near enough to be a slip of the keys (at most two edits,
// and fewer than a third of the word), ignoring case; "" otherwise.
std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace mistvale::tools
