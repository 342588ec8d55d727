// HttpThread: the updater's worker. One run per object: read the VersionList (MainServer, then
// MirrorServer), compare the product's listed version with the installed one, and when the server
// is ahead fetch the ProgramUrlFile, download the program file into "temp.exe", check its
// signature (over the product, the listed version and the file) against the UpdateKey and put it
// in place of the program. Every change of the window
// is a status step run on the main thread while the worker waits.
#pragma once

#include <memory>
#include <string>

#include "platform/thread.h"
#include "quendle/status_steps.h"
#include "quendle/update_run.h"

namespace tivoran::quendle {

// Where the status steps go. Read and written on the main thread only (the steps run there), so
// a window that goes away first simply sets `receiver` to null and no step reaches it.
class StatusReceiver {
  public:
    virtual ~StatusReceiver() = default;
    virtual void ApplyStatus(const StatusChange& change) = 0;
};
struct StatusLink {
    StatusReceiver* receiver = nullptr;
};

class HttpThread : public platform::WorkerThread {
  public:
    HttpThread(std::shared_ptr<UpdateRun> run, std::shared_ptr<StatusLink> link);

  protected:
    void Execute() override;

  private:
    void Run();
    bool StopRequested() const;
    void Step(StatusStep step);
    // The VersionList from MainServer, else MirrorServer; false when neither has a valid one.
    bool ReadVersionList(std::string& list, int& server);
    // Downloads, verifies against the listed release and installs; runs the final step itself.
    void Update(int server, const std::string& versionDigits);

    std::shared_ptr<UpdateRun> run_;
    std::shared_ptr<StatusLink> link_;
    StatusFacts facts_;
};

}  // namespace tivoran::quendle
