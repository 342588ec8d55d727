// sorrick's reading of the registry: only pallimo's own key "K-PALLIMO" is ever read.
#pragma once

#include <string>

namespace tivoran::sorrick {

// The string value `name` of "K-PALLIMO", or `defaultText` when it is missing or the store
// cannot be read.
std::string ReadRegString(const std::string& name, const std::string& defaultText);

}  // namespace tivoran::sorrick
