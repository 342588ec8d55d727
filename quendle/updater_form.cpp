#include "quendle/updater_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/deliverable_settings.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/program_icon.h"
#include "platform/qt/title_bar.h"
#include "platform/registry.h"

namespace tivoran::quendle {
namespace {

constexpr int kClientWidth = 374;
constexpr int kClientHeight = 181;
// How long a closed window waits for a stopped worker before the program ends anyway. The
// worker's reads end within moments of the stop request; this only bounds a surprise.
constexpr int kCloseWaitStepMs = 20;
constexpr int kCloseWaitSteps = 500;

// The one Japanese font installed with the programs.
QFont FormFont(int pixelSize) {
    QFont font(QStringLiteral("IPAexGothic"));
    font.setPixelSize(pixelSize);
    return font;
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QLabel* CentredLabel(QWidget* parent, const char* name, int top, int height) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(0, top, kClientWidth, height);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* FormButton(QWidget* parent, const char* name, const QString& text, int left) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 126, 89, 28);
    return button;
}

}  // namespace

TForm1::TForm1(const std::vector<std::string>& arguments, QWidget* parent) : QWidget(parent) {
    BuildComponents();
    FormCreate(arguments);
}

TForm1::~TForm1() {
    // A worker that outlives the window finds nobody to show its steps to.
    link_->receiver = nullptr;
}

void TForm1::BuildComponents() {
    // System menu, minimise and close boxes; no maximise box.
    platform::SetFixedWindow(*this, Qt::Window,
                             {.systemMenu = true, .minimize = true, .close = true},
                             QSize(kClientWidth, kClientHeight));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowIcon(platform::ProgramIcon());
    setFont(FormFont(12));

    Label1 = CentredLabel(this, "Label1", 26, 23);
    Label1->setFont(FormFont(15));
    Label2 = CentredLabel(this, "Label2", 63, 18);
    Label2->setText(Text(kReadyStatus));
    Label3 = CentredLabel(this, "Label3", 103, 14);
    Label3->setFont(FormFont(11));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(26, 82, 321, 18);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    Button1 = FormButton(this, "Button1", QStringLiteral("Start"), 92);
    Button2 = FormButton(this, "Button2", QStringLiteral("Cancel"), 198);
    Button3 = FormButton(this, "Button3", QStringLiteral("終了"), 146);
    Button4 = FormButton(this, "Button4", QStringLiteral("中止"), 146);
    Button1->setDefault(true);
    Button3->hide();
    Button4->hide();
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

void TForm1::FormCreate(const std::vector<std::string>& arguments) {
    // The product's values from one reading of the hive: a locked hive is waited for once.
    run_ = PrepareUpdateRun(arguments, platform::AppDir(), platform::ReadRegStringsFromOneReading(),
                            platform::LoadDeliverableSettings);
    if (!run_) return;  // no such product: nothing was read, nothing is shown
    link_->receiver = this;
    Label1->setText(Text(StartTitle(run_->entry->displayName)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::ShowOnly(QPushButton* button) {
    for (QPushButton* b : {Button1, Button2, Button3, Button4}) b->setVisible(b == button);
    button->setDefault(true);
    button->setFocus();
}

void TForm1::Button1Click() {
    if (!run_ || threadStarted_) return;
    ShowOnly(Button4);
    Label2->setText(Text(kConnectingStatus));
    QCoreApplication::processEvents();  // the new state is painted before the worker starts
    threadStarted_ = true;
    auto* thread = new HttpThread(run_, link_);
    thread->FreeOnTerminate = true;
    thread->Resume();
}

void TForm1::Button2Click() {
    close();
}

void TForm1::Button3Click() {
    close();
}

void TForm1::Button4Click() {
    AskWorkerToStop();
    finished_ = true;
}

void TForm1::AskWorkerToStop() {
    run_->stopRequested.store(true);
    ShowOnly(Button3);
}

void TForm1::ApplyStatus(const StatusChange& change) {
    if (change.label1) Label1->setText(Text(*change.label1));
    if (change.label2) Label2->setText(Text(*change.label2));
    if (change.label3) Label3->setText(Text(*change.label3));
    if (change.showProgress) {
        ProgressBar1->setRange(0, change.progressMax);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    }
    if (change.progressPosition) ProgressBar1->setValue(*change.progressPosition);
    if (change.finish) {
        ShowOnly(Button3);
        finished_ = true;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closedForGood_ || !run_) {
        event->accept();
        return;
    }
    event->ignore();
    if (threadStarted_ && !finished_) {
        // A run is still going on: it is stopped, and the window stays until it has ended.
        AskWorkerToStop();
        return;
    }
    if (threadStarted_ && !run_->workerEnded.load()) {
        // Stopped with 中止 but still ending: the close completes once the worker is gone, so
        // that "temp.exe" is not deleted under it nor the product started before it is done.
        CloseWhenWorkerEnded();
        return;
    }
    RunCloseActions();
    event->accept();
}

void TForm1::EndOnSignal() {
    if (!run_ || closedForGood_) return;
    endingOnSignal_ = true;
    if (threadStarted_ && !run_->workerEnded.load()) {
        // The download stops; "temp.exe" goes once the worker has written its last byte.
        run_->stopRequested.store(true);
        CloseWhenWorkerEnded();
        return;
    }
    RunCloseActions();
    close();
}

void TForm1::CloseWhenWorkerEnded() {
    hide();
    if (closeWait_) return;
    closeWait_ = new QTimer(this);
    connect(closeWait_, &QTimer::timeout, this, [this] {
        if (!run_->workerEnded.load() && ++closeWaitTicks_ < kCloseWaitSteps) return;
        closeWait_->stop();
        RunCloseActions();
        close();
    });
    closeWait_->start(kCloseWaitStepMs);
}

void TForm1::RunCloseActions() {
    closedForGood_ = true;
    link_->receiver = nullptr;
    const std::string temp = run_->TempPath();
    if (platform::FileOps::Exists(temp)) platform::FileOps::Delete(temp);
    if (run_->restartOnClose.load() && !endingOnSignal_)
        platform::StartDetached(run_->ProgramPath(), {});
    emit programEnds();
}

}  // namespace tivoran::quendle
