// TForm1's data window wired up: the four grids painted from the real histories through the
// form's own handlers, the widths that follow the tab, the wheel from anywhere on the form, and
// the toolbar and tray-menu commands with their pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "pallimo/check/result_files.h"
#include "pallimo/window/artwork.h"
#include "pallimo/window/grid_painter.h"
#include "pallimo/window/tests/form_fixture.h"
#include "platform/qt/string_grid.h"

namespace tivoran {
namespace {

using window::testing::FormTest;

QImage Rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage IconImage(const QIcon& icon, int size) {
    return Rgb(icon.pixmap(size, size).toImage());
}

void Wheel(QWidget* target, int angle) {
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The form after its first load of the real histories, with the style's real scroll bar.
class GridFormTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        for (Game g : kAllGames)
            tivoran::testing::WriteFileBytes(
                DataDir() + ResultFileName(g),
                tivoran::testing::ReadFileBytes(tivoran::testing::DataPath(ResultFileName(g))));
        scrollBarWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    TForm1& CreateLoaded() {
        TForm1& f = Create();
        for (Game g : kAllGames) {
            ReloadDrawTable(nullptr, g);
            f.ResetGridRows(g, Shared().drawCount[Index(g)].load() + 1);
            f.SetGridVisible(g, true);
        }
        FinishCheck();
        return f;
    }
    QImage Tile(const TForm1& f, int tile) const {
        return Rgb(f.Image1.toImage().copy(f.TileRects[static_cast<size_t>(tile)]));
    }
};

TEST_F(GridFormTest, EachGridPaintsItsOwnGameFromTheTilePicture) {
    TForm1& f = CreateLoaded();
    ASSERT_TRUE(f.isVisible());
    struct Case {
        Game game;
        int picks;
        bool balls;
        int bonusElement;
    };
    const Case cases[] = {{Game::Loto6, 6, true, 7},
                          {Game::MiniLoto, 5, true, 6},
                          {Game::Numbers4, 4, false, -1},
                          {Game::Numbers3, 3, false, -1}};
    for (const Case& c : cases) {
        const int tab = Index(c.game);
        f.PageControl1->setCurrentIndex(tab);
        platform::TStringGrid* grid = f.StringGrids[tab];
        ASSERT_TRUE(grid->isVisible()) << tab;
        const QImage shot = Rgb(grid->viewport()->grab().toImage());
        // Row 1 is the newest draw, row 2 the one before.
        for (int row : {1, 2}) {
            const DrawRecord& record = Shared().drawTables[tab][static_cast<size_t>(row - 1)];
            EXPECT_EQ(record[0], Shared().drawCount[tab].load() - row + 1);
            const QRect cell = grid->CellRect(1, row);
            for (int i = 0; i < c.picks; ++i) {
                const int left = c.balls ? cell.left() + 1 + 19 * i : cell.left() + 18 * i;
                const int tile = c.balls ? window::BallTile(record[static_cast<size_t>(i + 1)])
                                         : window::DigitTile(record[static_cast<size_t>(i + 1)]);
                EXPECT_EQ(shot.copy(left, cell.top(), 18, 18), Tile(f, tile))
                    << tab << " row " << row << " pick " << i;
            }
            if (c.bonusElement >= 0) {
                const QRect bonus = grid->CellRect(2, row);
                EXPECT_EQ(shot.copy(bonus.left() + 7, bonus.top(), 18, 18),
                          Tile(f, window::BallTile(record[static_cast<size_t>(c.bonusElement)])))
                    << tab << " row " << row;
            }
        }
        // Every column fits beside the scroll bar: nothing of the last column is cut off.
        const int lastCol = grid->ColCount() - 1;
        const QRect last = grid->CellRect(lastCol, 1);
        EXPECT_FALSE(last.isEmpty()) << tab;
        EXPECT_LE(last.right() + 1 + grid->GridLineWidth(), grid->viewport()->width()) << tab;
    }
}

TEST_F(GridFormTest, StartWidthsAndTabChangesFollowTheTab) {
    TForm1& f = CreateLoaded();
    const int sb = scrollBarWidth;
    EXPECT_EQ(Shared().scrollBarWidth, sb);
    EXPECT_EQ(f.width(), sb + 536);
    EXPECT_EQ(f.height(), 309);
    EXPECT_EQ(f.PageControl1->width(), sb + 535);
    // All four grids have their tab's width from the start.
    const int base[4] = {536, 433, 393, 406};
    for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(f.StringGrids[tab]->width(), sb + base[tab] - 31);
    EXPECT_EQ(f.PageControl1->tabText(0), QStringLiteral(" ＬＯＴＯ６"));
    EXPECT_EQ(f.PageControl1->tabText(3), QStringLiteral(" Numbers3"));

    // The user's change of tab: widths and the grid from its first row.
    for (int tab : {2, 1, 3, 0}) {
        f.StringGrids[tab]->SetTopRow(40);
        f.PageControl1->setCurrentIndex(tab);
        EXPECT_EQ(f.width(), sb + base[tab]) << tab;
        EXPECT_EQ(f.PageControl1->width(), sb + base[tab] - 1) << tab;
        EXPECT_EQ(f.StringGrids[tab]->TopRow(), 1) << tab;
    }
    // The check cycle turns the page itself: its widths, and the rows stay where they are.
    f.StringGrids[2]->SetTopRow(40);
    f.SetPage(sb + 393, sb + 392, 2);
    EXPECT_EQ(f.PageControl1->currentIndex(), 2);
    EXPECT_EQ(f.width(), sb + 393);
    EXPECT_EQ(f.StringGrids[2]->TopRow(), 40);
}

TEST_F(GridFormTest, WheelScrollsTheActiveGridWithinTheHistory) {
    TForm1& f = CreateLoaded();
    platform::TStringGrid* grid = f.StringGrid1;
    const int drawCount = Shared().drawCount[0].load();
    ASSERT_GT(drawCount, 1000);
    ASSERT_EQ(grid->VisibleRowCount(), 10);

    Wheel(grid->viewport(), -120);
    EXPECT_EQ(grid->TopRow(), 2);
    // Over the tabs and elsewhere on the form (what no child takes reaches the form) the wheel
    // scrolls too, and never turns the page.
    Wheel(f.PageControl1->tabBar(), -120);
    Wheel(&f, -240);
    EXPECT_EQ(grid->TopRow(), 5);
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);

