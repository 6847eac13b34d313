/*
 * Scans SQL text one token at a time and copies each token to the output unchanged. The exception
 * is a ":NAME" parameter, which becomes "?" while its upper-cased name is appended to the caller's
 * vector. Quoted text, q-strings and comments are each consumed as one token, so a colon inside
 * them is never read as a parameter.
 */
#include "db/named_params.h"

#include <algorithm>
#include <cctype>

#include "platform/text_case.h"

namespace rendo::db {

std::string ToPositional(std::string_view s, std::vector<std::string>& names) {
    const auto isIdent = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    // Index just past the next `end` from `from`, or the end of the text.
    const auto upto = [&](std::size_t from, std::string_view end) {
        const std::size_t p = s.find(end, from);
        return p == std::string_view::npos ? s.size() : p + end.size();
    };
    const std::string_view open = "([{<", close = ")]}>";
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        std::size_t j = i + 1;
        if (c == '\'' || c == '"') {
            // A doubled quote does not end the token.
            while (j < n && !(s[j] == c && (j + 1 == n || s[j + 1] != c))) j += s[j] == c ? 2 : 1;
            // Steps past the closing quote; an unterminated string runs to the end of the text,
            // and the min keeps j at n.
            j = std::min(j + 1, n);
        } else if ((c == 'q' || c == 'Q') && j + 1 < n && s[j] == '\'') {
            // A q-string's opening bracket closes with its partner and any other delimiter closes
            // with itself: q'{a}' ends at "}'" and q'!a!' ends at "!'".
            const std::size_t k = open.find(s[j + 1]);
            const char closer = k == std::string_view::npos ? s[j + 1] : close[k];
            j = upto(j + 2, std::string{closer, '\''});
        } else if (isIdent(c)) {
            // Whole words, so that "seq'" never starts a q-string.
            while (j < n && isIdent(s[j])) ++j;
        } else if (s.substr(i, 2) == "--") {
            j = upto(i + 2, "\n");
        } else if (s.substr(i, 2) == "/*") {
            j = upto(i + 2, "*/");
        } else if (s.substr(i, 2) == "::") {
            // Copied as one token so the second colon cannot start a parameter, as in
            // "x::INTEGER".
            j = i + 2;
        } else if (c == ':' && j < n && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '_')) {
            while (j < n && isIdent(s[j])) ++j;
            // For "id = :cust_id" the output gets "id = ?" and names gets "CUST_ID"; a second
            // ":cust_id" appends the name again.
            names.push_back(UpperAscii(s.substr(i + 1, j - i - 1)));
            out += '?';
            i = j;
            continue;
        }
        out.append(s.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace rendo::db
