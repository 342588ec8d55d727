// The fixture of the TForm1 tests: a private data folder with the four result files, a fake
// registry, recorded message boxes and program starts, and the form's environment seams.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/window/pallimo_form.h"
#include "pallimo/window/tests/fake_registry.h"
#include "platform/process.h"
#include "platform/qt/message_box.h"
#include "platform/qt/tray_icon.h"
#include "platform/thread.h"
#include "testing/test_profile.h"

namespace tivoran::window::testing {

using platform::MessageBox;

// A worker that is never started, for steps of the check cycle that run on the test's thread.
class IdleWorker : public platform::WorkerThread {
  public:
    IdleWorker() : WorkerThread(true) {}

  protected:
    void Execute() override {}
};

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(DataDir());
        for (Game g : kAllGames)
            tivoran::testing::WriteFileBytes(DataDir() + ResultFileName(g), "");
        MessageBox::SetAnswerer([this](const MessageBox::Request& r) {
            boxes.push_back(r);
            return nextAnswer;
        });
        platform::SetLaunchRecorder([this](const platform::LaunchRecord& r) {
            launches.push_back(r);
            return true;
        });
        platform::TrayIcon::SetAvailabilityForTesting(true);
        ResetShared();
    }
    void TearDown() override {
        form.reset();
        MessageBox::ClearTestAnswers();
        platform::SetLaunchRecorder(nullptr);
        platform::TrayIcon::SetAvailabilityForTesting(std::nullopt);
    }
    static void ResetShared() {
        SharedState& s = Shared();
        s.checkRunning = false;
        s.initialLoad = false;
        s.newDataAlert = false;
        s.forceUpdate = false;
        s.windowShown = false;
        s.checkMode = 0;
    }

    std::string AppDataDir() const { return dir.dir() + "data/"; }
    std::string DataDir() const { return AppDataDir() + "QuillmossSoft/K-PALLIMO/"; }

    FormEnvironment Environment() {
        FormEnvironment env;
        env.registry = registry.Access();
        env.clock = [this] { return now; };
        env.screenMetrics = [this] {
            ScreenMetrics m;
            m.workWidth = 1280;
            m.workHeight = 1024;
            m.vScrollWidth = scrollBarWidth;
            return m;
        };
        env.startCheckThread = [this] { ++threadsStarted; };
        env.terminateCheckThread = [this] { ++terminateRequests; };
        env.deliverable = [] {
            platform::DeliverableSettings d;
            d.productPageUrl = "http://127.0.0.1:1/product.html";
            d.bankPageUrl = "http://127.0.0.1:1/takarakuji/index.html";
            d.makerHomeUrl = "http://127.0.0.1:1/";
            return d;
        };
        env.isThemeActive = [] { return true; };
        env.appDir = dir.dir() + "app/";
        env.appDataDir = AppDataDir();
        env.startupPollMs = 1;
        env.trayGraceMs = trayGraceMs;
        return env;
    }

    TForm1& Create() {
        form = std::make_unique<TForm1>(Environment());
        form->FormCreate();
        return *form;
    }
    // A resident run that checks on no schedule of its own, on a desktop without a tray.
    void ResidentWithoutTrayAndSchedule() {
        platform::TrayIcon::SetAvailabilityForTesting(false);
        for (const char* name : {"win", "kid", "in1", "in2"}) registry.Set(name, "0");
        registry.Set("mod", "1");
    }
    // The worker's end step as far as the window sees it.
    void FinishCheck() {
        Shared().initialLoad = false;
        form->SetCheckButtonImage(1);
        form->SetCheckMenuEnabled(true);
        Shared().checkRunning = false;
    }

    tivoran::testing::TempDir dir;
    FakeRegistry registry;
    int now = 1200;
    int trayGraceMs = 10000;
    int scrollBarWidth = 16;
    int threadsStarted = 0, terminateRequests = 0;
    std::vector<MessageBox::Request> boxes;
    MessageBox::Answer nextAnswer = MessageBox::AnswerOk;
    std::vector<platform::LaunchRecord> launches;
    std::unique_ptr<TForm1> form;
};

}  // namespace tivoran::window::testing