    grid->SetTopRow(drawCount - 11);
    for (int i = 0; i < 4; ++i) Wheel(grid->viewport(), -120);
    EXPECT_EQ(grid->TopRow(), drawCount - 9);  // the ten oldest draws fill the view
    grid->SetTopRow(2);
    for (int i = 0; i < 3; ++i) Wheel(grid->viewport(), 120);
    EXPECT_EQ(grid->TopRow(), 1);

    // A short history: the wheel leaves the first row.
    Shared().drawCount[3] = 9;
    f.ResetGridRows(Game::Numbers3, 10);
    f.PageControl1->setCurrentIndex(3);
    Wheel(f.StringGrid4->viewport(), -120);
    EXPECT_EQ(f.StringGrid4->TopRow(), 1);

    // While the page control is disabled the wheel does nothing.
    f.PageControl1->setCurrentIndex(0);
    f.PageControl1->setEnabled(false);
    Wheel(&f, -120);
    Wheel(grid->viewport(), -120);
    EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(GridFormTest, AClickedGridTakesTheKeysDownToTheOldestDraw) {
    TForm1& f = CreateLoaded();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    platform::TStringGrid* grid = f.StringGrid1;
    const int drawCount = Shared().drawCount[0].load();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->CellRect(3, 4).center());
    ASSERT_TRUE(grid->hasFocus());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(grid->TopRow(), drawCount - 9);
    // The last row shown is the oldest draw, draw 1.
    EXPECT_FALSE(grid->CellRect(0, drawCount).isEmpty());
    EXPECT_EQ(Shared().drawTables[0][static_cast<size_t>(drawCount - 1)][0], 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(grid->TopRow(), drawCount - 19);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(FormTest, EmptyHistoryKeepsTheHeaderRow) {
    TForm1& f = Create();
    f.ResetGridRows(Game::Loto6, 1);
    EXPECT_EQ(f.StringGrid1->FixedRows(), 1);
    f.ResetGridRows(Game::Loto6, 30);
    EXPECT_EQ(f.StringGrid1->FixedRows(), 1);
    EXPECT_EQ(f.StringGrid1->RowCount(), 30);
}

TEST_F(FormTest, LauncherButtonsAndMenuEntries) {
    const std::string app = dir.dir() + "app/";
    tivoran::testing::WriteFileBytes(app + "pallimo.chm", "help");
    struct Sister {
        const char *key, *program;
    };
    const Sister sisters[] = {{"CARVELLE", "carvelle"},
                              {"FERROWIND", "ferrowind"},
                              {"BRISOLDE", "brisolde"},
                              {"QUASTREL", "quastrel"},
                              {"DEMBREY", "dembrey"}};
    std::vector<std::string> programs;
    for (const Sister& s : sisters) {
        const std::string folder = dir.dir() + "sisters/" + s.program;
        tivoran::testing::WriteFileBytes(folder + "/" + s.program, "#!/bin/sh\n");
        registry.Set("dat", "1", s.key);
        registry.Set("dir", folder, s.key);
        programs.push_back(folder + "/" + s.program);
    }
    TForm1& f = Create();
    FinishCheck();
    using K = platform::LaunchRecord::Kind;
    struct Case {
        int button;
        QAction* entry;
        K kind;
        std::string target;
    };
    const std::vector<Case> cases = {
        {5, f.N41, K::Program, programs[0]},
        {6, f.N42, K::Program, programs[1]},
        {7, f.N43, K::Program, programs[2]},
        {8, f.N44, K::Program, programs[3]},
        {9, f.N45, K::Program, programs[4]},
        {10, f.N61, K::WebPage, "http://127.0.0.1:1/product.html"},
        {11, f.N62, K::WebPage, "http://127.0.0.1:1/takarakuji/index.html"},
        {12, f.N63, K::WebPage, "http://127.0.0.1:1/"},
        {13, f.N7, K::LocalFile, app + "pallimo.chm"},
    };
    for (const Case& c : cases) {
        for (bool fromMenu : {false, true}) {
            launches.clear();
            if (fromMenu)
                c.entry->trigger();
            else
                f.ToolButtons[static_cast<size_t>(c.button)]->click();
            ASSERT_EQ(launches.size(), 1u) << c.button << " menu " << fromMenu;
            EXPECT_EQ(launches[0].kind, c.kind) << c.button;
            EXPECT_EQ(launches[0].target, c.target) << c.button;
            EXPECT_TRUE(launches[0].arguments.empty()) << c.button;
        }
    }
    EXPECT_TRUE(boxes.empty());

    // A sister that is not installed: the install test's message and no start.
    registry.Set("dat", "", "CARVELLE");
    launches.clear();
    f.ToolButtons[5]->click();
    EXPECT_TRUE(launches.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Carvelleはインストールされていません");
}

TEST_F(FormTest, ToolbarAndMenuPictures) {
    TForm1& f = Create();
    ASSERT_EQ(f.ImageList1.size(), 14u);
    for (int i = 1; i <= 13; ++i) {
        QToolButton* b = f.ToolButtons[static_cast<size_t>(i)];
        EXPECT_EQ(b->size(), QSize(29, 28)) << i;
        EXPECT_FALSE(b->toolTip().isEmpty()) << i;
        if (i != 2) {
            EXPECT_EQ(IconImage(b->icon(), 22), Rgb(f.ImageList1[i - 1].toImage())) << i;
        }
    }
    EXPECT_EQ(f.ToolButtons[13]->toolTip(), QStringLiteral("Tivoranヘルプ"));
    // The check button shows the busy image while the first load runs, then its own.
    EXPECT_EQ(IconImage(f.ToolButtons[2]->icon(), 22), Rgb(f.ImageList1[13].toImage()));
    FinishCheck();
    EXPECT_EQ(IconImage(f.ToolButtons[2]->icon(), 22), Rgb(f.ImageList1[1].toImage()));
    EXPECT_EQ(IconImage(f.N8->icon(), 16),
              Rgb(window::MenuImage(window::kMenuImageExit).toImage()));
    EXPECT_EQ(IconImage(f.N41->icon(), 16),
              Rgb(window::MenuImage(window::kMenuImageCarvelle).toImage()));
}

// A resident run in the tray builds the data window only when it is first shown: what the
// first load and the settings did to it meanwhile is there when it shows.
TEST_F(FormTest, ResidentDataWindowIsBuiltAtItsFirstShowAsTheLoadLeftIt) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    registry.Set("csv", "0");
    TForm1& f = Create();
    EXPECT_FALSE(f.DataWindowBuilt());
    EXPECT_EQ(f.PageControl1, nullptr);
    EXPECT_TRUE(f.ImageList1.empty());
    // The first load's main-thread steps: one grid filled, one left hidden, the page turned.
    f.SetGridVisible(Game::Numbers4, false);
    f.ResetGridRows(Game::Numbers4, 321);
    f.SetGridVisible(Game::Numbers4, true);
    f.SetGridVisible(Game::Numbers3, false);
    const auto widths = window::WidthsForTab(2, scrollBarWidth);
    ASSERT_TRUE(widths);
    f.SetPage(widths->clientWidth, widths->pageControlWidth, 2);
    FinishCheck();
    f.SetCheckButtonImage(99);  // no such picture: the button keeps its own
    EXPECT_FALSE(f.DataWindowBuilt());

    f.N1Click();
    ASSERT_TRUE(f.DataWindowBuilt());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.width(), widths->clientWidth);
    EXPECT_EQ(f.PageControl1->currentIndex(), 2);
    EXPECT_EQ(f.PageControl1->width(), widths->pageControlWidth);
    EXPECT_EQ(f.StringGrid3->RowCount(), 321);
    EXPECT_EQ(f.StringGrid3->TopRow(), 1);
    EXPECT_EQ(f.StringGrid3->width(), widths->gridWidth);
    EXPECT_TRUE(f.StringGrid3->isVisibleTo(&f));
    EXPECT_FALSE(f.StringGrid4->isVisibleTo(&f));
    EXPECT_FALSE(f.StringGrid1->isVisibleTo(&f));  // no step reached it
    EXPECT_FALSE(f.ToolButtons[3]->isVisibleTo(&f));
    EXPECT_TRUE(f.ToolButtons[5]->autoRaise());  // the theme's flat buttons
    EXPECT_EQ(IconImage(f.ToolButtons[2]->icon(), 22), Rgb(f.ImageList1[1].toImage()));
    EXPECT_EQ(f.SaveDialog1, nullptr);  // made at the first export
}

TEST_F(FormTest, TrayShowsTheArtworkIconsAndUpdaterEndsTheProgram) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    EXPECT_EQ(IconImage(f.TrayIcon1->CurrentIcon(), 16), IconImage(window::MakeIdleIcon(), 16));
    f.SetTrayIcon(TrayIconKind::Busy);
    EXPECT_EQ(IconImage(f.TrayIcon1->CurrentIcon(), 16), IconImage(window::MakeBusyIcon(), 16));

    // N52 while the first load still runs: the updater starts, pallimo ends.
    f.N52->trigger();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].target, dir.dir() + "app/quendle");
    EXPECT_EQ(launches[0].arguments, std::vector<std::string>{"5"});
    EXPECT_FALSE(f.TrayIcon1->Visible());
    EXPECT_EQ(terminateRequests, 1);
}

}  // namespace
}  // namespace tivoran
