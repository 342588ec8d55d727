#include "testing/servers/update_site.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace tivoran::testing {
namespace {

constexpr const char* kOctetStream = "application/octet-stream";

struct Product {
    const char* code;
    const char* file;
    int position;  // 1-based position of its field in the VersionList
};

// ProductNumber 1 to 9, as the updater knows them.
constexpr std::array<Product, 9> kProducts = {{{"bv4", "brisolde", 1},
                                               {"qk4", "quastrel", 5},
                                               {"fwm", "ferrowind", 9},
                                               {"cvl", "carvelle", 13},
                                               {"kzr", "pallimo", 17},
                                               {"kzp", "pallimopro", 21},
                                               {"dm3", "dembrey", 25},
                                               {"lhw", "rezivoruvo", 97},
                                               {"nhw", "numharrow", 101}}};
constexpr std::size_t kVersionListLength = 104;

const Product& ProductOf(int productNumber) {
    if (productNumber < 1 || productNumber > 9) throw std::out_of_range("ProductNumber");
    return kProducts[productNumber - 1];
}

std::string FourDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", value % 10000);
    return text;
}

}  // namespace

UpdateSite::UpdateSite(MakerSite& site) : site_(site) {
    if (sodium_init() < 0) throw std::runtime_error("update site: libsodium cannot start");
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    versions_[5] = 51;  // pallimo as built: nothing newer by default
    Publish();
}

std::string UpdateSite::UpdateKey() const {
    std::string hex(2 * publicKey_.size() + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), publicKey_.data(), publicKey_.size());
    hex.pop_back();
    return hex;
}

std::string UpdateSite::Sign(const std::string& bytes) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         secretKey_.data());
    return signature;
}

void UpdateSite::SetListedVersion(int productNumber, int version) {
    ProductOf(productNumber);
    versions_[productNumber] = version;
    Publish();
}

void UpdateSite::SetVersionListText(bool mainServer, std::optional<std::string> text) {
    versionListOverride_[mainServer ? 1 : 0] = std::move(text);
    Publish();
}

std::string UpdateSite::VersionListText() const {
    std::string text(kVersionListLength, '0');
    for (const auto& [number, version] : versions_)
        text.replace(ProductOf(number).position - 1, 4, FourDigits(version));
    return text + "\r\n";
}

void UpdateSite::SetProgramFile(int productNumber, std::string bytes) {
    ProductOf(productNumber);
    programs_[productNumber] = std::move(bytes);
    Publish();
}

void UpdateSite::SetProgramFault(ProgramFault fault) {
    fault_ = fault;
    Publish();
}

void UpdateSite::SetProgramUrlText(bool mainServer, int productNumber,
                                   std::optional<std::string> text) {
    const auto key = std::make_pair(mainServer, productNumber);
    if (text)
        programUrlOverride_[key] = std::move(*text);
    else
        programUrlOverride_.erase(key);
    Publish();
}

std::string UpdateSite::Folder(bool mainServer, const char* mainFolder) const {
    if (mainServer) return mainFolder;
    return "/" + site_.mirrorAccount() + "/bv_file/";
}

std::string UpdateSite::VersionListRoute(bool mainServer) const {
    return Folder(mainServer, "/download/data/") + "dat_ver.new";
}

std::string UpdateSite::ProgramUrlFileRoute(bool mainServer, int productNumber) const {
    return Folder(mainServer, "/download/url/") + ProductOf(productNumber).code + "_url.new";
}

std::string UpdateSite::ProgramRoute(bool mainServer, int productNumber) const {
    return Folder(mainServer, "/download/") + "bin/" + ProductOf(productNumber).file;
}

void UpdateSite::Publish() {
    for (const bool mainServer : {false, true}) {
        LoopbackServer& server = Server(mainServer);
        server.SetRoute(VersionListRoute(mainServer),
                        versionListOverride_[mainServer ? 1 : 0].value_or(VersionListText()));
        for (const auto& [number, bytes] : programs_) {
            const std::string route = ProgramRoute(mainServer, number);
            const auto url = programUrlOverride_.find({mainServer, number});
            server.SetRoute(
                ProgramUrlFileRoute(mainServer, number),
                url != programUrlOverride_.end() ? url->second : server.Url(route) + "\r\n");

            std::string body = bytes;
            std::string signature = Sign(bytes);
            std::string type = kOctetStream;
            Fault fault = Fault::None;
            switch (fault_) {
                case ProgramFault::None:
                    break;
                case ProgramFault::HtmlType:
                    type = "text/html";
                    break;
                case ProgramFault::TypeWithParameter:
                    type += "; charset=binary";
                    break;
                case ProgramFault::ShortBody:
                    fault = Fault::CutShort;
                    break;
                case ProgramFault::NoContentLength:
                    fault = Fault::Chunked;
                    break;
                case ProgramFault::Stall:
                    fault = Fault::StallMidway;
                    break;
                case ProgramFault::BadSignature:
                    signature = Sign(bytes + "x");
                    break;
                case ProgramFault::ShortSignature:
                    signature.pop_back();
                    break;
                case ProgramFault::NoSignature:
                    break;
                case ProgramFault::Tampered:
                    if (!body.empty()) body[body.size() / 2] ^= 0x01;
                    break;
            }
            server.SetRoute(route, std::move(body), type);
            server.SetFault(route, fault);
            if (fault_ == ProgramFault::NoSignature)
                server.RemoveRoute(route + ".sig");
            else
                server.SetRoute(route + ".sig", std::move(signature), kOctetStream);
        }
    }
}

}  // namespace tivoran::testing
