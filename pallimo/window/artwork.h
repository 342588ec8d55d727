// pallimo's pictures, drawn by code when the program starts: the grids' tile picture, the
// toolbar and tray-menu images and the tray icons. Needs a QGuiApplication (fonts, pixmaps).
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <array>
#include <vector>

namespace tivoran::window {

// Image1: 954 x 18, 53 tiles of 18 x 18 on white: tiles 0-42 grey balls numbered 1-43,
// tiles 43-52 light digits 0-9 on dark squares (see MakeTileRects in grid_painter.h).
QImage MakeTilePicture();

// ImageList1 (22 x 22): the toolbar buttons' images in button order, plus the check button's
// image while a check runs.
inline constexpr int kToolbarImageSize = 22;
enum ToolbarImageIndex : int {
    kToolImageClose = 0,        // ToolButton1
    kToolImageCheck = 1,        // ToolButton2
    kToolImageCsv = 2,          // ToolButton3
    kToolImageOptions = 3,      // ToolButton4
    kToolImageCarvelle = 4,     // ToolButton5
    kToolImageFerrowind = 5,    // ToolButton6
    kToolImageBrisolde = 6,     // ToolButton7
    kToolImageQuastrel = 7,     // ToolButton8
    kToolImageDembrey = 8,      // ToolButton9
    kToolImageSupportHome = 9,  // ToolButton10
    kToolImageBankHome = 10,    // ToolButton11
    kToolImageMakerHome = 11,   // ToolButton12
    kToolImageHelp = 12,        // ToolButton13
    kToolImageCheckBusy = 13,   // ToolButton2 while a check runs
    kToolbarImageCount = 14
};
QPixmap ToolbarImage(int index);           // null pixmap for an index outside 0-13
std::vector<QPixmap> MakeToolbarImages();  // all 14, by index

// ImageList4 (16 x 16): images of the tray menu's items.
inline constexpr int kMenuImageSize = 16;
enum MenuImageIndex : int {
    kMenuImageShowData = 0,      // N1 宝くじデータ表示
    kMenuImageOptions = 1,       // N2 オプション設定
    kMenuImageCheck = 2,         // N3 最新DATAチェック
    kMenuImageLaunch = 3,        // N4 予想ソフト起動
    kMenuImageCarvelle = 4,      // N41
    kMenuImageFerrowind = 5,     // N42
    kMenuImageBrisolde = 6,      // N43
    kMenuImageQuastrel = 7,      // N44
    kMenuImageDembrey = 8,       // N45
    kMenuImageVersions = 9,      // N5 バージョン管理
    kMenuImageAbout = 10,        // N51 バージョン情報
    kMenuImageUpdate = 11,       // N52
    kMenuImageHomePages = 12,    // N6 ホームページ
    kMenuImageSupportHome = 13,  // N61
    kMenuImageBankHome = 14,     // N62
    kMenuImageMakerHome = 15,    // N63
    kMenuImageHelp = 16,         // N7 ヘルプ
    kMenuImageExit = 17,         // N8 終了
    kMenuImageCount = 18
};
QPixmap MenuImage(int index);  // null pixmap for an index outside the list
std::vector<QPixmap> MakeMenuImages();

// ImageList3 image 0 and 1 (16 x 16): the tray icon while idle (the program's icon,
// platform/qt/program_icon.h) and while a check runs.
QIcon MakeIdleIcon();
QIcon MakeBusyIcon();
// ImageList2: the two 16 x 16 frames the tray icon alternates after new data arrived.
std::array<QIcon, 2> MakeAlertFrames();

}  // namespace tivoran::window
