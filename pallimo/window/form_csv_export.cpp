// TForm1's CSV export: the save dialog for the active tab's game, the refusal while the worker
// rebuilds that game's table, and the four writers with their closing notice.
#include <QFile>
#include <QFileDialog>
#include <QTabWidget>
#include <cstddef>

#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/window/csv_export.h"
#include "pallimo/window/csv_save_dialog.h"
#include "pallimo/window/pallimo_form.h"

namespace tivoran {

namespace {
constexpr int kDataBusyNotice = 2, kExportFailedNotice = 3, kExportWrittenNotice = 4;

// Holds a game's TableBusy flag, taken without waiting, until the writer has returned.
class TableBusyTry {
  public:
    explicit TableBusyTry(Game game) : game_(game), held_(TryTakeTableBusy(game)) {}
    ~TableBusyTry() {
        if (held_) ReleaseTableBusy(game_);
    }
    TableBusyTry(const TableBusyTry&) = delete;
    TableBusyTry& operator=(const TableBusyTry&) = delete;
    bool held() const { return held_; }

  private:
    Game game_;
    bool held_;
};
}  // namespace

void TForm1::ToolButton3Click() {
    if (!DataWindowBuilt()) return;  // the button is on the data window
    const int page = PageControl1->currentIndex();
    if (page < 0 || page >= static_cast<int>(kAllGames.size())) return;
    // The game is fixed now: a check may turn the page while the dialog is open, and the file
    // must hold the game that the dialog's title and name offered.
    const Game game = kAllGames[static_cast<std::size_t>(page)];
    const QString name = QString::fromUtf8(GameName(game));
    // Made once, at the first export: it keeps the folder and the type chosen for the next.
    if (!SaveDialog1) SaveDialog1 = new window::CsvSaveDialog(this);
    SaveDialog1->setWindowTitle(name + QStringLiteral("のCSVファイルを保存する"));
    SaveDialog1->selectFile(name);
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = SaveDialog1->selectedFiles();
    if (files.isEmpty()) return;
    const std::string path = QFile::encodeName(files.first()).toStdString();

    // The worker rebuilds this table now: refuse at once, the export never waits.
    const TableBusyTry busy(game);
    if (!busy.held()) {
        ShowNotice(kDataBusyNotice, 0);
        return;
    }
    using Writer = void (TForm1::*)(const std::string&);
    const Writer writers[4] = {&TForm1::ExportLoto6Csv, &TForm1::ExportMiniLotoCsv,
                               &TForm1::ExportNumbers4Csv, &TForm1::ExportNumbers3Csv};
    (this->*writers[Index(game)])(path);
}

void TForm1::ExportLoto6Csv(const std::string& path) {
    ExportCsv(Game::Loto6, path);
}
void TForm1::ExportMiniLotoCsv(const std::string& path) {
    ExportCsv(Game::MiniLoto, path);
}
void TForm1::ExportNumbers4Csv(const std::string& path) {
    ExportCsv(Game::Numbers4, path);
}
void TForm1::ExportNumbers3Csv(const std::string& path) {
    ExportCsv(Game::Numbers3, path);
}

void TForm1::ExportCsv(Game game, const std::string& path) {
    // The flag is held, so the worker leaves this table alone until the notice is dismissed.
    const bool written = window::WriteCsvExport(game, Shared().drawTables[Index(game)], path);
    ShowNotice(written ? kExportWrittenNotice : kExportFailedNotice, 0);
}

}  // namespace tivoran
