#include "quendle/http_thread.h"

#include "platform/file_ops.h"
#include "platform/signature.h"
#include "quendle/program_install.h"
#include "quendle/update_download.h"
#include "quendle/version_list.h"

namespace tivoran::quendle {

HttpThread::HttpThread(std::shared_ptr<UpdateRun> run, std::shared_ptr<StatusLink> link)
    : WorkerThread(true), run_(std::move(run)), link_(std::move(link)) {
    facts_.name = run_->entry->displayName;
}

bool HttpThread::StopRequested() const {
    return Terminated() || run_->stopRequested.load();
}

void HttpThread::Step(StatusStep step) {
    const StatusChange change = StatusChangeFor(step, facts_);
    Synchronize([link = link_, change] {
        if (link->receiver) link->receiver->ApplyStatus(change);
    });
}

void HttpThread::Execute() {
    try {
        Run();
    } catch (...) {
        // Every run ends with a final step, also one that failed in an unforeseen way.
        try {
            Step(StatusStep::DownloadError);
        } catch (...) {
        }
    }
    run_->workerEnded.store(true);
}

bool HttpThread::ReadVersionList(std::string& list, int& server) {
    const auto stop = [this] { return StopRequested(); };
    for (server = 0; server < 2; ++server) {
        list = DownloadText(run_->versionListUrls[server], run_->connection, stop);
        if (IsValidVersionList(list)) return true;
    }
    return false;
}

void HttpThread::Run() {
    std::string list;
    int server = 0;
    if (!ReadVersionList(list, server)) {
        // A stop during the fetches leaves no valid list either; it was asked for.
        Step(StopRequested() ? StatusStep::Aborted : StatusStep::ConnectFailed);
        return;
    }
    if (StopRequested()) {
        Step(StatusStep::Aborted);
        return;
    }
    const auto listed = ListedVersion(list, run_->entry->versionListPosition);
    if (!listed) {
        Step(StatusStep::ConnectFailed);  // the list does not hold this product's version
        return;
    }
    facts_.verText = VerText(listed->version);
    if (listed->version <= run_->installedVersion) {
        Step(StatusStep::UpToDate);
        Step(StatusStep::Finished);
        return;
    }
    Update(server, listed->digits);
}

void HttpThread::Update(int server, const std::string& versionDigits) {
    const auto stop = [this] { return StopRequested(); };
    Step(StatusStep::DownloadStart);
    // Without the maker's key nothing downloaded could be trusted: nothing is fetched.
    const auto key = platform::ParseSigningPublicKey(run_->updateKey);
    if (!key) {
        Step(StatusStep::DownloadError);
        return;
    }
    const std::string programUrl =
        DownloadText(run_->programUrlFileUrls[server], run_->connection, stop);
    if (StopRequested()) {
        Step(StatusStep::Aborted);
        return;
    }

    FileProgress progress;
    progress.started = [this](long long total) {
        facts_.total = total;
        facts_.received = 0;
        Step(StatusStep::StartProgress);
    };
    progress.advanced = [this](long long received, long long) {
        facts_.received = received;
        Step(StatusStep::Progress);
    };
    // The signature must be the maker's for this product and exactly the release listed, the
    // one found newer than the installed version: the file alone would let anyone on the path
    // put an older release, or another product's program, in its place.
    FileDownload download =
        DownloadFile(programUrl, run_->connection, stop, run_->TempPath(), progress,
                     SignedReleaseHead(run_->entry->productKey, versionDigits));
    if (download.outcome == FileDownloadOutcome::Error) {
        Step(StatusStep::DownloadError);
        return;
    }
    if (download.outcome == FileDownloadOutcome::Failed) {
        Step(StatusStep::Aborted);
        return;
    }

    const std::string signature = DownloadSignature(programUrl, run_->connection, stop);
    if (StopRequested()) {
        Step(StatusStep::Aborted);
        return;
    }
    if (!platform::VerifyDetachedSignature(download.message, signature, *key)) {
        platform::FileOps::Delete(run_->TempPath());
        Step(StatusStep::DownloadError);
        return;
    }
    Step(StatusStep::DownloadComplete);

    if (!InstallProgramFile(run_->ProgramPath(), download.File())) {
        run_->restartOnClose.store(false);
        Step(StatusStep::ProductRunning);
    }
    Step(StatusStep::Finished);
}

}  // namespace tivoran::quendle
