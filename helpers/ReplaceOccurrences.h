// The one-pass replacement shared by ReplaceAll and ReplaceDelimitedWords.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace Helpers {

// Replaces the `width`-character occurrences in `text` that `walk` visits by `to`: walk(visit)
// calls visit(p) for the position of each occurrence, in ascending order and without overlap,
// the same positions every time it is called. The result is built once (replacing in place
// would move the whole tail at every occurrence). False, with `text` unchanged, when the result
// would be longer than `limit` characters.
template <class Walk>
bool ReplaceOccurrences(std::string& text, size_t width, std::string_view to, size_t limit,
                        Walk&& walk) {
    size_t count = 0;
    walk([&](size_t) { ++count; });
    const size_t kept = text.size() - count * width;
    if (kept > limit || (!to.empty() && count > (limit - kept) / to.size())) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    std::string result;
    result.reserve(kept + count * to.size());
    size_t copied = 0;
    walk([&](size_t p) {
        result.append(text, copied, p - copied);
        result.append(to);
        copied = p + width;
    });
    result.append(text, copied, std::string::npos);
    text = std::move(result);
    return true;
}

} // namespace Helpers
