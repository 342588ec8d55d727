/*
 * Reads named values from one fixed key, passing the caller's default through unchanged.
 */
#include "sorrick/own_registry.h"

#include "platform/registry.h"

namespace tivoran::sorrick {

std::string ReadRegString(const std::string& name, const std::string& defaultText) {
    return platform::ReadRegString("K-PALLIMO", name, defaultText);
}

}  // namespace tivoran::sorrick
