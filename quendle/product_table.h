// The products the updater can bring up to date, chosen by the ProductNumber of its command line.
#pragma once

#include <string>
#include <vector>

namespace tivoran::quendle {

struct ProductEntry {
    int number;               // ProductNumber 1 to 9
    const char* productKey;   // registry subkey under "Software\QuillmossSoft"
    const char* productCode;  // in the server's file names
    const char* programFile;  // in the product's folder
    const char* displayName;
    const char* defaultVersion;  // InstalledVersion when "now" is missing
    int versionListPosition;     // 1-based position of its field in the VersionList
};

// The value of a missing or non-numeric argument; it selects no product.
inline constexpr int kNoProductNumber = 99;

// The first argument as a decimal number, kNoProductNumber when it is missing or no number.
int ParseProductNumber(const std::vector<std::string>& arguments);
// The row of a ProductNumber: 1 to 9, or 11 to 14 and 17 for the products whose folder is their
// "dir" value; nullptr for every other number.
const ProductEntry* SelectProduct(int productNumber);
// 11 to 14 and 17: the product's folder comes from its registry value "dir".
bool TakesFolderFromRegistry(int productNumber);

}  // namespace tivoran::quendle
