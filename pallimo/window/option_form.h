// TForm2, the options dialog "オプション設定": nine pages of check boxes, combo boxes and
// fields that show the running settings, the enable rules that the handlers apply while the
// user works, the install test of a sister option as soon as it is ticked, and the buttons.
// Modeless, created anew each time, freed when it closes. Saving is SaveOptions (plain C++);
// the dialog copies its controls in and out.
#pragma once

#include <QDialog>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "pallimo/check/running_settings.h"
#include "pallimo/window/options_save.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tivoran::window {

// What the dialog takes from the program; the opener fills it, tests put in their own.
struct OptionsEnvironment {
    RunningSettings* settings = nullptr;
    std::atomic<bool>* restartRequested = nullptr;
    int osLevel = 5;
    std::function<void(const std::string& name, const std::string& value)> write;
    std::function<void(bool on)> setStartupEntry;
    std::function<bool()> startupEntryExists;
    std::function<bool(const std::string& path)> fileExists;
    std::function<void()> applyToolbarOptions;
    std::function<bool(int sisterIndex, bool showMessage)> checkSisterProgram;
    std::function<bool(int kind, const std::string& parameters)> launchTarget;
    // The dialog is done: control goes back to the data window it hid (`hidDataWindow`, the
    // opener's OptionsHidMainWindow) or to the tray it was opened from; the opener decides how.
    std::function<void(bool hidDataWindow)> giveBack;
    std::function<void()> closeDataWindow;
    // The data window's frame, for centring the dialog over it.
    std::function<QRect()> dataWindowFrame;
    // The sound-file chooser; nullopt when the user cancels. Empty: the WAVE file dialog.
    std::function<std::optional<std::string>(QWidget* parent)> chooseSoundFile;
    // Opens the version dialog over the disabled options dialog; that dialog's OK enables
    // Form2 again. Empty while there is no version dialog: the button stays hidden.
    std::function<void()> openVersionDialog;
};

// The file dialog of 参照: one filter "WAVEファイル(*.wav)", an existing file only.
std::optional<std::string> ChooseWaveFile(QWidget* parent);

}  // namespace tivoran::window

namespace tivoran {

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(window::OptionsEnvironment environment);
    ~TForm2() override;

    // Fills the controls from the running settings, letting each handler run as its box turns on.
    void FormCreate();

    void Button1Click();  // OK
    void Button2Click();  // キャンセル
    void Button3Click();  // 適用
    void Button4Click();  // ヘルプ
    void Button5Click();  // 参照
    void Button6Click();  // バージョン情報
    void CheckBox4Click();
    void CheckBox5Click();
    void ComboBox2Change();
    void CheckBox6Click();
    void CheckBox7Click();
    // CheckBox18Click to CheckBox37Click: the install test of the box's sister program.
    void SisterCheckBoxClick(int n);
    void SaveOptions();

    // The controls as they stand, for SaveOptions.
    window::OptionsControls Controls() const;

    // Components, by their names.
    QTabWidget* PageControl1 = nullptr;
    std::array<QWidget*, 10> TabSheets{};     // [1] .. [9]
    std::array<QCheckBox*, 38> CheckBoxes{};  // [1] .. [37]
    std::array<QComboBox*, 8> ComboBoxes{};   // [1] .. [7]
    std::array<QLabel*, 21> Labels{};         // [1] .. [9], [20]
    std::array<QGroupBox*, 6> GroupBoxes{};   // [1] .. [5]
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    std::array<QPushButton*, 7> Buttons{};  // [1] .. [6]

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc presses キャンセル

  private:
    void BuildComponents();
    void BuildGeneralPage();
    void BuildSchedulePage();
    void BuildConnectionPage();
    void BuildToolbarPage();
    void BuildSisterPage(int page, const char* name, int firstBox);
    void BuildButtons();
    QCheckBox* MakeCheckBox(QWidget* parent, int n, const QString& caption, int x, int y);
    QComboBox* MakeComboBox(QWidget* parent, int n, const QStringList& items, int x, int y,
                            int width);
    QLabel* MakeLabel(QWidget* parent, int n, const QString& caption, int x, int y);
    void ConnectHandlers();
    // The daily window's four combo boxes and their labels.
    void SetTimeWindowEnabled(bool enabled);
    // Saves; a failing write is shown and answers false.
    bool TrySave();
    // The data window, or the tray menu's entries, come back: every way out ends here.
    void GiveBack();
    void CloseDialog();

    window::OptionsEnvironment env_;
    bool closingByButton_ = false;
};

// The open options dialog (null while none is open); the version dialog's OK enables it again.
extern TForm2* Form2;
// Set by the opener when the data window was visible and was hidden for the dialog.
extern bool OptionsHidMainWindow;

}  // namespace tivoran
