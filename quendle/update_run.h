// The state of one update run, set up from the command line, the product's registry values and
// the deliverable settings before the worker starts, and shared by the window and the worker.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/deliverable_settings.h"
#include "quendle/product_table.h"

namespace tivoran::quendle {

// The target product's connection settings ("ldf", "lpx", "lpa", "lpp").
struct ConnectionSettings {
    int ldf = 1;  // not 0: the system's settings
    int lpx = 0;  // not 0 (with ldf 0): the named proxy lpa + ":" + lpp
    std::string lpa, lpp;
};

struct UpdateRun {
    int productNumber = 0;  // 1 to 9
    const ProductEntry* entry = nullptr;
    std::string targetDir;  // the program file's folder, ending with "/"
    ConnectionSettings connection;
    int installedVersion = 0;
    // Index 0: MainServer, 1: MirrorServer. An address that is not configured is empty.
    std::array<std::string, 2> versionListUrls;
    std::array<std::string, 2> programUrlFileUrls;
    std::string updateKey;  // the UpdateKey setting as written

    // Start the product when the window closes; cleared when replacing the program failed.
    std::atomic<bool> restartOnClose{true};
    // The window's request to stop the worker (中止 or a refused close).
    std::atomic<bool> stopRequested{false};
    // Set by the worker as the very last thing it does with the run.
    std::atomic<bool> workerEnded{false};

    std::string ProgramPath() const { return targetDir + entry->programFile; }
    std::string TempPath() const { return targetDir + "temp.exe"; }
};

// ReadRegString(productKey, name, defaultText).
using RegistryReader = std::function<std::string(
    const std::string& productKey, const std::string& name, const std::string& defaultText)>;

// The server addresses of the updater's files (host settings without scheme; empty when the host
// is not configured).
std::string MainServerFileUrl(const platform::DeliverableSettings& settings,
                              const std::string& folderAndFile);
std::string MirrorServerFileUrl(const platform::DeliverableSettings& settings,
                                const std::string& file);

// The steps of the window's creation that decide the run: nullptr when the arguments select no
// product (then nothing is read). `ownDir` is the updater's own folder, ending with "/";
// `deliverable` is loaded only once a product was selected.
std::shared_ptr<UpdateRun> PrepareUpdateRun(
    const std::vector<std::string>& arguments, const std::string& ownDir,
    const RegistryReader& read, const std::function<platform::DeliverableSettings()>& deliverable);

}  // namespace tivoran::quendle
