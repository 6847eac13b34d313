/*
 * Orders data-list rows in memory the way the list's queries would, so one read can be re-sorted
 * by any sort kind. SortDataList sorts a vector of row indexes: kind 1 sorts by REC alone, while
 * kinds 2-7 split named rows from blank ones and sort each part separately. Text keys are
 * converted to CP932 once per row before sorting and compared by ComparePadded, which ignores
 * trailing blanks. Every comparison ends on REC. SortChildRows applies the same text rule to child
 * rows, ordering them by REC and then by folder name.
 */
#include "acc/records/data_list_sort.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/cp932.h"
#include "platform/text_case.h"

namespace rendo {

namespace {

// Three-way comparison of Shift_JIS texts as if the shorter were padded with blanks.
int ComparePadded(std::string_view a, std::string_view b) {
    // memcmp compares the shared prefix as unsigned bytes. Only when that prefix is equal does the
    // longer tail decide, with each tail byte weighed against a blank. Example: "AB" against "AB
    // " gives 0; against "ABC" gives -1, since 'C' is above a blank; against "AB\t" gives 1, since
    // a tab is below it.
    const std::size_t n = std::min(a.size(), b.size());
    if (const int c = std::memcmp(a.data(), b.data(), n); c != 0) return c < 0 ? -1 : 1;
    for (std::size_t i = n; i < a.size(); ++i)
        if (a[i] != ' ') return static_cast<unsigned char>(a[i]) < ' ' ? -1 : 1;
    for (std::size_t i = n; i < b.size(); ++i)
        if (b[i] != ' ') return static_cast<unsigned char>(b[i]) < ' ' ? 1 : -1;
    return 0;
}

// Needs only operator<, so it also orders std::tie tuples field by field. Gives -1, 0 or 1.
template <class T>
int Compare(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace

// An empty name also counts as blank, because find_first_not_of then finds nothing.
bool IsBlankListName(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

void SortChildRows(TDataListArray& children) {
    // Each key pairs a child's converted name with the child's index, so the conversion runs once
    // per child rather than once per comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i)
        keys.emplace_back(Utf8ToCp932(children[i].PasName, InvalidText::Replace), i);
    // REC decides first, and equal RECs fall to the padded CP932 name. Rows equal on both may come
    // out in any order, since std::sort is not stable.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int c = Compare(children[a.second].REC, children[b.second].REC);
        return (c != 0 ? c : ComparePadded(a.first, b.first)) < 0;
    });
    TDataListArray sorted;
    sorted.reserve(children.size());
    // Rows are moved, not copied, into key order, and then the whole array is replaced.
    for (const auto& k : keys) sorted.push_back(std::move(children[k.second]));
    children = std::move(sorted);
}

void SortDataList(std::vector<std::int32_t>& order, const TDataSentakuRecArray& rows, int sortKind,
                  bool descending) {
    // An unknown kind sorts as kind 1, by REC only.
    if (sortKind < 1 || sortKind > 7) sortKind = 1;
    // dir flips every comparison that uses it, the REC tie-break included, so descending also
    // reverses ties.
    const int dir = descending ? -1 : 1;
    auto row = [&](std::int32_t i) -> const TDataSentakuRec& { return rows[static_cast<std::size_t>(i)]; };
    auto byRec = [&](std::int32_t a, std::int32_t b) { return dir * Compare(row(a).REC, row(b).REC); };
    if (sortKind == 1) {
        std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return byRec(a, b) < 0; });
        return;
    }
    // stable_partition puts named rows before blank ones and keeps their relative order.
    // firstBlank marks where the blank rows begin, and each part is sorted on its own below.
    const auto firstBlank = std::stable_partition(order.begin(), order.end(),
                                                  [&](std::int32_t i) { return !IsBlankListName(row(i).EntText); });

    // The text keys in the database's bytes, made once for the rows being sorted.
    std::vector<std::string> keys;
    // keys is indexed by row number and sized to all rows, but only the slots of rows in the given
    // range are filled. Kinds 3, 4 and 6 compare numbers and never fill it.
    auto makeKeys = [&](auto begin, auto end, auto text) {
        keys.resize(rows.size());
        for (auto it = begin; it != end; ++it)
            keys[static_cast<std::size_t>(*it)] = Utf8ToCp932(text(row(*it)), InvalidText::Replace);
    };
    auto key = [&](std::int32_t i) -> const std::string& { return keys[static_cast<std::size_t>(i)]; };

    auto named = [&](std::int32_t a, std::int32_t b) {
        const auto& x = row(a);
        const auto& y = row(b);
        int c = 0;
        switch (sortKind) {
            case 2:  // name, the later fiscal year first, then REC
            case 7:  // code, likewise
                // Only the text comparison follows dir; the Nendo tie-break keeps its direction
                // whether or not the list is descending.
                c = dir * ComparePadded(key(a), key(b));
                if (c == 0) c = -Compare(x.Nendo, y.Nendo);
                break;
            case 3: c = dir * Compare(x.Nendo, y.Nendo); break;
            case 4: c = dir * Compare(x.Kishu, y.Kishu); break;  // an empty date comes first, as NULL does
            case 5: c = dir * ComparePadded(key(a), key(b)); break;
            case 6:
                c = dir * Compare(std::tie(x.VerMajor, x.VerMinor1, x.VerMinor2),
                                  std::tie(y.VerMajor, y.VerMinor1, y.VerMinor2));
                break;
            default: break;
        }
        // Every kind ends on REC in the asked direction, so ties never depend on the input order.
        return c != 0 ? c : byRec(a, b);
    };
    if (sortKind == 2) makeKeys(order.begin(), firstBlank, [](const TDataListRec& r) { return r.EntText; });
    if (sortKind == 7) makeKeys(order.begin(), firstBlank, [](const TDataListRec& r) { return r.DataCode; });
    // Kind 5 compares folder names upper-cased in ASCII, so "c:/Data" and "C:/DATA" tie and fall
    // to REC.
    if (sortKind == 5) makeKeys(order.begin(), firstBlank, [](const TDataListRec& r) { return UpperAscii(r.PasName); });
    std::sort(order.begin(), firstBlank, [&](std::int32_t a, std::int32_t b) { return named(a, b) < 0; });

    // Blank rows: by folder for the folder order, else by REC.
    if (sortKind == 5) {
        // The blank rows' keys are rebuilt from the folder name as stored, not upper-cased, and
        // overwrite only their own slots of keys.
        makeKeys(firstBlank, order.end(), [](const TDataListRec& r) { return r.PasName; });
        std::sort(firstBlank, order.end(), [&](std::int32_t a, std::int32_t b) {
            const int c = dir * ComparePadded(key(a), key(b));
            return (c != 0 ? c : byRec(a, b)) < 0;
        });
    } else {
        std::sort(firstBlank, order.end(), [&](std::int32_t a, std::int32_t b) { return byRec(a, b) < 0; });
    }
}

}  // namespace rendo
