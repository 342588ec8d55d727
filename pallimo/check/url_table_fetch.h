// Loading the UrlTable: the URL-table scripts of the MirrorServer and the MainServer, their
// reply and the 14 entries it names.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "pallimo/check/url_table.h"
#include "platform/deliverable_settings.h"

namespace tivoran {
namespace platform {
class WorkerThread;
}

// "http://" + host + script path + "?SFT=0"; empty when the server's host is not configured.
std::string MirrorScriptAddress(const platform::DeliverableSettings& settings);
std::string MainScriptAddress(const platform::DeliverableSettings& settings);

// Downloads scriptAddress + "&VER=" + OwnVersionCode and returns the reply's body (between the
// first "<BODY>" and the next "</BODY>", any case) when it begins with "http://", else empty.
std::string RequestUrlTable(const platform::WorkerThread* thread, const std::string& scriptAddress);

// The 14 trimmed entries of a body of exactly 1400 characters; nothing for any other length.
std::optional<std::array<std::string, UrlTable::kEntries>> SplitUrlTableBody(
    const std::string& body);

// Asks one server (false: MirrorServer, true: MainServer) and fills Shared().urlTable from a
// valid reply, all 14 entries or none. True when it did; never throws.
bool FetchUrlTable(const platform::WorkerThread* thread, bool mainServer);

}  // namespace tivoran
