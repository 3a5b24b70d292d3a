/*
 * Holds each register map entry's name and default address, indexed by the Entry enumeration. A
 * new map starts with every default address, and find turns a stored name into its entry by a
 * search that ignores case.
 */
#include "core/register_map.h"

#include <iterator>

#include <QString>

namespace vostrand::core {

namespace {

// In the order of the Entry enumeration.
constexpr RegisterMap::Definition kDefinitions[] = {
    {"MT0000", 0x0000},     {"MSp0030", 0x0030},     {"MPw0060", 0x0060},
    {"MPrg0160", 0x0160},   {"MTrz0170", 0x0170},    {"MPwrz0172", 0x0172},
    {"MSpFin0173", 0x0173}, {"MPrN017B", 0x017B},    {"MPrS017C", 0x017C},
    {"MRun0180", 0x0180},   {"Mpid0182", 0x0182},    {"MPwMet0186", 0x0186},
    {"MPw0187", 0x0187},    {"MShim018A", 0x018A},   {"MHy018F", 0x018F},
    {"MTyA019A", 0x019A},   {"MIn01B0", 0x01B0},     {"MRo01B5", 0x01B5},
    {"MDisp01B6", 0x01B6},  {"MPwAlr01B8", 0x01B8},  {"MSeA01B9", 0x01B9},
    {"MCoA01D1", 0x01D1},   {"MTyT0200", 0x0200},    {"MSpT0201", 0x0201},
    {"MTiT0206", 0x0206},   {"MDopOut0208", 0x0208}, {"MReT0209", 0x0209},
    {"MReT020B", 0x020B},   {"MSoT020C", 0x020C},    {"MArN0205", 0x0205},
    {"MArA0212", 0x0212},   {"MOut0215", 0x0215},    {"MStatus0221", 0x0221},
};
// An entry's enumeration value is its index here, so both lists must keep the same order; this
// assertion only catches a difference in count.
static_assert(std::size(kDefinitions) == RegisterMap::kSize, "one definition per entry");

} // namespace

const std::array<RegisterMap::Definition, RegisterMap::kSize>& RegisterMap::definitions()
{
    // Built on the first call from the constant array and returned by reference on every later
    // call.
    static const std::array<Definition, kSize> kTable = std::to_array(kDefinitions);
    return kTable;
}

std::optional<RegisterMap::Entry> RegisterMap::find(QStringView name)
{
    const auto& all = definitions();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A linear search over all 33 names; "mt0000" finds MT0000, and a name not listed gives
        // null.
        if (name.compare(QLatin1String(all[i].name), Qt::CaseInsensitive) == 0)
            return static_cast<Entry>(i);
    }
    return std::nullopt;
}

RegisterMap::RegisterMap()
{
    const auto& all = definitions();
    for (std::size_t i = 0; i < all.size(); ++i)
        m_addresses[i] = all[i].defaultAddress;
}

} // namespace vostrand::core
