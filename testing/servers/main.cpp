// tivoran-servers: the maker's servers (and the bank's site) on loopback for the demo.
//   tivoran-servers --conf-out FILE [--behind N] [--data DIR] [--version POSITION=CODE ...]
//                   [--update-pallimo FILE] [--fault MODE]
// Writes a tivoran.conf that points the programs at the servers and runs until SIGTERM/SIGINT.
// --version sets a version field of LatestInfo (17=52 offers pallimo 5.2, 13=22 Carvelle 2.2).
// With --update-pallimo the servers offer FILE to the updater as pallimo Ver5.2, signed with a
// key pair made at start (its public half goes into the tivoran.conf as UpdateKey).
// MODE makes them hostile, to try the program against them: cut-full, short-full, stall-full,
// trickle-full, twolengths-full, chunkedlength-full, badlength-full (every FullResultFile on
// the mirror), notfound-info (both LatestInfo copies a 404 whose text starts with a digit),
// noprizes, notnumber (the bank's newest draw of every game), fileonly-sig, otherproduct-sig,
// otherversion-sig (the updater's program file signed alone, as another product's, or as the
// release before the listed one), trickle-program (the updater's program file one byte every
// 200 ms).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "testing/servers/bank_site.h"
#include "testing/servers/download_pages.h"
#include "testing/servers/maker_site.h"
#include "testing/servers/update_site.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: tivoran-servers --conf-out FILE [--behind N] [--data DIR]"
                 " [--version POSITION=CODE ...] [--update-pallimo FILE] [--fault MODE]\n");
    return 2;
}

using tivoran::testing::BankSite;
using tivoran::testing::MakerSite;

// The modes that make the updater's program file or its signature misbehave.
const std::map<std::string, tivoran::testing::ProgramFault>& ProgramFaults() {
    using tivoran::testing::ProgramFault;
    static const std::map<std::string, ProgramFault> faults = {
        {"fileonly-sig", ProgramFault::FileOnlySignature},
        {"otherproduct-sig", ProgramFault::OtherProductSignature},
        {"otherversion-sig", ProgramFault::OtherVersionSignature},
        {"trickle-program", ProgramFault::Trickle}};
    return faults;
}

bool ApplyFault(const std::string& mode, MakerSite& maker, BankSite& bank) {
    using tivoran::testing::BankResultFault;
    using tivoran::testing::Fault;
    const std::map<std::string, Fault> fullFileFaults = {
        {"cut-full", Fault::CutShort},          {"short-full", Fault::WrongLength},
        {"stall-full", Fault::StallMidway},     {"trickle-full", Fault::Trickle},
        {"twolengths-full", Fault::TwoLengths}, {"chunkedlength-full", Fault::ChunkedLength},
        {"badlength-full", Fault::BadLength}};
    const std::map<std::string, BankResultFault> pageFaults = {
        {"noprizes", BankResultFault::NoPrizes}, {"notnumber", BankResultFault::CellNotNumber}};
    const auto games = {tivoran::testing::kLoto6, tivoran::testing::kMiniLoto,
                        tivoran::testing::kNumbers4, tivoran::testing::kNumbers3};
    if (const auto f = fullFileFaults.find(mode); f != fullFileFaults.end()) {
        maker.mirror().SetStallTime(std::chrono::seconds(30));
        for (auto game : games)
            maker.mirror().SetFault(MakerSite::FullFileRoute(game, true), f->second);
    } else if (const auto p = pageFaults.find(mode); p != pageFaults.end()) {
        for (auto game : games) bank.SetResultFault(game, p->second);
    } else if (mode == "notfound-info") {
        for (auto* server : {&maker.mirror(), &maker.main()}) {
            server->SetRoute(MakerSite::LatestInfoRoute(), "404 Not Found\r\n");
            server->SetStatus(MakerSite::LatestInfoRoute(), 404);
        }
    } else {
        return mode.empty() || ProgramFaults().count(mode) != 0;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tivoran::testing;
    std::string confOut, dataDir, newPallimo, fault;
    int behind = 0;
    std::map<int, int> versions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        if (arg == "--conf-out")
            confOut = argv[++i];
        else if (arg == "--behind")
            behind = std::atoi(argv[++i]);
        else if (arg == "--data")
            dataDir = argv[++i];
        else if (const char* code = std::strchr(argv[i + 1], '='); arg == "--version" && code)
            versions[std::atoi(argv[++i])] = std::atoi(code + 1);
        else if (arg == "--update-pallimo")
            newPallimo = argv[++i];
        else if (arg == "--fault")
            fault = argv[++i];
        else
            return Usage();
    }
    if (confOut.empty() || behind < 0) return Usage();

    // The servers' threads must not take the stop signals: main waits for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        MakerSite maker("quillmoss", dataDir);
        PublishDownloadPages(maker);
        for (const auto& [position, code] : versions)
            maker.SetLatestInfoField(LatestInfoPosition(position), code);
        for (MakerGame game : {kLoto6, kMiniLoto, kNumbers4, kNumbers3})
            maker.SetDrawsBehind(game, std::min(behind, maker.TotalDraws(game)));

        // The bank lists up to the newest draw, so a check brings the files the last steps.
        BankSite bank(dataDir);
        maker.SetBankEntryPages(bank.EntryUrls());
        if (!ApplyFault(fault, maker, bank)) return Usage();

        std::map<std::string, std::string> extraConf;
        extraConf["BankPageUrl"] = bank.server().Url("/index.html");

        // The updater's files, signed with this run's own key.
        UpdateSite update(maker);
        extraConf["UpdateKey"] = update.UpdateKey();
        if (!newPallimo.empty()) {
            std::ifstream in(newPallimo, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            if (!in && !in.eof()) throw std::runtime_error("cannot read " + newPallimo);
            update.SetProgramFile(5, bytes);
            update.SetListedVersion(5, 52);
        }
        if (const auto f = ProgramFaults().find(fault); f != ProgramFaults().end())
            update.SetProgramFault(f->second);
        WriteMakerConf(confOut, maker, extraConf);
        std::printf("main server %s, mirror server %s, conf %s\n", maker.main().hostPort().c_str(),
                    maker.mirror().hostPort().c_str(), confOut.c_str());
        std::printf("bank site %s\n", bank.server().hostPort().c_str());
        std::fflush(stdout);

        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tivoran-servers: %s\n", e.what());
        return 1;
    }
    return 0;
}
