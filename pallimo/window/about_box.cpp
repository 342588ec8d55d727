/*
 * Builds the version dialog's widgets on top of the widget-free rules in about_box_rules. The
 * constructor lays out fixed-pixel components and fills in their texts from the environment. A
 * single-shot timer then places and shows the dialog on the next turn of the event loop. Each fade
 * pass is a zero-interval single-shot timer that applies one alpha from AboutFade and re-arms
 * itself. OK, a window-system close and the end of the fade-out all lead to Finish. Finish runs
 * once, gives the opener its controls back through giveBack and closes the dialog, which deletes
 * it.
 */
#include "pallimo/window/about_box.h"

#include <QtWidgets/qdrawutil.h>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "pallimo/window/notices.h"
#include "pallimo/window/settings.h"
#include "platform/deliverable_settings.h"
#include "platform/qt/link_label.h"
#include "platform/qt/title_bar.h"

namespace tivoran {

// Cleared by ~TAboutBox only while it still points at that dialog, so a dialog stored here later
// is left alone.
TAboutBox* AboutBox = nullptr;
bool AboutFromOptions = false;

namespace {

// Form design, in pixels (the form is not scaled).
constexpr int kClientWidth = 294, kClientHeight = 204;
constexpr int kCentredLabelLeft = 2, kCentredLabelWidth = 275;
constexpr int kProductPageKind = 7, kMakerHomeKind = 9;  // LaunchKinds

// Families are tried in order. A pixel size rather than a point size keeps the text in step with
// the pixel-based geometry below.
QFont FormFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("メイリオ"), QStringLiteral("Meiryo"), QStringLiteral("IPAexGothic")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Turns the UTF-8 texts built by the rules into QStrings.
QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// TPanel with a lowered outer and a raised inner bevel, in the form's colour.
class BevelPanel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // A 1-pixel sunken bevel on the full rect, then a 1-pixel raised one inset by a pixel. Neither
    // call is given a fill brush, so only the edges are drawn.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        qDrawShadePanel(&p, rect(), palette(), true, 1);
        qDrawShadePanel(&p, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

}  // namespace

// fade_ may read env_.fade because env_ is declared first in the class, and members are
// initialised in declaration order. BuildComponents must come before FormCreate, which writes into
// the components it creates.
TAboutBox::TAboutBox(AboutBoxEnvironment environment)
    : QDialog(nullptr), env_(std::move(environment)), fade_(env_.fade) {
    setObjectName(QStringLiteral("AboutBox"));
    BuildComponents();
    FormCreate();
}

TAboutBox::~TAboutBox() {
    if (AboutBox == this) AboutBox = nullptr;
}

void TAboutBox::BuildComponents() {
    // A tool window with a caption and neither a close box nor a system menu.
    platform::SetFixedWindow(*this, Qt::Tool, {}, QSize(kClientWidth, kClientHeight));
    // The close() in Finish therefore deletes the dialog; AboutBox is reset in the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFont(FormFont(12));
    // Forces black label text whatever the theme; the links' mouse-leave looks return to the same
    // black.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 279, 152);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(54, 22, 32, 32);
    // Stretches whatever pixmap FormCreate sets to the 32×32 box.
    ProgramIcon->setScaledContents(true);

    ProductName = new platform::LinkLabel(Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setFont(FormFont(16, true));
    ProductName->setCursor(Qt::PointingHandCursor);
    // Only positioned here; its size comes from adjustSize once FormCreate has set the text.
    ProductName->move(96, 24);

    Version = new QLabel(QStringLiteral("Version"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    Version->move(105, 46);
    Version->adjustSize();

    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(FormFont(15));
    Label1->move(151, 43);

    Copyright = new QLabel(Panel1);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Copyright->setGeometry(kCentredLabelLeft, 79, kCentredLabelWidth, 20);

    Comments = new platform::LinkLabel(Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Comments->setWordWrap(true);
    Comments->setCursor(Qt::PointingHandCursor);
    Comments->setGeometry(kCentredLabelLeft, 108, kCentredLabelWidth, 36);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(110, 167, 75, 25);
    // Makes Enter press OK.
    OKButton->setDefault(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single-shot: Timer1Timer runs exactly once per start.
    Timer1->setInterval(1);
    Timer1->setSingleShot(true);
    // No pacing: the next pass comes as soon as the pending events have run.
    fadeTimer_ = new QTimer(this);
    fadeTimer_->setInterval(0);
    fadeTimer_->setSingleShot(true);

    connect(Timer1, &QTimer::timeout, this, &TAboutBox::Timer1Timer);
    connect(fadeTimer_, &QTimer::timeout, this, &TAboutBox::FadeStep);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    connect(ProductName, &platform::LinkLabel::clicked, this, &TAboutBox::ProductNameClick);
    connect(ProductName, &platform::LinkLabel::mouseEntered, this,
            &TAboutBox::ProductNameMouseEnter);
    connect(ProductName, &platform::LinkLabel::mouseLeft, this, &TAboutBox::ProductNameMouseLeave);
    connect(Comments, &platform::LinkLabel::clicked, this, &TAboutBox::CommentsClick);
    connect(Comments, &platform::LinkLabel::mouseEntered, this, &TAboutBox::CommentsMouseEnter);
    connect(Comments, &platform::LinkLabel::mouseLeft, this, &TAboutBox::CommentsMouseLeave);
}

void TAboutBox::FormCreate() {
    // Requests the icon at the label's own 32-pixel size.
    ProgramIcon->setPixmap(env_.icon.pixmap(32, 32));
    ProductName->setText(QString::fromUtf8(window::kProductName));
    ProductName->adjustSize();
    Label1->setText(Q(window::VersionNumberText(window::kOwnVersionCode)));
    Label1->adjustSize();
    // Without a clock the year is 0, giving the prefix followed by "-0".
    Copyright->setText(Q(window::AboutNoticeLine(env_.currentYear ? env_.currentYear() : 0)));
    // Only the host of the maker's URL is shown; the click launches by kind, not by this text.
    Comments->setText(Q(platform::HostNameOf(env_.makerHomeUrl)));
    // Fires once the message loop runs again, after the opener has stored the dialog.
    Timer1->start();
}

// Without a mainWindow provider the desktop rect is used, so a dialog opened from the options is
// then centred on the desktop.
void TAboutBox::Timer1Timer() {
    Timer1->stop();
    const window::AboutRect desktop = env_.desktop ? env_.desktop() : window::AboutRect{};
    const window::AboutRect main = env_.mainWindow ? env_.mainWindow() : desktop;
    const window::AboutPoint at =
        window::AboutBoxPosition(env_.fromOptions, width(), height(), desktop, main);
    move(at.x, at.y);
    // Returns 0 when a fade-in is planned, else 255. A second call leaves the state as it is and
    // returns the current alpha.
    const int alpha = fade_.Show();
    if (env_.stackAbove) {
        // The window system keeps the dialog above the (disabled) options dialog.
        winId();
        // A window handle exists only once the native window has been created, which the winId()
        // call above forces.
        if (QWindow* handle = windowHandle())
            handle->setTransientParent(env_.stackAbove->windowHandle());
    }
    // Set before show() so that the first frame already has the fade-in's alpha of 0, with no
    // flash at full opacity.
    ApplyAlpha(alpha);
    show();
    raise();
    activateWindow();
    OKButton->setFocus();
    if (fade_.running()) fadeTimer_->start();
}

// Example from Shown at alpha 255: BeginClose sets the step to 127. Passes then apply 254, 252 …
// 0, and the pass that applies 0 also reaches Closed and calls Finish.
void TAboutBox::FadeStep() {
    if (const auto alpha = fade_.Step()) ApplyAlpha(*alpha);
    if (fade_.state() == window::AboutFade::State::Closed) {
        Finish();
        return;
    }
    if (fade_.running()) fadeTimer_->start();
}

// BeginClose returns false while a fade-out or the close is already under way. With no fade-out
// planned, or before the first show, it goes straight to Closed. Example: OK at fade-in alpha 101
// restarts from step 50, so the fade-out begins at 100 and never brightens.
void TAboutBox::OKButtonClick() {
    OKButton->setEnabled(false);  // a second press during the fade-out does nothing
    if (!fade_.BeginClose()) return;
    if (fade_.state() == window::AboutFade::State::Closed) {
        Finish();
        return;
    }
    // A fade-in still running stops here: the same timer now runs the fade-out.
    if (!fadeTimer_->isActive()) fadeTimer_->start();
}

// The guard stops giveBack from running twice, for instance when a queued OKButtonClick arrives
// after the fade-out has ended. finished_ is set before close() so that closeEvent accepts that
// close.
void TAboutBox::Finish() {
    if (finished_) return;
    finished_ = true;
    // No FadeStep may run on a dialog that close() is about to delete.
    fadeTimer_->stop();
    if (env_.giveBack) env_.giveBack();
    close();  // freed once control is back in the event loop (WA_DeleteOnClose)
}

// Maps alpha 0..255 onto opacity 0..1; alpha 128 gives about 0.502.
void TAboutBox::ApplyAlpha(int alpha) {
    // Where the desktop cannot blend windows this changes nothing and the dialog simply shows.
    setWindowOpacity(alpha / 255.0);
}

// Only the close issued by Finish passes. Any other close is refused and replayed as an OK press,
// so it fades out like OK; during a fade-out that press does nothing.
void TAboutBox::closeEvent(QCloseEvent* event) {
    if (finished_) {
        event->accept();
        return;
    }
    // After this close has been refused, since a close cannot start inside another.
    event->ignore();
    QMetaObject::invokeMethod(this, &TAboutBox::OKButtonClick, Qt::QueuedConnection);
}

// For each label the second flag stays the same on enter and leave; only the colour and the third
// flag change.
void TAboutBox::ProductNameMouseEnter() {
    ProductName->SetLook(platform::kLinkNavy, true, true);
}
void TAboutBox::ProductNameMouseLeave() {
    ProductName->SetLook(Qt::black, true, false);
}
// Nothing happens when the environment has no launcher.
void TAboutBox::ProductNameClick() {
    if (env_.launch) env_.launch(kProductPageKind);
}
void TAboutBox::CommentsMouseEnter() {
    Comments->SetLook(platform::kLinkNavy, false, true);
}
void TAboutBox::CommentsMouseLeave() {
    Comments->SetLook(Qt::black, false, false);
}
void TAboutBox::CommentsClick() {
    if (env_.launch) env_.launch(kMakerHomeKind);
}

}  // namespace tivoran
