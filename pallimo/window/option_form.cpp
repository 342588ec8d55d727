/*
 * Builds the options dialog in code at its designed pixel places and keeps each control in an
 * array indexed by its component number. The constructor builds, connects the handlers, centres
 * the dialog and then fills it. Filling fires the toggled handlers, so the enable rules hold from
 * the start. OK and 適用 copy the controls into OptionsControls and pass them to
 * window::SaveOptions, with services taken from the environment. A failing write is shown in a
 * box. Every way out passes through GiveBack. Closing also clears the global Form2, and
 * WA_DeleteOnClose then frees the dialog.
 */
#include "pallimo/window/option_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <exception>

#include "pallimo/window/notices.h"
#include "platform/qt/message_box.h"
#include "platform/qt/title_bar.h"

namespace tivoran {

// Cleared by the destructor and by closeEvent, but only while it still points at that dialog.
TForm2* Form2 = nullptr;
// Read by GiveBack and passed on to the opener's giveBack.
bool OptionsHidMainWindow = false;

namespace {

using platform::MessageBox;

// The form as designed, at 96 pixels per inch.
constexpr int kClientWidth = 544, kClientHeight = 331;
// Shared by the three line edits.
constexpr int kEditHeight = 21;
// Option pages: four boxes at x 56, 24 pixels apart from y 24.
constexpr int kBoxLeft = 56, kBoxTop = 24, kBoxStep = 24;

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Sets a pixel size, not a point size, so the text keeps to the pixel coordinates of the design.
QFont DesignFont(const char* family, int pixelHeight) {
    QFont f(QString::fromUtf8(family));
    f.setPixelSize(pixelHeight);
    return f;
}

QStringList Items(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromUtf8(t);
    return list;
}

QStringList Hours() {
    QStringList list;
    // Gives 24 items, "00" to "23", so an item's index is its hour.
    for (int h = 0; h < 24; ++h) list << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    return list;
}

QStringList FiveMinutes() {
    QStringList list;
    // Gives 12 items, "00" to "55", so an item's index times 5 is its minute.
    for (int m = 0; m < 60; m += 5) list << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return list;
}

// Tabs with less room beside their captions, so that all pages fit in one row of the page
// control's width.
class CompactTabStyle : public QProxyStyle {
  public:
    // Changes only the horizontal room beside a tab's caption; every other metric comes from the
    // base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return kTabCaptionSpace;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

  private:
    static constexpr int kTabCaptionSpace = 12;
};

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets) w->setEnabled(enabled);
}

}  // namespace

}  // namespace tivoran

