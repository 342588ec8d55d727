#include "pallimo/check/check_thread.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "pallimo/check/bank_pages.h"
#include "pallimo/check/check_errors.h"
#include "pallimo/check/check_host.h"
#include "pallimo/check/cycle_texts.h"
#include "pallimo/check/download.h"
#include "pallimo/check/latest_info.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/sister_feed.h"
#include "pallimo/check/url_table_fetch.h"
#include "pallimo/check/version_notices.h"
#include "platform/file_ops.h"

namespace tivoran {
namespace {

constexpr int kNoConnection = 106;
constexpr int kResultFileUnreadable = 113;
constexpr int kCheckButtonIdleImage = 1;

std::mutex g_sleepLock;
SleepFunction g_tableBusySleep;

SleepFunction TableBusySleep() {
    std::lock_guard lock(g_sleepLock);
    return g_tableBusySleep;
}

UpdatedFlags UpdatedNow() {
    const SharedState& shared = Shared();
    UpdatedFlags flags{};
    for (Game game : kAllGames) flags[Index(game)] = shared.updated[Index(game)].load();
    return flags;
}

bool AnyUpdated(const UpdatedFlags& flags) {
    return std::any_of(flags.begin(), flags.end(), [](bool f) { return f; });
}

// The number of whole records now in the game's ResultFile. After a full replacement this is
// what was written, which may differ from the draw number LatestInfo announced; the bank-page
// step builds the next draw from it.
int StoredDrawCount(Game game) {
    const std::int64_t size = platform::FileOps::Size(Shared().dataDir + ResultFileName(game));
    return size > 0 ? static_cast<int>(size / StoredRecordLength(game)) : 0;
}

// Clears CheckRunning last: the main window starts the next cycle as soon as it sees it clear.
void ReleaseCheckRunning() {
    SharedState& shared = Shared();
    shared.checkThreadInstance.store(nullptr);
    shared.checkRunning.store(false);
}

// How far this worker's cycle got with its one end step, so that an exception never runs it
// twice nor leaves CheckRunning set.
thread_local bool t_endStepBegun = false;
thread_local bool t_endStepDone = false;

// Whatever escapes a step (an allocation that fails, a conversion) ends the cycle through its
// one end step with the fatal-error notice, or without a notice when the program is ending.
// Later checks of the session then start as usual.
void EndAfterEscapedException(bool terminated) {
    if (!t_endStepBegun) {
        try {
            if (terminated)
                EndCheckCycle();
            else
                ReportCheckError(kResultFileUnreadable, 0);
        } catch (...) {
            // The notice failed too; the end step below still runs.
        }
    }
    if (!t_endStepBegun) {
        try {
            EndCheckCycle();
        } catch (...) {
        }
    }
    // An end step that failed midway has not cleared CheckRunning. One that was done may
    // already have let the next cycle start, whose flag is not this cycle's to clear.
    if (!t_endStepDone) ReleaseCheckRunning();
}

// Holds a game's TableBusy flag for the length of its reload.
class TableBusyHold {
  public:
    explicit TableBusyHold(Game game) : game_(game) {
        TakeTableBusyWaiting(game, TableBusySleep());
    }
    ~TableBusyHold() { ReleaseTableBusy(game_); }
    TableBusyHold(const TableBusyHold&) = delete;
    TableBusyHold& operator=(const TableBusyHold&) = delete;

  private:
    Game game_;
};

// The steps of one Execute. Every function that returns false has ended the cycle (ShowCheckEnd
// has run, or CheckRunning was cleared when it could not), and the caller returns at once.
class Cycle {
  public:
    using Synchronizer = std::function<bool(const std::function<void()>&)>;
    Cycle(const platform::WorkerThread& thread, Synchronizer synchronize)
        : thread_(thread), synchronize_(std::move(synchronize)) {}

