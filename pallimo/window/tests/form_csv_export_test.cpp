// The CSV button through the real save dialog, driven headless as a user would: type a name,
// save, answer the overwrite prompt. The file holds the game whose tab was active when the
// button was pressed, the worker's hold on a table refuses at once, and a failed write keeps the
// user's old file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "pallimo/check/result_files.h"
#include "pallimo/window/csv_export.h"
#include "pallimo/window/tests/form_fixture.h"
#include "testing/write_failures.h"

namespace tivoran {
namespace {
namespace fs = std::filesystem;
using platform::MessageBox;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;
using window::testing::FormTest;

constexpr int kModalTimeoutMs = 10000;

// Runs `step` on the modal window of type T once it is up (inside the exec() of the code under
// test). A window that never comes fails the test; what is left open is closed so nothing hangs.
template <typename T>
void WhenModal(std::function<void(T*)> step) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, step] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            poll->deleteLater();
            poll->stop();
            step(w);
            return;
        }
        if ((*waited += poll->interval()) < kModalTimeoutMs) return;
        poll->stop();
        poll->deleteLater();
        ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
        while (QWidget* open = QApplication::activeModalWidget()) open->close();
    });
    poll->start(5);
}

QLineEdit* NameEdit(QFileDialog* d) {
    return d->findChild<QLineEdit*>("fileNameEdit");
}

// Types the name as a user would, in the folder the dialog shows, and presses Save.
void TypeAndSave(QFileDialog* d, const std::string& name) {
    NameEdit(d)->clear();
    QTest::keyClicks(NameEdit(d), QString::fromStdString(name));
    d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
}

class CsvFormTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        for (Game g : kAllGames)
            WriteFileBytes(DataDir() + ResultFileName(g),
                           ReadFileBytes(tivoran::testing::DataPath(ResultFileName(g))));
    }
    TForm1& CreateLoaded() {
        TForm1& f = Create();
        for (Game g : kAllGames) ReloadDrawTable(nullptr, g);
        FinishCheck();
        boxes.clear();
        return f;
    }
    // The user's folder for the exports.
    std::string Export(const std::string& name) const { return exports.dir() + name; }
    std::string Expected(Game game) const {
        return window::CsvExportBytes(game, Shared().drawTables[Index(game)]);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes) texts.push_back(b.text);
        return texts;
    }
    // Presses the CSV button; `inDialog` runs while the save dialog shows the exports folder.
    void PressCsvButton(TForm1& f, std::function<void(QFileDialog*)> inDialog) {
        WhenModal<QFileDialog>([this, inDialog = std::move(inDialog)](QFileDialog* d) {
            d->setDirectory(QString::fromStdString(exports.dir()));  // the user browses there
            inDialog(d);
        });
        f.ToolButtons[3]->click();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(f.SaveDialog1->isVisible());
    }

    tivoran::testing::TempDir exports;
    const std::string written = "CSVファイルを出力しました";
    const std::string failed = "エラーが発生しました\nファイルは出力されませんでした";
    const std::string busy = "只今、データ更新中です\nファイルは出力されませんでした";
};

TEST_F(CsvFormTest, TheButtonSavesTheActiveGameUnderTheNameTyped) {
    TForm1& f = CreateLoaded();
    ASSERT_TRUE(f.ToolButtons[3]->isVisibleTo(&f));  // "csv" is on from the first run
    // The dialog's own notice is shown with the table still held, so the worker waits.
    bool heldDuringNotice = false;
    MessageBox::SetAnswerer([&](const MessageBox::Request& r) {
        boxes.push_back(r);
        heldDuringNotice = Shared().tableBusy[Index(Game::Loto6)].Held();
        return MessageBox::AnswerOk;
    });
    PressCsvButton(f, [&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "LOTO6のCSVファイルを保存する");
        EXPECT_EQ(NameEdit(d)->text(), "LOTO6");
        EXPECT_EQ(d->nameFilters(), (QStringList{"CSVファイル(*.csv)", "テキストファイル(*.txt)"}));
        EXPECT_EQ(d->selectedNameFilter(), "CSVファイル(*.csv)");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        TypeAndSave(d, "LOTO6");  // no extension typed: the dialog adds ".csv"
    });
    EXPECT_EQ(ReadFileBytes(Export("LOTO6.csv")), Expected(Game::Loto6));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{written});
    EXPECT_EQ(boxes[0].caption, "Tivoran");
    EXPECT_TRUE(heldDuringNotice);
    for (Game g : kAllGames) EXPECT_FALSE(Shared().tableBusy[Index(g)].Held());

    // Cancelled: nothing written, nothing shown.
    boxes.clear();
    PressCsvButton(f, [&](QFileDialog* d) {
        NameEdit(d)->setText("cancelled");
        d->reject();
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(Export("cancelled.csv")));
}

