#include "pallimo/check/url_table_fetch.h"

#include "pallimo/check/download.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/text_helpers.h"
#include "platform/text.h"

namespace tivoran {
namespace {

constexpr const char* kOwnVersionCode = "0051";
constexpr std::size_t kFieldWidth = 100;
// 100 bytes × 14 entries = 1400.
constexpr std::size_t kBodyLength = kFieldWidth * UrlTable::kEntries;

}  // namespace

std::string MirrorScriptAddress(const platform::DeliverableSettings& settings) {
    if (settings.mirrorServer.empty()) return {};
    return "http://" + settings.mirrorServer + "/cgi-bin/user/" + settings.mirrorAccount +
           "/M-url.cgi?SFT=0";
}

std::string MainScriptAddress(const platform::DeliverableSettings& settings) {
    if (settings.mainServer.empty()) return {};
    return "http://" + settings.mainServer + "/main/cgi/Q-url.cgi?SFT=0";
}

std::string RequestUrlTable(const platform::WorkerThread* thread,
                            const std::string& scriptAddress) {
    // A server that is not configured fails like one that cannot be reached.
    if (scriptAddress.empty()) return {};
    // The version code is appended with "&" because both script addresses already end in "?SFT=0".
    const std::string request = scriptAddress + "&VER=" + kOwnVersionCode;
    const std::string page = DownloadText(thread, request, false);
    std::string body = ExtractBetween(page, 1, "<BODY>", "</BODY>", false);
    if (body.compare(0, 7, "http://") != 0) body.clear();
    return body;
}

std::optional<std::array<std::string, UrlTable::kEntries>> SplitUrlTableBody(
    const std::string& body) {
    // A 1399- or 1401-byte body fails here, and so does the empty result of a failed or rejected
    // request.
    if (body.size() != kBodyLength) return std::nullopt;
    std::array<std::string, UrlTable::kEntries> entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = Trim(std::string_view(body).substr(kFieldWidth * i, kFieldWidth));
    return entries;
}

bool FetchUrlTable(const platform::WorkerThread* thread, bool mainServer) {
    try {
        const platform::DeliverableSettings settings = platform::LoadDeliverableSettings();
        const std::string address =
            mainServer ? MainScriptAddress(settings) : MirrorScriptAddress(settings);
        const auto entries = SplitUrlTableBody(RequestUrlTable(thread, address));
        if (!entries) return false;
        // All 14 entries are written in one call, so readers never see a mix of old and new
        // entries.
        Shared().urlTable.SetAll(*entries);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tivoran
