/*
 * Puts, for each download-page code, a small file on both the main and mirror servers whose text
 * is the address of that code's HTML page on the same server, and puts that page there as well.
 * The route builders give the file's path per server and the page's path, which is the same on
 * both servers; SetDownloadPageFile lets a test replace one file's text.
 */
#include "testing/servers/download_pages.h"

namespace tivoran::testing {
namespace {

LoopbackServer& Server(MakerSite& site, bool mainServer) {
    return mainServer ? site.main() : site.mirror();
}

}  // namespace

std::string DownloadPageFileRoute(const MakerSite& site, bool mainServer, const std::string& code) {
    // Example: code "cvl" gives "/download/url/cvl_dlf.new" on the main server.
    const std::string file = code + "_dlf.new";
    if (mainServer) return "/download/url/" + file;
    return "/" + site.mirrorAccount() + "/bv_file/" + file;
}

std::string DownloadPageRoute(const std::string& code) {
    return "/download/" + code + ".html";
}

std::string DownloadPageUrl(const MakerSite& site, bool mainServer, const std::string& code) {
    const LoopbackServer& server = mainServer ? site.main() : site.mirror();
    return server.Url(DownloadPageRoute(code));
}

void PublishDownloadPages(MakerSite& site) {
    // The mirror server is filled first, then the main server.
    for (const bool mainServer : {false, true}) {
        for (const char* code : kDownloadPageCodes) {
            SetDownloadPageFile(site, mainServer, code,
                                DownloadPageUrl(site, mainServer, code) + "\r\n");
            Server(site, mainServer)
                .SetRoute(DownloadPageRoute(code),
                          std::string("<HTML><BODY>") + code + " download</BODY></HTML>\r\n",
                          "text/html");
        }
    }
}

void SetDownloadPageFile(MakerSite& site, bool mainServer, const std::string& code,
                         std::string text) {
    Server(site, mainServer)
        .SetRoute(DownloadPageFileRoute(site, mainServer, code), std::move(text));
}

}  // namespace tivoran::testing
