/*
 * Picks the product row for a ProductNumber from a fixed table of nine rows ordered by number,
 * after parsing the first argument; numbers 11 to 14 and 17 fold down by ten onto rows 1 to 4 and
 * 7.
 */
#include "quendle/product_table.h"

#include <array>

#include "platform/text.h"

namespace tivoran::quendle {
namespace {

constexpr std::array<ProductEntry, 9> kProducts = {{
    {1, "BRISOLDE", "bv4", "brisolde", "Brisolde", "0040", 1},
    {2, "QUASTREL", "qk4", "quastrel", "Quastrel", "0030", 5},
    {3, "FERROWIND", "fwm", "ferrowind", "Ferrowind", "0021", 9},
    {4, "CARVELLE", "cvl", "carvelle", "Carvelle", "0021", 13},
    {5, "K-PALLIMO", "kzr", "pallimo", "Tivoran", "0017", 17},
    {6, "R-PALLIMO", "kzp", "pallimopro", "Tivoran Pro", "0010", 21},
    {7, "DEMBREY", "dm3", "dembrey", "Dembrey", "0010", 25},
    {8, "L-HARROW", "lhw", "rezivoruvo", "REZIVoruvo", "0010", 97},
    {9, "N-HARROW", "nhw", "numharrow", "NUMBERSHarrow", "0010", 101},
}};

}  // namespace

int ParseProductNumber(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return kNoProductNumber;
    return StrToIntDef(arguments[0], kNoProductNumber);
}

bool TakesFolderFromRegistry(int productNumber) {
    return productNumber == 11 || productNumber == 12 || productNumber == 13 ||
           productNumber == 14 || productNumber == 17;
}

const ProductEntry* SelectProduct(int productNumber) {
    // Folding comes before the range check, so 17 reaches row 7 while 10, 15 or kNoProductNumber
    // stay out of range and select nothing.
    if (TakesFolderFromRegistry(productNumber)) productNumber -= 10;
    if (productNumber < 1 || productNumber > 9) return nullptr;
    return &kProducts[static_cast<std::size_t>(productNumber - 1)];
}

}  // namespace tivoran::quendle