namespace tivoran::window {

// A cancelled dialog, or one accepted with no selection, gives nullopt; otherwise the first
// selected path.
std::optional<std::string> ChooseWaveFile(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("WAVEファイル(*.wav)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace tivoran::window

namespace tivoran {

// BuildComponents and ConnectHandlers must run before FormCreate, because filling the check boxes
// fires the connected handlers. When the opener gives a frame, the dialog's top-left goes to the
// frame's centre minus half the client size.
TForm2::TForm2(window::OptionsEnvironment environment) : env_(std::move(environment)) {
    setObjectName("Form2");
    setAttribute(Qt::WA_DeleteOnClose);  // the closed dialog frees itself
    // A title and nothing else: no system menu, no close, minimise or maximise box.
    platform::SetFixedWindow(*this, Qt::Dialog, {}, QSize(kClientWidth, kClientHeight));
    setWindowTitle(QStringLiteral("オプション設定"));
    setFont(DesignFont("メイリオ", 12));
    BuildComponents();
    ConnectHandlers();
    if (env_.dataWindowFrame) {
        const QRect frame = env_.dataWindowFrame();
        move(frame.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
    FormCreate();
}

// Leaves Form2 alone when it already points at a newer dialog.
TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The form as designed

QCheckBox* TForm2::MakeCheckBox(QWidget* parent, int n, const QString& caption, int x, int y) {
    // The parent owns the widget. `n` is the component number and the array index, 1 to 37 in a
    // 38-slot array.
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(n));
    box->move(x, y);
    box->adjustSize();
    CheckBoxes[static_cast<std::size_t>(n)] = box;
    return box;
}

QComboBox* TForm2::MakeComboBox(QWidget* parent, int n, const QStringList& items, int x, int y,
                                int width) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("ComboBox%1").arg(n));
    combo->addItems(items);
    // Long lists scroll: the 24 hours show 12 at a time, while a 7-item list shows all 7.
    combo->setMaxVisibleItems(items.size() > 12 ? 12 : static_cast<int>(items.size()));
    combo->move(x, y);
    // At least as designed, and wide enough for its items beside the style's arrow.
    combo->resize(std::max(width, combo->sizeHint().width()), combo->sizeHint().height());
    // Combo boxes and labels start disabled. Only the enable rules in the handlers turn them on.
    combo->setEnabled(false);
    ComboBoxes[static_cast<std::size_t>(n)] = combo;
    return combo;
}

QLabel* TForm2::MakeLabel(QWidget* parent, int n, const QString& caption, int x, int y) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(n));
    label->move(x, y);
    label->adjustSize();
    label->setEnabled(false);
    Labels[static_cast<std::size_t>(n)] = label;
    return label;
}

void TForm2::BuildComponents() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(9, 8, 528, 267);
    // Slot 0 is empty so that a TabSheets index equals its page number, 1 to 9. The tab index is
    // one less.
    const char* const captions[10] = {"",         "全般",      "ﾁｪｯｸ方法", "通信",     "DATA画面",
                                      "Carvelle", "Ferrowind", "Brisolde", "Quastrel", "Dembrey"};
    for (int i = 1; i <= 9; ++i) {
        auto* sheet = new QWidget();
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i));
        TabSheets[static_cast<std::size_t>(i)] = sheet;
        PageControl1->addTab(sheet, QString::fromUtf8(captions[i]));
    }
    BuildGeneralPage();
    BuildSchedulePage();
    BuildConnectionPage();
    BuildToolbarPage();
    // Four boxes per page starting at 18, 22, 26, 30 and 34 cover boxes 18 to 37. These are the
    // boxes that ConnectHandlers ties to SisterCheckBoxClick.
    BuildSisterPage(5, "Carvelle", 18);
    BuildSisterPage(6, "Ferrowind", 22);
    BuildSisterPage(7, "Brisolde", 26);
    BuildSisterPage(8, "Quastrel", 30);
    BuildSisterPage(9, "Dembrey", 34);
    PageControl1->setCurrentIndex(0);
    // Created after the page control, so it outlives the tab bar that uses it.
    auto* tabStyle = new CompactTabStyle();
    // The dialog owns the style, so the style is freed with the dialog.
    tabStyle->setParent(this);
    PageControl1->tabBar()->setStyle(tabStyle);
    BuildButtons();
}

void TForm2::BuildGeneralPage() {
    QWidget* page = TabSheets[1];
    const char* const captions[4] = {
        "Windows起動時にTivoranを起動する", "DATA更新時に最新DATAを表示する（タスクトレイ常駐時）",
        "DATA更新時にメッセージを表示する（タスクトレイ常駐時）", "DATA更新時に音で知らせる"};
    // Boxes 1 to 4 sit at y 24, 48, 72 and 96.
    for (int i = 0; i < 4; ++i)
        MakeCheckBox(page, i + 1, QString::fromUtf8(captions[i]), kBoxLeft, kBoxTop + i * kBoxStep);

    auto* group = new QGroupBox(page);
    group->setObjectName("GroupBox1");
    group->setGeometry(16, 124, 462, 56);
    GroupBoxes[1] = group;
    MakeLabel(group, 1, QStringLiteral("更新音"), 8, 20);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(53, 17, 348, kEditHeight);
    Edit1->setEnabled(false);
    auto* browse = new QPushButton(QStringLiteral("参照"), group);
    browse->setObjectName("Button5");
    browse->setGeometry(408, 16, 43, 25);
    browse->setAutoDefault(false);
    browse->setEnabled(false);
    // The 参照 button is Buttons[5]. BuildButtons fills the other five slots.
    Buttons[5] = browse;
}

