// Prints Firebird's own English text for each error code the explanation table covers,
// one "code<TAB>text" line each: the starting point for the Japanese explanations.
// Build: g++ -std=c++20 fb_error_texts.cpp -lfbclient -o fb_error_texts

#include <ibase.h>

#include <cstdio>
#include <utility>
#include <vector>

int main() {
    const std::vector<std::pair<long, long>> ranges = {
        {335544321, 335544378}, {335544380, 335544384}, {335544386, 335544386}, {335544388, 335544397},
        {335544403, 335544416}, {335544418, 335544421}, {335544424, 335544439}, {335544441, 335544447},
        {335544450, 335544467}, {335544469, 335544504}, {335544506, 335544701}, {335544788, 335544788},
        {336330766, 336330766}, {336330817, 336330817}};
    int count = 0;
    for (const auto& [first, last] : ranges) {
        for (long code = first; code <= last; ++code) {
            ISC_STATUS status[] = {isc_arg_gds, code, isc_arg_end};
            const ISC_STATUS* p = status;
            char text[1024] = {};
            fb_interpret(text, sizeof text, &p);
            std::printf("%ld\t%s\n", code, text);
            ++count;
        }
    }
    std::fprintf(stderr, "%d codes\n", count);
}
