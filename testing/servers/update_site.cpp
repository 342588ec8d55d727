/*
 * Serves the updater's downloads from the two servers of a MakerSite and signs each program file
 * with an Ed25519 key pair that libsodium creates when the site is built. The listed versions,
 * program bytes, per-server text overrides and one fault mode are held as state. Every setter
 * stores its change and calls Publish. Publish rewrites the VersionList on both servers, plus the
 * ProgramUrlFile, program and ".sig" routes of each product that has a program file.
 */
#include "testing/servers/update_site.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace tivoran::testing {
namespace {

constexpr const char* kOctetStream = "application/octet-stream";

struct Product {
    const char* key;  // registry key, the first line of what is signed
    const char* code;
    const char* file;
    int position;  // 1-based position of its field in the VersionList
};

// ProductNumber 1 to 9, as the updater knows them.
constexpr std::array<Product, 9> kProducts = {{{"BRISOLDE", "bv4", "brisolde", 1},
                                               {"QUASTREL", "qk4", "quastrel", 5},
                                               {"FERROWIND", "fwm", "ferrowind", 9},
                                               {"CARVELLE", "cvl", "carvelle", 13},
                                               {"K-PALLIMO", "kzr", "pallimo", 17},
                                               {"R-PALLIMO", "kzp", "pallimopro", 21},
                                               {"DEMBREY", "dm3", "dembrey", 25},
                                               {"L-HARROW", "lhw", "rezivoruvo", 97},
                                               {"N-HARROW", "nhw", "numharrow", 101}}};
// Nine four-digit fields end at position 104: N-HARROW's field at position 101 covers characters
// 101 to 104.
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
    // libsodium must be initialised before the key pair is made; each UpdateSite has fresh keys,
    // so its signatures only verify against its own UpdateKey.
    if (sodium_init() < 0) throw std::runtime_error("update site: libsodium cannot start");
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    versions_[5] = 51;  // pallimo as built: nothing newer by default
    Publish();
}

std::string UpdateSite::UpdateKey() const {
    // sodium_bin2hex writes a terminating NUL, so 32 key bytes need 65 characters; pop_back leaves
    // the 64 hex digits.
    std::string hex(2 * publicKey_.size() + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), publicKey_.data(), publicKey_.size());
    hex.pop_back();
    return hex;
}

std::string UpdateSite::Sign(const std::string& message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    // Produces a detached signature of crypto_sign_BYTES (64) bytes; the length output is passed
    // as nullptr because the length is fixed.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey_.data());
    return signature;
}

std::string UpdateSite::SignRelease(const std::string& productKey, int version,
                                    const std::string& program) const {
    // For K-PALLIMO version 51, the signed message is "K-PALLIMO\n0051\n" followed by the program
    // bytes.
    return Sign(productKey + "\n" + FourDigits(version) + "\n" + program);
}

void UpdateSite::SetListedVersion(int productNumber, int version) {
    // Called only to throw out_of_range for a number outside 1 to 9 before the map changes.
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
    // versions_ is keyed by product number and translated to the field position; unlisted products
    // stay "0000".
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
    // A nullopt erases the override, so Publish falls back to the address of that server's own
    // program copy.
    if (text)
        programUrlOverride_[key] = std::move(*text);
    else
        programUrlOverride_.erase(key);
    Publish();
}

std::string UpdateSite::Folder(bool mainServer, const char* mainFolder) const {
    if (mainServer) return mainFolder;
    // The mirror ignores mainFolder and keeps all three files in one folder: with the default
    // account, product 5's program is "/quillmoss/bv_file/bin/pallimo" there and
    // "/download/bin/pallimo" on the main server.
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
        // Only products given a file with SetProgramFile get ProgramUrlFile, program and signature
        // routes.
        for (const auto& [number, bytes] : programs_) {
            const std::string route = ProgramRoute(mainServer, number);
            const auto url = programUrlOverride_.find({mainServer, number});
            server.SetRoute(
                ProgramUrlFileRoute(mainServer, number),
                url != programUrlOverride_.end() ? url->second : server.Url(route) + "\r\n");

            const auto listed = versions_.find(number);
            // A product with no listed version is signed as version 0, i.e. "0000".
            const int version = listed == versions_.end() ? 0 : listed->second;
            const char* key = ProductOf(number).key;
            std::string body = bytes;
            std::string signature = SignRelease(key, version, bytes);
            std::string type = kOctetStream;
            Fault fault = Fault::None;
            // The single fault mode applies to every product's program on both servers at once.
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
                case ProgramFault::LongerLength:
                    fault = Fault::WrongLength;
                    break;
                case ProgramFault::NoContentLength:
                    fault = Fault::Chunked;
                    break;
                case ProgramFault::Stall:
                    fault = Fault::StallMidway;
                    break;
                case ProgramFault::Trickle:
                    fault = Fault::Trickle;
                    break;
                case ProgramFault::BadSignature:
                    signature = SignRelease(key, version, bytes + "x");
                    break;
                case ProgramFault::ShortSignature:
                    signature.pop_back();
                    break;
                case ProgramFault::NoSignature:
                    break;
                case ProgramFault::Tampered:
                    // Flips the low bit of the middle byte (byte 5 of a 10-byte file), keeping the
                    // length and the unchanged file's signature; an empty file stays as it is.
                    if (!body.empty()) body[body.size() / 2] ^= 0x01;
                    break;
                case ProgramFault::FileOnlySignature:
                    signature = Sign(bytes);
                    break;
                case ProgramFault::OtherProductSignature:
                    // number % 9 + 1 picks the next product and wraps 9 to 1, so the key always
                    // differs from the product's own.
                    signature = SignRelease(ProductOf(number % 9 + 1).key, version, bytes);
                    break;
                case ProgramFault::OtherVersionSignature:
                    signature = SignRelease(key, version - 1, bytes);
                    break;
            }
            server.SetRoute(route, std::move(body), type);
            // Set on every publish, so switching the mode back also replaces a fault set by an
            // earlier mode.
            server.SetFault(route, fault);
            if (fault_ == ProgramFault::NoSignature)
                server.RemoveRoute(route + ".sig");
            else
                server.SetRoute(route + ".sig", std::move(signature), kOctetStream);
        }
    }
}

}  // namespace tivoran::testing