void TForm2::BuildSchedulePage() {
    QWidget* page = TabSheets[2];
    MakeCheckBox(page, 5, QStringLiteral("タスクトレイに常駐し監視する"), kBoxLeft, kBoxTop);
    auto* group = new QGroupBox(page);
    group->setObjectName("GroupBox2");
    group->setGeometry(40, 47, 420, 146);
    GroupBoxes[2] = group;

    MakeLabel(group, 2, QStringLiteral(" [通常モード]自動チェックする間隔"), 8, 13);
    MakeComboBox(group, 1, Items({"なし", "５分", "10分", "15分", "30分", "60分", "90分"}), 240, 9,
                 52);

    // The time window: its frame's title is Label20 and ComboBox2, which sit on its top edge.
    auto* window = new QGroupBox(QStringLiteral(" "), group);
    window->setObjectName("GroupBox3");
    window->setFont(DesignFont("ＭＳ Ｐゴシック", 13));
    window->setGeometry(8, 47, 349, 60);
    GroupBoxes[3] = window;
    QLabel* title =
        MakeLabel(window, 20, QStringLiteral(" [特定モード]自動チェックする間隔"), 8, 0);
    title->setAutoFillBackground(true);  // covers the frame line like a title
    // Hour, minute, hour, minute, each followed by its label: at the designed places, moved
    // right only as far as a wider combo box needs.
    struct TimeField {
        int x;
        bool hours;
        const char* label;
    };
    const TimeField fields[4] = {
        {31, true, "時"}, {93, false, "分 ～"}, {170, true, "時"}, {232, false, "分"}};
    // `next` is the right edge of the previous label plus 4. For example, if the first label ends
    // at x 100, the next combo goes to max(93, 104) = 104.
    int next = 0;
    for (int i = 0; i < 4; ++i) {
        QComboBox* combo = MakeComboBox(window, 3 + i, fields[i].hours ? Hours() : FiveMinutes(),
                                        std::max(fields[i].x, next), 27, 38);
        QLabel* label = MakeLabel(window, 3 + i, QString::fromUtf8(fields[i].label),
                                  combo->geometry().right() + 4, 30);
        next = label->geometry().right() + 4;
    }
    // Made after the time-window frame and raised, so it draws above that frame where it meets the
    // frame's top edge (y 41 against the frame's y 47).
    QComboBox* specific = MakeComboBox(
        group, 2, Items({"なし", "１分", "３分", "５分", "10分", "15分", "30分"}), 240, 41, 52);
    specific->raise();

    MakeLabel(group, 7, QStringLiteral(" [起動モード]自動チェックする"), 8, 116);
    MakeComboBox(group, 7,
                 Items({"なし", "直後", "３秒後", "５秒後", "10秒後", "30秒後", "60秒後"}), 240,
                 112, 64);
}

void TForm2::BuildConnectionPage() {
    QWidget* page = TabSheets[3];
    MakeCheckBox(page, 6, QStringLiteral("デフォルトの設定を使用する"), kBoxLeft, kBoxTop);
    MakeCheckBox(page, 7, QStringLiteral("プロキシ サーバーを使用する"), kBoxLeft,
                 kBoxTop + kBoxStep);
    auto* group = new QGroupBox(page);
    group->setObjectName("GroupBox4");
    group->setGeometry(40, 77, 420, 61);
    GroupBoxes[4] = group;
    const QFont small = DesignFont("メイリオ", 11);
    MakeLabel(group, 8, QStringLiteral("アドレス:"), 8, 22)->setFont(small);
    Edit2 = new QLineEdit(group);
    Edit2->setObjectName("Edit2");
    Edit2->setGeometry(71, 18, 231, kEditHeight);
    Edit2->setEnabled(false);
    QLabel* portLabel = MakeLabel(group, 9, QStringLiteral("ポート:"), 308, 22);
    portLabel->setFont(small);
    Edit3 = new QLineEdit(group);
    Edit3->setObjectName("Edit3");
    Edit3->setGeometry(344, 18, 57, kEditHeight);
    Edit3->setEnabled(false);
    // The labels are sized again because their first adjustSize used the old font. The port label
    // is then right-aligned 4 pixels left of Edit3.
    for (int n : {8, 9}) Labels[static_cast<std::size_t>(n)]->adjustSize();
    portLabel->move(Edit3->x() - portLabel->width() - 4, portLabel->y());
}

void TForm2::BuildToolbarPage() {
    QWidget* page = TabSheets[4];
    auto* group = new QGroupBox(QStringLiteral("ボタン表示"), page);
    group->setObjectName("GroupBox5");
    group->setGeometry(40, 14, 420, 154);
    GroupBoxes[5] = group;
    struct Box {
        int n;
        const char* caption;
        int column, row;
    };
    // In the order of their numbers, which is the tab order.
    const Box boxes[10] = {{8, "CSVファイル出力", 0, 0},
                           {9, "サポート ホームページ", 0, 1},
                           {10, "みずほ銀行ホームページ", 0, 2},
                           {11, "QuillmossSoftホームページ", 0, 3},
                           {12, "ヘルプ", 0, 4},
                           {13, "Carvelle for LOTO6", 1, 0},
                           {14, "Ferrowind for MiniLOTO", 1, 1},
                           {15, "Brisolde for Numbers4", 1, 4},
                           {16, "Quastrel for Numbers4", 1, 2},
                           {17, "Dembrey for Numbers3", 1, 3}};
    // Column 0 is at x 28 and column 1 at x 220, with rows 24 pixels apart from y 24. Box 15 takes
    // row 4 even though it is made before 16 and 17.
    for (const Box& b : boxes)
        MakeCheckBox(group, b.n, QString::fromUtf8(b.caption), b.column == 0 ? 28 : 220,
                     24 + b.row * 24);
}

