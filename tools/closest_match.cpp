/*
 * Finds the known word nearest to a mistyped one: each candidate gets an edit distance, the first
 * with the lowest is kept, and it must then pass a limit set by the word's length.
 */
#include "tools/closest_match.h"

#include <algorithm>
#include <cctype>

namespace mistvale::tools {

namespace {

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::size_t editDistance(const std::string& a, const std::string& b)
{
    // Optimal string alignment over three rows of the table.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            // A swap of neighbours looks two rows back: "ab" to "ba" costs 1, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // After both swaps previous holds the row just filled, which is why the result is read
        // from it.
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates)
{
    const std::string w = lower(word);
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t d = editDistance(w, lower(candidate));
        if (best.empty() || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // Up to five characters, dashes included, allow one edit, longer words two: 9 / 3 gives 3, cut
    // to 2.
    const std::size_t allowed = std::min<std::size_t>(2, std::max<std::size_t>(1, w.size() / 3));
    // Distance 0 means equal but for case, which gives no hint.
    return !best.empty() && bestDistance > 0 && bestDistance <= allowed ? best : "";
}

}  // namespace mistvale::tools
