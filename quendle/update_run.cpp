/*
 * Builds the shared UpdateRun for one updater start: it picks the product entry from the
 * arguments, reads the product's registry values through the given reader, and forms the
 * version-list and program-URL addresses from the deliverable settings. Each address comes as a
 * main-server and mirror pair, either of which is empty when its server is not set.
 */
#include "quendle/update_run.h"

#include "platform/text.h"

namespace tivoran::quendle {
namespace {

constexpr const char* kNoFolder = "NoReg";
constexpr const char* kNoVersion = "NON";
// Higher than any four-digit VersionCode: such a product is never updated.
constexpr int kUnreadableVersion = 9999;

}  // namespace

std::string MainServerFileUrl(const platform::DeliverableSettings& settings,
                              const std::string& folderAndFile) {
    if (settings.mainServer.empty()) return {};
    return "http://" + settings.mainServer + folderAndFile;
}

std::string MirrorServerFileUrl(const platform::DeliverableSettings& settings,
                                const std::string& file) {
    if (settings.mirrorServer.empty()) return {};
    const std::string account =
        settings.mirrorAccount.empty() ? std::string() : "/" + settings.mirrorAccount;
    return "http://" + settings.mirrorServer + account + "/bv_file/" + file;
}

std::shared_ptr<UpdateRun> PrepareUpdateRun(
    const std::vector<std::string>& arguments, const std::string& ownDir,
    const RegistryReader& read, const std::function<platform::DeliverableSettings()>& deliverable) {
    const int number = ParseProductNumber(arguments);
    const ProductEntry* entry = SelectProduct(number);
    // An unlisted number yields no run at all.
    if (!entry) return nullptr;

    auto run = std::make_shared<UpdateRun>();
    run->entry = entry;
    run->productNumber = entry->number;
    run->targetDir = ownDir;
    const std::string key = entry->productKey;
    if (TakesFolderFromRegistry(number)) {
        // Only a whole path names a folder: an empty or relative "dir" would make the target
        // "/" or whatever folder the updater was started in, so it counts as missing.
        const std::string dir = read(key, "dir", kNoFolder);
        if (dir != kNoFolder && !dir.empty() && dir.front() == '/') run->targetDir = dir + "/";
    }
    // A missing ldf reads as 1 (the preconfigured proxy) and a missing lpx as 0; an unparsable
    // value falls to the same default through StrToIntDef.
    run->connection.ldf = StrToIntDef(read(key, "ldf", "1"), 1);
    run->connection.lpx = StrToIntDef(read(key, "lpx", "0"), 0);
    run->connection.lpa = read(key, "lpa", "");
    run->connection.lpp = read(key, "lpp", "");
    // A missing "now" takes the entry's default version, while a present but non-numeric one
    // becomes 9999, which blocks any update.
    std::string now = read(key, "now", kNoVersion);
    if (now == kNoVersion) now = entry->defaultVersion;
    run->installedVersion = StrToIntDef(now, kUnreadableVersion);

    const platform::DeliverableSettings settings = deliverable();
    const std::string urlFile = std::string(entry->productCode) + "_url.new";
    run->versionListUrls = {MainServerFileUrl(settings, "/download/data/dat_ver.new"),
                            MirrorServerFileUrl(settings, "dat_ver.new")};
    run->programUrlFileUrls = {MainServerFileUrl(settings, "/download/url/" + urlFile),
                               MirrorServerFileUrl(settings, urlFile)};
    run->updateKey = settings.updateKey;
    return run;
}

}  // namespace tivoran::quendle
