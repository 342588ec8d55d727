#include "pallimo/window/csv_save_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace tivoran::window {

namespace {
const char* const kCsvFilter = "CSVファイル(*.csv)";
const char* const kTextFilter = "テキストファイル(*.txt)";
}  // namespace

CsvSaveDialog::CsvSaveDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName("SaveDialog1");
    // The dialog of our own, on every desktop: the same texts, prompts and checks everywhere.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters({QString::fromUtf8(kCsvFilter), QString::fromUtf8(kTextFilter)});
    setDefaultSuffix(QStringLiteral("csv"));
    // A name typed without an extension takes the one of the filter shown.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        setDefaultSuffix(filter == QString::fromUtf8(kTextFilter) ? QStringLiteral("txt")
                                                                  : QStringLiteral("csv"));
    });
    setSizeGripEnabled(true);
}

void CsvSaveDialog::accept() {
    // A name in a folder that does not exist keeps the dialog open, so the user can correct it.
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                 "correct directory name was given.")
                                     .arg(chosen.absolutePath()));
            return;
        }
    }
    QFileDialog::accept();
}

}  // namespace tivoran::window