void TForm2::BuildSisterPage(int page, const char* name, int firstBox) {
    const QString program = QString::fromUtf8(name);
    const QString captions[4] = {
        QStringLiteral("DATA更新時に") + program + QStringLiteral("のDATAも同時更新する"),
        QStringLiteral("DATA更新時に") + program + QStringLiteral("を起動する"),
        QStringLiteral("DATA更新時に") + program +
            QStringLiteral("を当選番号チェックモードで起動＆実行する"),
        QStringLiteral("Tivoranの予想ソフト起動メニュー（タスクトレイメニュー）に登録する")};
    for (int i = 0; i < 4; ++i)
        MakeCheckBox(TabSheets[static_cast<std::size_t>(page)], firstBox + i, captions[i], kBoxLeft,
                     kBoxTop + i * kBoxStep);
}

void TForm2::BuildButtons() {
    struct Design {
        int n;
        const char* caption;
        int x, width;
    };
    // Button 6 stands apart on the left; buttons 1 to 4 are the 72-pixel row on the right.
    const Design buttons[5] = {{6, "バージョン情報", 51, 102},
                               {1, "OK", 216, 72},
                               {2, "キャンセル", 295, 72},
                               {3, "適用", 374, 72},
                               {4, "ヘルプ", 453, 72}};
    for (const Design& d : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(d.caption), this);
        b->setObjectName(QStringLiteral("Button%1").arg(d.n));
        // All buttons sit on one line at y 287, under the page control, which ends at y 275.
        b->setGeometry(d.x, 287, d.width, 26);
        Buttons[static_cast<std::size_t>(d.n)] = b;
    }
    Buttons[1]->setDefault(true);  // Enter presses OK
    // Without a version dialog to open the button has nothing to do.
    Buttons[6]->setVisible(static_cast<bool>(env_.openVersionDialog));
}

void TForm2::ConnectHandlers() {
    // A check box's handler runs on every change of its state, the program's included; a combo
    // box's only on the user's choice.
    const std::array<std::pair<int, void (TForm2::*)()>, 4> boxes = {{
        {4, &TForm2::CheckBox4Click},
        {5, &TForm2::CheckBox5Click},
        {6, &TForm2::CheckBox6Click},
        {7, &TForm2::CheckBox7Click},
    }};
    for (const auto& [n, handler] : boxes)
        connect(CheckBoxes[static_cast<std::size_t>(n)], &QCheckBox::toggled, this, handler);
    // `n` is captured by value, so each lambda keeps its own box number, 18 to
    // kOptionCheckBoxCount.
    for (int n = 18; n <= window::kOptionCheckBoxCount; ++n)
        connect(CheckBoxes[static_cast<std::size_t>(n)], &QCheckBox::toggled, this,
                [this, n] { SisterCheckBoxClick(n); });
    connect(ComboBoxes[2], &QComboBox::activated, this, &TForm2::ComboBox2Change);
    const std::array<std::pair<int, void (TForm2::*)()>, 6> buttons = {{
        {1, &TForm2::Button1Click},
        {2, &TForm2::Button2Click},
        {3, &TForm2::Button3Click},
        {4, &TForm2::Button4Click},
        {5, &TForm2::Button5Click},
        {6, &TForm2::Button6Click},
    }};
    for (const auto& [n, handler] : buttons)
        connect(Buttons[static_cast<std::size_t>(n)], &QPushButton::clicked, this, handler);
}

// ---------------------------------------------------------------------------------------------
// Filling and the enable rules

