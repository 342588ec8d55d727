// The updater's files on the maker's two servers: the VersionList "dat_ver.new", each product's
// ProgramUrlFile (ProductCode + "_url.new") and the program files it names, each with its detached
// Ed25519 signature at the program file's address + ".sig". A signature is made over the
// product's registry key, LF, the four digits listed for it, LF and then the whole program file.
// The site signs with a key pair of its own, made when it is created; UpdateKey() is the public
// half that the updater is configured with. The program file can be told to misbehave in the
// ways an updater must survive.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "testing/servers/maker_site.h"

namespace tivoran::testing {

enum class ProgramFault {
    None,
    HtmlType,               // Content-Type "text/html"
    TypeWithParameter,      // "application/octet-stream; charset=binary"
    ShortBody,              // the announced length, half the body, then the connection closes
    LongerLength,           // a Content-Length larger than the body, the body, then it closes
    NoContentLength,        // chunked, no Content-Length
    Stall,                  // half the body, then a pause of the server's StallTime
    Trickle,                // one byte every TrickleInterval: never idle, never done
    BadSignature,           // 64 bytes that are no signature of the file
    ShortSignature,         // the signature without its last byte
    NoSignature,            // no ".sig" file (404)
    Tampered,               // one byte of the file changed, same length, the original's signature
    FileOnlySignature,      // a good signature of the program file alone
    OtherProductSignature,  // signed as another product's program (its registry key)
    OtherVersionSignature,  // signed as the release before the listed one
};

class UpdateSite {
  public:
    explicit UpdateSite(MakerSite& site);

    // The public key as 64 hexadecimal digits, the form of the UpdateKey setting.
    std::string UpdateKey() const;
    // Signs `message` with the site's secret key: the 64 raw bytes of a ".sig" file.
    std::string Sign(const std::string& message) const;
    // The signature of `program` as the release `version` of the product `productKey`.
    std::string SignRelease(const std::string& productKey, int version,
                            const std::string& program) const;

    // The VersionCode listed for ProductNumber 1 to 9 on both servers.
    void SetListedVersion(int productNumber, int version);
    // Replaces one server's whole VersionList by `text` (nullopt: the listed versions again).
    void SetVersionListText(bool mainServer, std::optional<std::string> text);
    std::string VersionListText() const;

    // The new program file of a product, served and signed on both servers.
    void SetProgramFile(int productNumber, std::string bytes);
    void SetProgramFault(ProgramFault fault);
    // Replaces the text of one server's ProgramUrlFile (nullopt: the address of its copy).
    void SetProgramUrlText(bool mainServer, int productNumber, std::optional<std::string> text);

    // Paths on the servers (main: MainServer, else MirrorServer).
    std::string VersionListRoute(bool mainServer) const;
    std::string ProgramUrlFileRoute(bool mainServer, int productNumber) const;
    std::string ProgramRoute(bool mainServer, int productNumber) const;

  private:
    void Publish();
    LoopbackServer& Server(bool mainServer) { return mainServer ? site_.main() : site_.mirror(); }
    std::string Folder(bool mainServer, const char* mainFolder) const;

    MakerSite& site_;
    std::array<unsigned char, 32> publicKey_{};
    std::array<unsigned char, 64> secretKey_{};
    std::map<int, int> versions_;
    std::map<int, std::string> programs_;
    ProgramFault fault_ = ProgramFault::None;
    std::array<std::optional<std::string>, 2> versionListOverride_;
    std::map<std::pair<bool, int>, std::string> programUrlOverride_;
};

}  // namespace tivoran::testing