    void Run() {
        SharedState& shared = Shared();
        for (auto& flag : shared.updated) flag.store(false);

        const bool initialLoad = shared.initialLoad.load();
        LatestInfoFields latestFields;
        bool secondServer = false;
        if (!initialLoad) {
            if (!Step(ShowCheckStart) || !GoOn()) return;
            if (!LoadUrlTable()) return;
            LatestInfoRead latest = ReadLatestInfo(&thread_);
            if (!latest.ok) return EndWithNoConnection();
            if (!GoOn()) return;
            latestFields = ParseLatestInfo(latest.text);
            secondServer = latest.secondServer;
            if (!FetchFullFiles(latestFields, secondServer)) return;
            if (!UpdateFromBankPages()) return;
        }
        if (!ReloadTables(initialLoad)) return;
        if (!initialLoad) {
            Announce();
            RunNewVersionStep(thread_, latestFields, secondServer, synchronize_);
            shared.forceUpdate.store(false);
        }
        EndCheckCycle();
    }

  private:
    enum class ReloadOutcome { Done, Unreadable, Skipped };

    // Runs a main-thread step. When the main loop has ended it is skipped; nothing the cycle
    // does after that can reach the window, so the cycle ends.
    bool Step(const std::function<void()>& step) {
        if (synchronize_(step)) return true;
        EndCheckCycle();
        return false;
    }

    // "End if terminated".
    bool GoOn() {
        if (!thread_.Terminated()) return true;
        EndCheckCycle();
        return false;
    }

    // A download cut short by the termination request is not a missing connection: the
    // program is ending, so no notice.
    void EndWithNoConnection() {
        if (thread_.Terminated())
            EndCheckCycle();
        else
            ReportCheckError(kNoConnection, 0);
    }

    bool LoadUrlTable() {
        SharedState& shared = Shared();
        if (shared.urlTableLoaded.load()) return true;  // an earlier cycle's table, unchanged
        shared.urlTableLoaded.store(true);
        if (!FetchUrlTable(&thread_, false) && !FetchUrlTable(&thread_, true)) {
            shared.urlTableLoaded.store(false);  // the next cycle asks again
            EndWithNoConnection();
            return false;
        }
        return GoOn();
    }

    bool FetchFullFiles(const LatestInfoFields& latest, bool secondServer) {
        SharedState& shared = Shared();
        const TextDownloader download = [this](const std::string& url) {
            return DownloadText(&thread_, url, false);
        };
        const ResultFileRenamesFlush flushAtEnd;
        for (Game game : kAllGames) {
            const int g = Index(game);
            // ForceUpdate is read per game: the check button may change it meanwhile.
            if (latest.LatestDraw(game) > shared.drawCount[g].load() || shared.forceUpdate.load()) {
                if (DownloadResultFile(&thread_, game, secondServer, download)) {
                    shared.drawCount[g].store(StoredDrawCount(game));
                    shared.updated[g].store(true);
                }
            }
            if (!GoOn()) return false;
        }
        return true;
    }

    // The next draw of each game from the bank's result pages; a page that fails is reported
    // silently by the updater and the cycle goes on.
    bool UpdateFromBankPages() {
        using Updater = bool (*)(const platform::WorkerThread*);
        static constexpr std::array<Updater, 4> kUpdaters = {
            UpdateLoto6FromBank, UpdateMiniLotoFromBank, UpdateNumbers4FromBank,
            UpdateNumbers3FromBank};
        const ResultFileRenamesFlush flushAtEnd;
        for (Game game : kAllGames) {
            if (kUpdaters[Index(game)](&thread_)) Shared().updated[Index(game)].store(true);
            if (!GoOn()) return false;
        }
        return true;
    }

    bool ReloadTables(bool initialLoad) {
        for (Game game : kAllGames) {
            if (!initialLoad && !Shared().updated[Index(game)].load()) continue;
            switch (ReloadOne(game)) {
                case ReloadOutcome::Done:
                    break;
                case ReloadOutcome::Unreadable:
                    ReportCheckError(kResultFileUnreadable, 0);
                    return false;
                case ReloadOutcome::Skipped:
                    EndCheckCycle();
                    return false;
            }
            // A reload cut short by the termination request leaves a half-read table: nothing
            // may be announced or exported from it.
            if (!GoOn()) return false;
        }
        return true;
    }