void TForm2::FormCreate() {
    // The stored settings turned into control values: one flag per check box, one index per combo
    // box and the three texts.
    const window::OptionsControls c = window::ControlsFromSettings(*env_.settings);
    auto box = [&](int n) {
        CheckBoxes[static_cast<std::size_t>(n)]->setChecked(
            c.checkBox[static_cast<std::size_t>(n)]);
    };
    auto combo = [&](int n) {
        ComboBoxes[static_cast<std::size_t>(n)]->setCurrentIndex(
            c.comboBox[static_cast<std::size_t>(n)]);
    };
    // Combo boxes are filled before box 5, because CheckBox5Click reads ComboBoxes[2] when box 5
    // turns on. setChecked(false) on an unchecked box emits nothing, so boxes that stay off keep
    // their initial enable states.
    for (int n : {1, 2, 3, 4}) box(n);
    Edit1->setText(Q(c.edit1));
    for (int n = 1; n <= window::kOptionComboBoxCount; ++n) combo(n);
    for (int n : {5, 6, 7}) box(n);
    Edit2->setText(Q(c.edit2));
    Edit3->setText(Q(c.edit3));
    // Boxes 18 to 37 that are stored as on fire SisterCheckBoxClick here. The install test, with
    // its message, therefore runs while the dialog is being filled.
    for (int n = 8; n <= window::kOptionCheckBoxCount; ++n) box(n);
    // Brisolde does not run on Vista and later: no page and no toolbar option.
    if (env_.osLevel >= 4) {
        // Removed, not hidden: a hidden tab can still be reached with Ctrl+Tab.
        PageControl1->removeTab(PageControl1->indexOf(TabSheets[7]));
        // Box 15 is Brisolde's toolbar option on the toolbar page; it is hidden, so its stored
        // value is still read back by Controls.
        CheckBoxes[15]->setVisible(false);
    }
}

void TForm2::CheckBox4Click() {
    // The sound row (label, edit and 参照) follows box 4.
    SetEnabled({Labels[1], Edit1, Buttons[5]}, CheckBoxes[4]->isChecked());
}

void TForm2::CheckBox5Click() {
    const bool on = CheckBoxes[5]->isChecked();
    SetEnabled({Labels[2], ComboBoxes[1], Labels[7], ComboBoxes[7], Labels[20], ComboBoxes[2]}, on);
    // The time window needs monitoring on and the specific-mode interval at any item but index 0.
    SetTimeWindowEnabled(on && ComboBoxes[2]->currentIndex() != 0);
}

void TForm2::ComboBox2Change() {
    // Runs only on the user's choice, which is why CheckBox5Click repeats this test itself.
    SetTimeWindowEnabled(ComboBoxes[2]->currentIndex() != 0);
}

void TForm2::SetTimeWindowEnabled(bool enabled) {
    SetEnabled({ComboBoxes[3], ComboBoxes[4], ComboBoxes[5], ComboBoxes[6], Labels[3], Labels[4],
                Labels[5], Labels[6]},
               enabled);
}

// Unchecking box 7 first fires CheckBox7Click, which already disables the proxy fields. On the way
// back, the fields follow whatever box 7 now shows.
void TForm2::CheckBox6Click() {
    if (CheckBoxes[6]->isChecked()) {
        CheckBoxes[7]->setChecked(false);
        SetEnabled({CheckBoxes[7], Labels[8], Labels[9], Edit2, Edit3}, false);
    } else {
        CheckBoxes[7]->setEnabled(true);
        SetEnabled({Labels[8], Labels[9], Edit2, Edit3}, CheckBoxes[7]->isChecked());
    }
}

void TForm2::CheckBox7Click() {
    SetEnabled({Labels[8], Labels[9], Edit2, Edit3}, CheckBoxes[7]->isChecked());
}

