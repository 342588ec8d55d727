/*
 * Reads the deliverables' key=value settings file from the path that the environment or the
 * program folder gives, and parses it into a map of every key plus the named fields. It also takes
 * the host out of an address. LoadDeliverableSettings chains the path, a whole-file read and the
 * parse, and a failed read yields default settings. HostNameOf strips the scheme, then path, query
 * and fragment, then user info, then the port, in that order.
 */
#include "platform/deliverable_settings.h"

#include <cstdlib>
#include <string_view>

#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace tivoran::platform {
namespace {

// Exact, case-sensitive lookup; a key missing from the file yields an empty text, the value that
// means "not configured".
std::string Get(const std::map<std::string, std::string>& all, const char* key) {
    const auto it = all.find(key);
    return it == all.end() ? std::string() : it->second;
}

}  // namespace

std::string DeliverableSettingsPath() {
    const char* named = std::getenv("TIVORAN_CONF");
    // An empty variable counts as unset, so the file beside the program is read then.
    if (named && *named) return named;
    return AppDir() + "tivoran.conf";
}

DeliverableSettings ParseDeliverableSettings(const std::string& text) {
    DeliverableSettings settings;
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // an editor's byte-order mark
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Only a "#" as the first non-blank character marks a comment; a "#" after a value stays
        // part of the value.
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;  // not a setting
        const std::string_view key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c"; a key repeated in
        // the file keeps its last value, since each line overwrites the map entry.
        settings.all[std::string(key)] = std::string(Trim(line.substr(eq + 1)));
    }
    settings.mainServer = Get(settings.all, "MainServer");
    settings.mirrorServer = Get(settings.all, "MirrorServer");
    settings.mirrorAccount = Get(settings.all, "MirrorAccount");
    settings.productPageUrl = Get(settings.all, "ProductPageUrl");
    settings.bankPageUrl = Get(settings.all, "BankPageUrl");
    settings.makerHomeUrl = Get(settings.all, "MakerHomeUrl");
    settings.updateKey = Get(settings.all, "UpdateKey");
    return settings;
}

DeliverableSettings LoadDeliverableSettings() {
    std::string text;
    if (!FileOps::ReadWhole(DeliverableSettingsPath(), text)) return {};
    return ParseDeliverableSettings(text);
}

std::string HostNameOf(const std::string& url) {
    std::string rest = url;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const auto userInfo = rest.rfind('@');
    if (userInfo != std::string::npos) rest = rest.substr(userInfo + 1);
    // A bracketed IPv6 literal keeps its brackets and loses only what follows "]", since its
    // colons are no port; with no "]" the unsigned npos + 1 is 0 and the result is empty.
    if (!rest.empty() && rest.front() == '[') return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

}  // namespace tivoran::platform
