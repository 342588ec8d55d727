// SaveDialog1, the save dialog of the CSV export: the CSV and text filters with the CSV one
// preselected, a default extension that follows the chosen filter, the prompt before an existing
// file is overwritten, and a folder that must exist before the dialog closes.
#pragma once

#include <QFileDialog>

namespace tivoran::window {

class CsvSaveDialog : public QFileDialog {
    Q_OBJECT
  public:
    explicit CsvSaveDialog(QWidget* parent);

    void accept() override;
};

}  // namespace tivoran::window
