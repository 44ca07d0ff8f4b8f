/*
 * Maps an effect type id to the resource number of its icon. The data is kept as compact runs,
 * which are expanded once, on first use, into a list of pairs sorted by id. Lookups then search
 * that shared list by halving, so its order must hold, and it is not changed after it is built.
 */
#include "effects/model/QorEffectIconTable.h"

#include <algorithm>

namespace qor
{
namespace
{
// Runs of ids with consecutive icon resources. Within a run the id steps by one model (0x100)
// when first and last share a family, else by one family (0x10000).
struct Run
{
    QorEffectTypeId first, last;
    int firstResource;
};

// The run 0x00010100 to 0x00010300 from 1056 stays in one family and gives 1056, 1057 and 1058.
// The run 0x00060000 to 0x00090000 from 1062 crosses families and gives 1062 to 1065. A new run
// must fit one of these two steps throughout, as other ids between its ends get no icon.
constexpr Run runs[] {
    { 0x00010000, 0x00010000, 1051 }, { 0x00010100, 0x00010300, 1056 }, { 0x00020000, 0x00020000, 1052 },
    { 0x00020100, 0x00020100, 1059 }, { 0x00020200, 0x00020200, 1060 }, { 0x00030000, 0x00030000, 1053 },
    { 0x00050000, 0x00050000, 1054 }, { 0x00060000, 0x00090000, 1062 }, { 0x000A0000, 0x000A0000, 1055 },
    { 0x000B0100, 0x000B0900, 1037 }, { 0x000B0C00, 0x000B0F00, 1033 }, { 0x000C0000, 0x000C0000, 1032 },
    { 0x000D0100, 0x000D0900, 991 },  { 0x000D0A00, 0x000D0C00, 986 },  { 0x000D0E00, 0x000D0E00, 989 },
    { 0x000D0F00, 0x000D0F00, 990 },  { 0x000D1000, 0x000D1400, 1000 }, { 0x000E0100, 0x000E0100, 1005 },
    { 0x000E0200, 0x000E0700, 980 },  { 0x000E0800, 0x000E0800, 985 },  { 0x000E0C00, 0x000E0C00, 979 },
    { 0x000F0100, 0x000F0100, 1006 }, { 0x00100000, 0x00100000, 1007 }, { 0x00120000, 0x00120300, 1008 },
    { 0x00130000, 0x00130000, 1012 }, { 0x00140000, 0x00140000, 1013 }, { 0x00150000, 0x00150000, 1076 },
    { 0x00160000, 0x00160000, 1069 }, { 0x00170000, 0x00190000, 1078 }, { 0x001A0000, 0x001A0000, 1070 },
    { 0x001B0000, 0x001B0000, 1068 }, { 0x001C0000, 0x001F0000, 1072 }, { 0x00200000, 0x00240000, 1081 },
    { 0x00250000, 0x00290000, 1027 }, { 0x002A0000, 0x002F0000, 1021 }, { 0x00300000, 0x00390000, 1091 },
    { 0x003A0000, 0x003A0000, 1086 }, { 0x003B0000, 0x003B0000, 1087 }, { 0x003C0200, 0x003C0200, 1089 },
    { 0x003C0300, 0x003C0300, 1090 }, { 0x003E0000, 0x003E0000, 1066 }, { 0x00500600, 0x00500600, 1046 },
    { 0x00500700, 0x00500700, 1067 }, { 0x10000000, 0x10000000, 1103 },
};

std::vector<std::pair<QorEffectTypeId, int>> expandRuns()
{
    std::vector<std::pair<QorEffectTypeId, int>> entries;
    for (const auto& run : runs)
    {
        const QorEffectTypeId step = effectFamily (run.first) == effectFamily (run.last) ? 0x100 : 0x10000;
        int resource = run.firstResource;
        for (QorEffectTypeId id = run.first; id <= run.last; id += step)
            entries.emplace_back (id, resource++);
    }
    // The binary search in getResource relies on this order; sorting here means the rows above
    // need not be kept in sequence.
    std::sort (entries.begin(), entries.end());
    return entries;
}
} // namespace

const std::vector<std::pair<QorEffectTypeId, int>>& QorEffectIconTable::getEntries()
{
    // A function-local static is built by the first caller, and C++ makes other threads wait until
    // it is complete.
    static const auto entries = expandRuns();
    return entries;
}

int QorEffectIconTable::getResource (QorEffectTypeId id) noexcept
{
    const auto& entries = getEntries();
    const auto it = std::lower_bound (entries.begin(), entries.end(), id,
                                      [] (const auto& entry, QorEffectTypeId key) { return entry.first < key; });
    // The search stops at the first id that is not smaller, which need not be the wanted one:
    // 0x00010400 lands on 0x00020000, fails the comparison and gives 0.
    return it != entries.end() && it->first == id ? it->second : 0;
}
} // namespace qor
