/*
 * Builds the notice program's single dialog and decides its content while the constructor runs:
 * the widgets come first, then the arguments choose the version window, a notice, or nothing.
 * Whichever window is chosen is centred and shown before the constructor returns, and showsWindow_
 * tells the caller whether to run the event loop. Labels 1 and 3 send click and hover signals to
 * slots that act only in the version window, using the two addresses read from the deliverable
 * settings.
 */
#include "sorrick/notice_form.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTime>

#include "platform/deliverable_settings.h"
#include "platform/process.h"
#include "platform/qt/link_label.h"
#include "platform/qt/program_icon.h"
#include "platform/qt/title_bar.h"
#include "sorrick/own_registry.h"

namespace tivoran::sorrick {

namespace {

constexpr int kClientWidth = 269;
constexpr int kClientHeight = 152;
// Five label lines are stacked from the top, line n starting at n * 20, so the last one ends at
// 100, above the OK button at 112.
constexpr int kLineHeight = 20;

// The one Japanese font installed with the programs.
QFont FormFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("IPAexGothic"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

TForm1::TForm1(const std::vector<std::string>& arguments, QWidget* parent) : QDialog(parent) {
    BuildComponents();
    FormCreate(arguments);
}

void TForm1::BuildComponents() {
    // A dialog frame with a title but no close box or system menu: OK is the way out.
    platform::SetFixedWindow(*this, Qt::Window, {}, QSize(kClientWidth, kClientHeight));
    setWindowIcon(platform::ProgramIcon());
    setFont(FormFont(12, false));
    // WindowText is set to black, so the leave handlers, which set black again, return the link
    // labels to the form's own colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    const auto placeLine = [this](QLabel* label, int line) {
        label->setGeometry(0, line * kLineHeight, kClientWidth, kLineHeight);
        label->setAlignment(Qt::AlignCenter);
    };
    Label1 = new platform::LinkLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(FormFont(15, true));
    placeLine(Label1, 0);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeLine(Label2, 1);
    Label3 = new platform::LinkLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    placeLine(Label3, 2);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    placeLine(Label4, 3);
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    placeLine(Label5, 4);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(99, 112, 72, 25);
    // OK is the default button but never auto-default and never focused, so Return anywhere in the
    // dialog presses it.
    Button1->setDefault(true);
    Button1->setAutoDefault(false);
    Button1->setFocusPolicy(Qt::NoFocus);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Label1, &platform::LinkLabel::clicked, this, &TForm1::Label1Click);
    connect(Label1, &platform::LinkLabel::mouseEntered, this, &TForm1::Label1MouseEnter);
    connect(Label1, &platform::LinkLabel::mouseLeft, this, &TForm1::Label1MouseLeave);
    connect(Label3, &platform::LinkLabel::clicked, this, &TForm1::Label3Click);
    connect(Label3, &platform::LinkLabel::mouseEntered, this, &TForm1::Label3MouseEnter);
    connect(Label3, &platform::LinkLabel::mouseLeft, this, &TForm1::Label3MouseLeave);
}

void TForm1::FormCreate(const std::vector<std::string>& arguments) {
    QCoreApplication::setApplicationName(QString::fromUtf8(kProductName));
    arguments_ = ParseNoticeArguments(arguments);
    // The version codes are checked first because NoticeMessage has no text for them.
    if (IsVersionCode(arguments_.noticeCode)) {
        BuildVersionWindow();
        ShowCentredOnDesktop();
        return;
    }
    const auto message = NoticeMessage(arguments_.noticeCode, arguments_.noticeDetail);
    if (!message) return;  // no such notice: the window is never shown
    BuildNotice(*message);
    ShowCentredOnDesktop();
}

void TForm1::BuildVersionWindow() {
    // The settings are loaded only for the version window; a notice needs no addresses.
    const platform::DeliverableSettings settings = platform::LoadDeliverableSettings();
    productPageUrl_ = settings.productPageUrl;
    makerHomeUrl_ = settings.makerHomeUrl;

    setWindowTitle(Text(kVersionCaption));
    // The installed version comes from the value "now"; when it is missing, the unknown default
    // makes the line read Ver999.9.
    Label1->setText(Text(ProductVersionLine(ReadRegString("now", kUnknownInstalledVersion))));
    Label1->setCursor(Qt::PointingHandCursor);
    Label2->setText(Text(NoticeLine(QDate::currentDate().year())));
    Label3->setText(Text(HostNameOf(makerHomeUrl_)));
    Label3->setCursor(Qt::PointingHandCursor);
}

void TForm1::BuildNotice(const std::string& message) {
    setWindowTitle(Text(kProductName));
    const QTime now = QTime::currentTime();
    // The time when the notice was built, e.g. 9:05 shown as 09時05分.
    Label4->setText(Text(TimeOfDayText(now.hour(), now.minute())));
    Label2->setText(Text(message));
}

void TForm1::ShowCentredOnDesktop() {
    // With no primary screen, the window keeps its position but is still shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Set only here, so it is true exactly when one of the two windows was built.
    showsWindow_ = true;
    show();
}

void TForm1::Button1Click() {
    close();
}

void TForm1::Label1Click() {
    // linksActive is true only for the version codes, so in a notice the link labels neither open
    // a page nor change their look.
    if (linksActive()) platform::OpenWebPage(productPageUrl_);
}

void TForm1::Label1MouseEnter() {
    // Label1 stays bold on hover and on leave; only the colour and the underline change.
    if (linksActive()) Label1->SetLook(platform::kLinkNavy, true, true);
}

void TForm1::Label1MouseLeave() {
    if (linksActive()) Label1->SetLook(Qt::black, true, false);
}

void TForm1::Label3Click() {
    if (linksActive()) platform::OpenWebPage(makerHomeUrl_);
}

void TForm1::Label3MouseEnter() {
    // Label3 stays at normal weight: hover gives navy and an underline, and leave gives black
    // without one.
    if (linksActive()) Label3->SetLook(platform::kLinkNavy, false, true);
}

void TForm1::Label3MouseLeave() {
    if (linksActive()) Label3->SetLook(Qt::black, false, false);
}

// Escape would reject the dialog; the window has no cancel, only OK (or Enter).
void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tivoran::sorrick
