// Addresses the deliverables are configured with (not user settings): tivoran.conf in AppDir,
// or the file the environment variable TIVORAN_CONF names. UTF-8 "key=value" lines, blanks
// around key and value ignored, "#" starts a comment line.
//
//   MainServer=127.0.0.1:8080        host of the maker's server (a port allowed)
//   MirrorServer=127.0.0.1:8081      host of the mirror server
//   MirrorAccount=quillmoss          the mirror's account folder
//   ProductPageUrl=http://...        the product's page
//   BankPageUrl=http://...           the bank's lottery page
//   MakerHomeUrl=http://...          the maker's home page
//   UpdateKey=<64 hex digits>        the maker's Ed25519 public key; the updater installs only
//                                    program files signed with it
//
// A missing key is an empty text: that address is not configured, and a download from it fails
// like one from an unreachable server.
#pragma once

#include <map>
#include <string>

namespace tivoran::platform {

struct DeliverableSettings {
    std::string mainServer;
    std::string mirrorServer;
    std::string mirrorAccount;
    std::string productPageUrl;
    std::string bankPageUrl;
    std::string makerHomeUrl;
    std::string updateKey;
    std::map<std::string, std::string> all;  // every key of the file, also ones not named above
};

// The path read: $TIVORAN_CONF, else AppDir() + "tivoran.conf".
std::string DeliverableSettingsPath();
// Parses the text of such a file.
DeliverableSettings ParseDeliverableSettings(const std::string& text);
// Reads the file anew; a missing file gives all-empty settings.
DeliverableSettings LoadDeliverableSettings();

// The host of an address, as the version windows show the maker's home page
// ("http://www.example.jp:8080/a/" -> "www.example.jp"); empty when the address has none.
std::string HostNameOf(const std::string& url);

}  // namespace tivoran::platform