    // TableBusy is released before the cycle reports or ends, so the CSV export never waits on
    // the end step.
    ReloadOutcome ReloadOne(Game game) {
        TableBusyHold hold(game);
        if (!synchronize_([game] { HideGrid(game); })) return ReloadOutcome::Skipped;
        try {
            ReloadDrawTable(&thread_, game);
        } catch (...) {
            return ReloadOutcome::Unreadable;  // the grid stays hidden
        }
        if (!synchronize_([game] { ShowGrid(game); })) return ReloadOutcome::Skipped;
        return ReloadOutcome::Done;
    }

    void Announce() {
        const UpdatedFlags updated = UpdatedNow();
        if (!AnyUpdated(updated)) return;
        SharedState& shared = Shared();
        CheckHost* host = Host();
        if (host == nullptr) return;
        if (shared.settings.snd) host->PlaySound(shared.settings.wav());
        if (shared.settings.mod) {
            shared.newDataAlert.store(true);
            if (shared.settings.msg) {
                const Announcement announcement = AnnouncementFor(updated);
                if (shared.balloonsAvailable)
                    host->ShowBalloon(BalloonText(announcement.text, LocalTimeNow()));
                else
                    host->ShowNotice(announcement.noticeKind, 0);
            }
        }
        FeedSisterPrograms(updated);
    }

    const platform::WorkerThread& thread_;
    Synchronizer synchronize_;
};

}  // namespace

void CheckThread::Execute() {
    t_endStepBegun = t_endStepDone = false;
    try {
        Cycle(*this, [this](const std::function<void()>& step) { return Synchronize(step); }).Run();
    } catch (...) {
        EndAfterEscapedException(Terminated());
    }
}

void ShowCheckStart() {
    SharedState& shared = Shared();
    CheckHost* host = Host();
    if (host == nullptr) return;
    if (shared.settings.mod) {
        // The alert stays set; the end step starts the animation again.
        if (shared.newDataAlert.load()) host->SetTrayAnimate(false);
        host->SetTrayHint(CheckingTrayHint(shared.checkMode.load()));
        host->SetTrayIcon(TrayIconKind::Busy);
    }
    host->SetCaption(CheckStartCaption(shared.forceUpdate.load()));
}

void HideGrid(Game game) {
    if (CheckHost* host = Host()) host->SetGridVisible(game, false);
}

void ShowGrid(Game game) {
    CheckHost* host = Host();
    if (host == nullptr) return;
    host->ResetGridRows(game, Shared().drawCount[Index(game)].load() + 1);
    host->SetGridVisible(game, true);
}

void ShowCheckEnd() {
    SharedState& shared = Shared();
    const bool initialLoad = shared.initialLoad.load();
    if (CheckHost* host = Host()) {
        const CheckEndView view = CheckEndViewFor(UpdatedNow(), initialLoad, shared.scrollBarWidth);
        if (view.changePage)
            host->SetPage(view.clientWidth, view.pageControlWidth, view.activePageIndex);
        host->SetCaption(view.caption);
        if (!initialLoad && shared.settings.mod) {
            host->UpdateCheckMode();
            host->SetTrayHint(IdleTrayHint(shared.checkMode.load()));
            if (shared.newDataAlert.load()) {
                host->SetTrayAnimate(true);
                if (shared.settings.dkg && !shared.windowShown.load()) {
                    host->SetTrayMenuVisible(false);
                    host->ShowMainWindow();
                }
            } else {
                host->SetTrayIcon(TrayIconKind::Idle);
            }
        }
        host->SetCheckButtonImage(kCheckButtonIdleImage);
        host->SetCheckMenuEnabled(true);
    }
    shared.initialLoad.store(false);
    ReleaseCheckRunning();
}

void CloseMainWindow() {
    if (CheckHost* host = Host()) host->CloseMainWindow();
}

void EndCheckCycle() {
    t_endStepBegun = true;
    if (!platform::RunOnMainThreadAndWait(ShowCheckEnd)) ReleaseCheckRunning();
    t_endStepDone = true;
}

void SetTableBusySleep(SleepFunction sleep) {
    std::lock_guard lock(g_sleepLock);
    g_tableBusySleep = std::move(sleep);
}

}  // namespace tivoran
