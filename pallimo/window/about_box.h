// TAboutBox, pallimo's version dialog: the program's icon, the product name (a link to the
// product's page), the version, the notice line and the maker's host (a link to the maker's
// home page). It is modeless, shows itself on the first tick of its timer, fades in and out
// where the settings ask for it, and gives the opener its controls back when OK is pressed.
// Which texts, where and which fade steps: about_box_rules.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <string>

#include "pallimo/window/about_box_rules.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace tivoran::platform {
class LinkLabel;
}

namespace tivoran {

// What the dialog takes from its opener and its surroundings; tests put in their own.
struct AboutBoxEnvironment {
    bool fromOptions = false;  // AboutFromOptions: centred on the main window, not the desktop
    window::FadePlan fade;
    std::function<void()> giveBack;        // OK gives the opener its controls back
    std::function<void(int kind)> launch;  // LaunchTarget(kind, "")
    std::function<int()> currentYear;      // the clock of the notice line
    std::string makerHomeUrl;              // its host is shown as the address
    std::function<window::AboutRect()> desktop, mainWindow;
    QPointer<QWidget> stackAbove;  // kept above this window (the options dialog)
    QIcon icon;                    // the application's icon
};

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(AboutBoxEnvironment environment);
    ~TAboutBox() override;

    // The published handlers.
    void FormCreate();
    void Timer1Timer();
    void OKButtonClick();
    void ProductNameMouseEnter();
    void ProductNameMouseLeave();
    void ProductNameClick();
    void CommentsMouseEnter();
    void CommentsMouseLeave();
    void CommentsClick();

    // One pass of the running fade; the fade's zero-interval timer calls it, so that pending
    // events run between two passes without a nested event loop.
    void FadeStep();
    const window::AboutFade& fade() const { return fade_; }

    // Components, by their names.
    QWidget* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    platform::LinkLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Copyright = nullptr;
    platform::LinkLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;
    QTimer* Timer1 = nullptr;

  protected:
    // OK is the one way out: a close from the window system goes the way of OK, and Escape
    // does nothing.
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

  private:
    void BuildComponents();
    void ApplyAlpha(int alpha);
    void Finish();

    AboutBoxEnvironment env_;
    window::AboutFade fade_;
    QTimer* fadeTimer_ = nullptr;
    bool finished_ = false;
};

// The open dialog from its creation until it is freed, else null.
extern TAboutBox* AboutBox;
// The open dialog was opened from the options dialog (else from the tray menu).
extern bool AboutFromOptions;

// The options dialog's "バージョン情報": disables `optionsDialog` and opens the version dialog
// centred on the main window; the dialog's OK enables the options dialog again. While a version
// dialog is open already it only leaves the options dialog enabled.
void ShowAboutBox(QWidget* optionsDialog);

// The program's surroundings for a dialog opened from the options (true) or the tray (false);
// the opener adds what gives its controls back.
AboutBoxEnvironment ProgramAboutBoxEnvironment(bool fromOptions);
// Sets AboutFromOptions and creates the dialog into AboutBox; the dialog shows itself.
void OpenAboutBox(AboutBoxEnvironment environment);

}  // namespace tivoran
