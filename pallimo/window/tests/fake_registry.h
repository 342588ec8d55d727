// A registry in memory for the window's tests: sections of name/value pairs, every write
// recorded in order.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pallimo/window/settings.h"
#include "platform/registry.h"

namespace tivoran::window::testing {

// The test double behind RegistryAccess keeps sections of name/value pairs and records every write
// in order.
struct FakeRegistry {
    std::map<std::string, std::map<std::string, std::string>> sections;
    // Only writes through Access() are recorded here, so values placed with Set count as preset
    // rather than as the program's writes.
    std::vector<std::pair<std::string, std::string>> writes;
    // Reads fail as they do while another program holds the hive's lock.
    bool locked = false;

    void Set(const std::string& name, const std::string& value,
             const std::string& section = kProductKey) {
        sections[section][name] = value;
    }
    bool Has(const std::string& name) const {
        auto s = sections.find(kProductKey);
        return s != sections.end() && s->second.count(name);
    }
    // at() throws std::out_of_range when the name is missing, so use Has to test first.
    std::string Get(const std::string& name) const { return sections.at(kProductKey).at(name); }

    RegistryAccess Access() {
        RegistryAccess r;
        r.read = [this](const std::string& section, const std::string& name,
                        const std::string& def) {
            // While locked, every read throws the platform's RegistryError, as a hive that cannot
            // be read does, and never returns the default.
            if (locked)
                throw platform::RegistryError(platform::RegistryError::Cause::Locked, "user.reg",
                                              "registry hive user.reg: locked");
            auto s = sections.find(section);
            // A missing section or a missing name gives the caller's default.
            if (s == sections.end()) return def;
            auto v = s->second.find(name);
            return v == s->second.end() ? def : v->second;
        };
        r.write = [this](const std::string& name, const std::string& value) {
            writes.emplace_back(name, value);
            // Each write also goes into the product's section, so later reads see it.
            sections[kProductKey][name] = value;
        };
        return r;
    }
};

}  // namespace tivoran::window::testing