void TForm2::SisterCheckBoxClick(int n) {
    QCheckBox* box = CheckBoxes[static_cast<std::size_t>(n)];
    // The test's own setChecked(false) re-enters this handler and returns here.
    if (!box->isChecked()) return;
    // The test tells the user why not (or starts the program from its default folder).
    if (!env_.checkSisterProgram(window::SisterIndexOfCheckBox(n), true)) box->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Saving and the buttons

window::OptionsControls TForm2::Controls() const {
    // Reads every indexed control, hidden or disabled ones included.
    window::OptionsControls c;
    for (int n = 1; n <= window::kOptionCheckBoxCount; ++n)
        c.checkBox[static_cast<std::size_t>(n)] =
            CheckBoxes[static_cast<std::size_t>(n)]->isChecked();
    for (int n = 1; n <= window::kOptionComboBoxCount; ++n)
        c.comboBox[static_cast<std::size_t>(n)] =
            ComboBoxes[static_cast<std::size_t>(n)]->currentIndex();
    c.edit1 = Edit1->text().toStdString();
    c.edit2 = Edit2->text().toStdString();
    c.edit3 = Edit3->text().toStdString();
    return c;
}

// Copies the environment's callbacks into the save services and adds a yes/no question box for the
// restart.
void TForm2::SaveOptions() {
    window::OptionsControls c = Controls();
    window::OptionsSaveServices services;
    services.write = env_.write;
    services.setStartupEntry = env_.setStartupEntry;
    services.startupEntryExists = env_.startupEntryExists;
    services.fileExists = env_.fileExists;
    services.applyToolbarOptions = env_.applyToolbarOptions;
    services.askRestart = [] {
        return MessageBox::Show(window::kRestartQuestion, window::kProductName,
                                MessageBox::YesNo) == MessageBox::AnswerYes;
    };
    const window::RestartChoice choice = window::SaveOptions(c, *env_.settings, services);
    // A refused sound file or port shows the stored value again.
    if (Edit1->text() != Q(c.edit1)) Edit1->setText(Q(c.edit1));
    if (Edit3->text() != Q(c.edit3)) Edit3->setText(Q(c.edit3));
    // Only an accepted restart closes the data window and sets the flag that GiveBack checks.
    if (choice == window::RestartChoice::Accepted) {
        // The data window is hidden while the dialog is open: closing it ends the program,
        // which then starts again with "reboot".
        if (env_.restartRequested) *env_.restartRequested = true;
        env_.closeDataWindow();
    }
}

bool TForm2::TrySave() {
    // The save ends at the failing write; what was stored before it stays stored.
    try {
        // The exceptions are caught here, so an error box shows and the caller decides what
        // happens to the dialog.
        SaveOptions();
        return true;
    } catch (const platform::RegistryError& e) {
        MessageBox::Show(window::HiveFailureText(e), window::kProductName, MessageBox::Ok);
        return false;
    } catch (const std::exception& e) {
        MessageBox::Show(e.what(), window::kProductName, MessageBox::Ok);
        return false;
    }
}

void TForm2::GiveBack() {
    // After a restart was accepted the program ends: the data window is not shown again.
    if (OptionsHidMainWindow && env_.restartRequested && *env_.restartRequested) return;
    // The opener decides how control goes back: to the data window or to the tray.
    env_.giveBack(OptionsHidMainWindow);
}

void TForm2::CloseDialog() {
    // Set before close() so that closeEvent does not run GiveBack a second time.
    closingByButton_ = true;
    close();
}

void TForm2::Button1Click() {
    // A failed save keeps the dialog open with the user's entries.
    if (!TrySave()) return;
    GiveBack();
    CloseDialog();
}

void TForm2::Button2Click() {
    GiveBack();
    CloseDialog();
}

void TForm2::Button3Click() {
    // 適用 keeps the dialog open whether the save succeeds or not; the result is not used.
    TrySave();
}

void TForm2::Button4Click() {
    // Asks the opener's launcher for kind 10 with empty parameters.
    env_.launchTarget(10, "");
}

void TForm2::Button5Click() {
    // The environment's chooser comes first; a cancel leaves the sound file as it was.
    const auto chosen =
        env_.chooseSoundFile ? env_.chooseSoundFile(this) : window::ChooseWaveFile(this);
    if (chosen) Edit1->setText(Q(*chosen));
}

void TForm2::Button6Click() {
    if (!env_.openVersionDialog) return;
    // The dialog is enabled again from outside, by the version dialog's OK through Form2.
    setEnabled(false);  // until the version dialog's OK
    env_.openVersionDialog();
}

void TForm2::reject() {
    // Esc, and anything else that rejects, leaves the same way as キャンセル, through GiveBack and
    // CloseDialog.
    Button2Click();
}

void TForm2::closeEvent(QCloseEvent* event) {
    if (!closingByButton_) {
        // Closed by the window manager (Alt+F4): as キャンセル, so control goes back where it
        // came from. Not while the version dialog holds it disabled.
        if (!isEnabled()) {
            // The close is refused, so the dialog stays open under the version dialog.
            event->ignore();
            return;
        }
        GiveBack();
    }
    // Closed is gone, also before the deferred free: the next opening makes a new dialog.
    if (Form2 == this) Form2 = nullptr;
    // Accepting lets the close go on, and WA_DeleteOnClose then frees the dialog.
    event->accept();
}

}  // namespace tivoran
