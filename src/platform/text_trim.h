#pragma once
// Trimming the padding off the ends of a text. The views point into the text passed in.

#include <string_view>

namespace rendo {

// What counts as padding.
enum class Padding {
    Spaces,      // ' '
    Blanks,      // ' ' and tab
    WhiteSpace,  // ' ', tab, CR, LF, form feed, vertical tab
    Controls,    // ' ' and every control character: padding of stored values and of typed input
};

enum class TrimEnds { Both, Left, Right };

constexpr bool IsPadding(char c, Padding padding) {
    switch (padding) {
        case Padding::Spaces:
            return c == ' ';
        case Padding::Blanks:
            return c == ' ' || c == '\t';
        case Padding::WhiteSpace:
            return c == ' ' || (c >= '\t' && c <= '\r');
        case Padding::Controls:
            return static_cast<unsigned char>(c) <= ' ';
    }
    return false;
}

constexpr std::string_view Trim(std::string_view s, Padding padding, TrimEnds ends = TrimEnds::Both) {
    if (ends != TrimEnds::Right)
        while (!s.empty() && IsPadding(s.front(), padding)) s.remove_prefix(1);
    if (ends != TrimEnds::Left)
        while (!s.empty() && IsPadding(s.back(), padding)) s.remove_suffix(1);
    return s;
}

constexpr std::string_view TrimBlanks(std::string_view s) { return Trim(s, Padding::Blanks); }
constexpr std::string_view TrimControls(std::string_view s) { return Trim(s, Padding::Controls); }

}  // namespace rendo
