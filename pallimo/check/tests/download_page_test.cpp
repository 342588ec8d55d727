// DownloadPageFiles: which addresses are ever opened, where each file is fetched from, and what
// a hostile or broken server leaves (always: no address).
#include "pallimo/check/download_page.h"

#include <gtest/gtest.h>

#include <chrono>

#include "pallimo/check/download.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/web_address.h"
#include "platform/http.h"
#include "platform/thread.h"
#include "testing/servers/loopback_server.h"

namespace tivoran {
namespace {

using testing::Fault;
using testing::LoopbackServer;

TEST(WebPageAddressTest, OnlyWellFormedHttpAndHttpsAddresses) {
    for (const char* good : {
             "http://www.quillmoss.example/download/cvl.html",
             "https://quillmoss.example",
             "HTTPS://Quillmoss.Example/dl?product=cvl&ver=0022#latest",
             "http://127.0.0.1:8080/a/b%20c/~d_e-f.g!$'()*+,;=:@",
             "http://[::1]:80/",
             "http://quillmoss.example./",
         })
        EXPECT_TRUE(IsWebPageAddress(good)) << good;

    for (const char* bad : {
             "",
             // programs, files and other schemes
             "/usr/bin/xterm",
             "./carvelle",
             "C:\\Program Files\\Carvelle for LOTO6\\carvelle.exe",
             "file:///etc/passwd",
             "javascript:alert(1)",
             "ftp://quillmoss.example/cvl.zip",
             "mailto:support@quillmoss.example",
             "http:/quillmoss.example/",
             "-http://quillmoss.example/",
             // scripts and command lines
             "#!/bin/sh rm -rf ~",
             "http://quillmoss.example/;rm -rf ~",
             "http://quillmoss.example/`id`",
             "http://quillmoss.example/a|b",
             "http://quillmoss.example/\"onmouseover=x",
             "http://quillmoss.example/<script>",
             "http://quillmoss.example/a\\b",
             // control characters, blanks, non-ASCII
             "http://quillmoss.example/a\tb",
             "http://quillmoss.example/\x7f",
             "http://quillmoss.example/\x1b[2J",
             "http://quillmoss.example/\xe6\x97\xa5",
             // malformed authority
             "http://",
             "http:///download",
             "http://:80/",
             "http://quillmoss..example/",
             "http://.quillmoss.example/",
             "http://quill moss.example/",
             "http://user:secret@quillmoss.example/",
             "http://www.bank.example@quillmoss.example/",
             "http://quillmoss.example:0/",
             "http://quillmoss.example:65536/",
             "http://quillmoss.example:/",
             "http://quillmoss.example:8o/",
             "http://[::1/",
             "http://[::g]/",
             // malformed rest
             "http://quillmoss.example/%zz",
             "http://quillmoss.example/%4",
             "http://quillmoss.example/a#b#c",
         })
        EXPECT_FALSE(IsWebPageAddress(bad)) << bad;
}

TEST(DownloadPageFileUrlTest, MirrorUnlessLatestInfoCameFromTheMainServer) {
    platform::DeliverableSettings settings;
    settings.mainServer = "main.example:8080";
    settings.mirrorServer = "mirror.example";
    settings.mirrorAccount = "quillmoss";
    EXPECT_EQ(DownloadPageFileUrl(settings, "cvl", false),
              "http://mirror.example/quillmoss/bv_file/cvl_dlf.new");
    EXPECT_EQ(DownloadPageFileUrl(settings, "lhw", true),
              "http://main.example:8080/download/url/lhw_dlf.new");
    settings.mirrorServer.clear();
    EXPECT_EQ(DownloadPageFileUrl(settings, "cvl", false), "");
}

// A worker that is never started: only its termination request matters here.
class IdleWorker : public platform::WorkerThread {
  public:
    IdleWorker() : WorkerThread(true) {}

  protected:
    void Execute() override {}
};

class DownloadPageFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InitHttp();
        SetDownloadTimeoutForTesting(300);
    }
    void TearDown() override { SetDownloadTimeoutForTesting(0); }

    std::string Fetch(const std::string& body, Fault fault = Fault::None) {
        server.SetRoute("/cvl_dlf.new", body);
        server.SetFault("/cvl_dlf.new", fault);
        return FetchDownloadPageAddress(&worker, server.Url("/cvl_dlf.new"));
    }

    LoopbackServer server;
    IdleWorker worker;
};

TEST_F(DownloadPageFetchTest, TheFileIsOneAddressWithoutLineBreaks) {
    EXPECT_EQ(Fetch("http://quillmoss.example/dl/\r\ncvl.html\r\n"),
              "http://quillmoss.example/dl/cvl.html");
    EXPECT_EQ(Fetch("https://quillmoss.example/cvl.html"), "https://quillmoss.example/cvl.html");
}

TEST_F(DownloadPageFetchTest, AnythingButAWebPageAddressGivesNone) {
    const std::string address = "http://quillmoss.example/cvl.html";
    struct Case {
        const char* name;
        std::string body;
        Fault fault;
    };
    const Case cases[] = {
        {"empty file", "", Fault::None},
        {"line breaks only", "\r\n\r\n", Fault::None},
        {"file path", "/home/user/.local/bin/evil\r\n", Fault::None},
        {"script", "#!/bin/sh\nrm -rf ~\n", Fault::None},
        {"shell line", "xdg-open http://quillmoss.example/; rm -rf ~", Fault::None},
        {"address with a command after it", address + "\r\n rm -rf ~", Fault::None},
        {"zero byte", address + std::string(1, '\0') + "x", Fault::None},
        {"html page", "<HTML><BODY>" + address + "</BODY></HTML>", Fault::None},
        {"error page", address, Fault::ErrorPage},
        {"cut short", address, Fault::CutShort},
        {"wrong length", address, Fault::WrongLength},
        {"refused", address, Fault::Refuse},
        {"stalled", address, Fault::Stall},
        {"over the limit", "http://quillmoss.example/" + std::string(kDownloadPageFileLimit, 'a'),
         Fault::None},
    };
    server.SetStallTime(std::chrono::seconds(2));
    for (const Case& c : cases) EXPECT_EQ(Fetch(c.body, c.fault), "") << c.name;

    server.RemoveRoute("/cvl_dlf.new");
    EXPECT_EQ(FetchDownloadPageAddress(&worker, server.Url("/cvl_dlf.new")), "") << "missing";
    EXPECT_EQ(FetchDownloadPageAddress(&worker, ""), "") << "no server configured";
}

TEST_F(DownloadPageFetchTest, TerminationGivesNone) {
    worker.Terminate();
    EXPECT_EQ(Fetch("http://quillmoss.example/cvl.html"), "");
}

}  // namespace
}  // namespace tivoran
