// The sister programs' DownloadPageFiles on the maker's two servers: "<code>_dlf.new" in
// "/<mirror account>/bv_file/" on the mirror and in "/download/url/" on the main server, each
// holding the address of a download page on its own server, and those pages.
#pragma once

#include <array>
#include <string>

#include "testing/servers/maker_site.h"

namespace tivoran::testing {

// REZIVoruvo, Carvelle, Ferrowind, Quastrel, Dembrey.
inline constexpr std::array<const char*, 5> kDownloadPageCodes = {"lhw", "cvl", "fwm", "qk4",
                                                                  "dm3"};

std::string DownloadPageFileRoute(const MakerSite& site, bool mainServer, const std::string& code);
// The download page a file names by default, on the server that holds the file.
std::string DownloadPageRoute(const std::string& code);
std::string DownloadPageUrl(const MakerSite& site, bool mainServer, const std::string& code);

// Puts every DownloadPageFile (its address and CR LF) and its page on both servers.
void PublishDownloadPages(MakerSite& site);
// Replaces the text of one file on one server.
void SetDownloadPageFile(MakerSite& site, bool mainServer, const std::string& code,
                         std::string text);

}  // namespace tivoran::testing
