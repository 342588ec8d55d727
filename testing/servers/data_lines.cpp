/*
 * Reads a data file as raw bytes and returns only its non-empty lines.
 */
#include "testing/servers/data_lines.h"

#include <fstream>
#include <stdexcept>

namespace tivoran::testing {

std::vector<std::string> ReadDataLines(const std::string& file, const std::string& who) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(who + ": cannot read " + file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the CR of a CR LF ending, so it is stripped here before the emptiness
        // check.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace tivoran::testing
