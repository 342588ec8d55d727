// The updater window: the product's title line, a status line, the progress bar with its
// percentage, and Start / Cancel / 終了 / 中止. Its command line chooses the product while the
// form is created; Start runs one HttpThread whose status steps change the window. Closing the
// window deletes "temp.exe" and starts the product again, unless replacing it failed; a
// termination signal ends it the same way but starts nothing.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "quendle/http_thread.h"
#include "quendle/update_run.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tivoran::quendle {

class TForm1 : public QWidget, public StatusReceiver {
    Q_OBJECT
  public:
    // `arguments` are the command-line arguments after the program name.
    explicit TForm1(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // False when the arguments select no product: the program ends without a window.
    bool selectsProduct() const { return run_ != nullptr; }
    const UpdateRun* run() const { return run_.get(); }
    bool finished() const { return finished_; }
    // The close actions have run (the program ends now).
    bool closedForGood() const { return closedForGood_; }
    // A termination signal: a running worker is stopped and waited for, then the window closes
    // as after 終了 but starts nothing (the session is ending; the user closed nothing).
    void EndOnSignal();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;  // Start
    QPushButton* Button2;  // Cancel
    QPushButton* Button3;  // 終了
    QPushButton* Button4;  // 中止

  signals:
    // The close actions have run: the program ends.
    void programEnds();

  public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildComponents();
    void FormCreate(const std::vector<std::string>& arguments);
    void ApplyStatus(const StatusChange& change) override;
    void ShowOnly(QPushButton* button);
    void AskWorkerToStop();
    void CloseWhenWorkerEnded();
    void RunCloseActions();

    std::shared_ptr<UpdateRun> run_;
    std::shared_ptr<StatusLink> link_ = std::make_shared<StatusLink>();
    bool threadStarted_ = false;
    bool finished_ = false;
    bool closedForGood_ = false;
    bool endingOnSignal_ = false;
    QTimer* closeWait_ = nullptr;
    int closeWaitTicks_ = 0;
};

}  // namespace tivoran::quendle
