// sorrick's one window: a notice with the time of day, or the version window with two links.
// Which one, if any, its command line decides while the form is created.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "sorrick/notice_texts.h"

class QLabel;
class QPushButton;

namespace tivoran::platform {
class LinkLabel;
}

namespace tivoran::sorrick {

using platform::LinkLabel;

class TForm1 : public QDialog {
    Q_OBJECT
  public:
    // `arguments` are the command-line arguments after the program name. The form sets itself
    // up and shows itself when the arguments select a window.
    explicit TForm1(const std::vector<std::string>& arguments, QWidget* parent = nullptr);

    // False when the arguments select no window: the program ends without one.
    bool showsWindow() const { return showsWindow_; }
    const NoticeArguments& arguments() const { return arguments_; }

    LinkLabel* Label1;
    QLabel* Label2;
    LinkLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QPushButton* Button1;

  public slots:
    void Button1Click();
    void Label1Click();
    void Label1MouseEnter();
    void Label1MouseLeave();
    void Label3Click();
    void Label3MouseEnter();
    void Label3MouseLeave();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildComponents();
    void FormCreate(const std::vector<std::string>& arguments);
    void BuildVersionWindow();
    void BuildNotice(const std::string& message);
    void ShowCentredOnDesktop();
    bool linksActive() const { return IsVersionCode(arguments_.noticeCode); }

    NoticeArguments arguments_;
    bool showsWindow_ = false;
    std::string productPageUrl_;
    std::string makerHomeUrl_;
};

}  // namespace tivoran::sorrick