TEST_F(CsvFormTest, TheGameIsTheOneAskedForEvenWhenACheckTurnsTheTab) {
    TForm1& f = CreateLoaded();
    f.PageControl1->setCurrentIndex(Index(Game::Numbers4));
    PressCsvButton(f, [&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Numbers4のCSVファイルを保存する");
        EXPECT_EQ(NameEdit(d)->text(), "Numbers4");
        // A check ends meanwhile and turns to the updated game's page.
        const int width = Shared().scrollBarWidth + PageBaseWidth(Game::Loto6);
        f.SetPage(width, width - 1, Index(Game::Loto6));
        TypeAndSave(d, "Numbers4");
    });
    ASSERT_EQ(f.PageControl1->currentIndex(), Index(Game::Loto6));
    EXPECT_EQ(ReadFileBytes(Export("Numbers4.csv")), Expected(Game::Numbers4));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{written});
}

TEST_F(CsvFormTest, TheTextFilterAndTheOverwritePrompt) {
    TForm1& f = CreateLoaded();
    f.PageControl1->setCurrentIndex(Index(Game::MiniLoto));
    WriteFileBytes(Export("MiniLOTO.txt"), "old");
    PressCsvButton(f, [&](QFileDialog* d) {
        auto* types = d->findChild<QComboBox*>("fileTypeCombo");
        QTest::keyClick(types, Qt::Key_Down);  // the user picks the text filter
        ASSERT_EQ(d->selectedNameFilter(), "テキストファイル(*.txt)");
        // The name exists now: "No" keeps the dialog open, the user saves again and says "Yes".
        WhenModal<QMessageBox>([&, d](QMessageBox* prompt) {
            EXPECT_EQ(ReadFileBytes(Export("MiniLOTO.txt")), "old");
            prompt->button(QMessageBox::No)->click();
            QTimer::singleShot(0, d, [d] {
                ASSERT_TRUE(d->isVisible());
                WhenModal<QMessageBox>(
                    [](QMessageBox* again) { again->button(QMessageBox::Yes)->click(); });
                TypeAndSave(d, "MiniLOTO");
            });
        });
        TypeAndSave(d, "MiniLOTO");
    });
    EXPECT_EQ(ReadFileBytes(Export("MiniLOTO.txt")), Expected(Game::MiniLoto));
    EXPECT_FALSE(fs::exists(Export("MiniLOTO.csv")));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{written});
}

TEST_F(CsvFormTest, AFolderThatIsNotThereKeepsTheDialogOpen) {
    TForm1& f = CreateLoaded();
    PressCsvButton(f, [&](QFileDialog* d) {
        WhenModal<QMessageBox>([d](QMessageBox* warning) {
            EXPECT_TRUE(d->isVisible());
            warning->accept();
            d->reject();
        });
        TypeAndSave(d, "missing/LOTO6");
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(Export("missing")));
}

TEST_F(CsvFormTest, WhileTheWorkerRebuildsTheTableTheExportIsRefusedAtOnce) {
    TForm1& f = CreateLoaded();
    WriteFileBytes(Export("LOTO6.csv"), "old");
    ASSERT_TRUE(Shared().tableBusy[Index(Game::Loto6)].TryTake());  // the worker reloads LOTO6
    auto saveOverOld = [&](QFileDialog* d) {
        WhenModal<QMessageBox>([](QMessageBox* p) { p->button(QMessageBox::Yes)->click(); });
        TypeAndSave(d, "LOTO6.csv");
    };
    PressCsvButton(f, saveOverOld);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{busy});
    EXPECT_EQ(ReadFileBytes(Export("LOTO6.csv")), "old");
    EXPECT_TRUE(Shared().tableBusy[Index(Game::Loto6)].Held());  // still the worker's

    // The worker rebuilding another game holds nothing up.
    boxes.clear();
    ReleaseTableBusy(Game::Loto6);
    ASSERT_TRUE(Shared().tableBusy[Index(Game::MiniLoto)].TryTake());
    PressCsvButton(f, saveOverOld);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{written});
    EXPECT_EQ(ReadFileBytes(Export("LOTO6.csv")), Expected(Game::Loto6));
    EXPECT_TRUE(Shared().tableBusy[Index(Game::MiniLoto)].Held());
    ReleaseTableBusy(Game::MiniLoto);
}

TEST_F(CsvFormTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    TForm1& f = CreateLoaded();
    f.PageControl1->setCurrentIndex(Index(Game::Numbers3));
    WriteFileBytes(Export("Numbers3.csv"), "old");
    auto saveOverOld = [&](QFileDialog* d) {
        WhenModal<QMessageBox>([](QMessageBox* p) { p->button(QMessageBox::Yes)->click(); });
        TypeAndSave(d, "Numbers3.csv");
    };
    {
        // The disk fills up part-way through the file.
        tivoran::testing::FileSizeLimit limit(16 * 1024);
        PressCsvButton(f, saveOverOld);
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{failed});
    EXPECT_EQ(ReadFileBytes(Export("Numbers3.csv")), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(exports.path()), {}), 1);
    EXPECT_FALSE(Shared().tableBusy[Index(Game::Numbers3)].Held());

    boxes.clear();
    tivoran::testing::UnwritableFolder folder(exports.path());
    if (!folder.Effective()) GTEST_SKIP() << "this user can write into any folder";
    PressCsvButton(f, saveOverOld);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{failed});
    EXPECT_EQ(ReadFileBytes(Export("Numbers3.csv")), "old");
    EXPECT_FALSE(Shared().tableBusy[Index(Game::Numbers3)].Held());
}

}  // namespace
}  // namespace tivoran
