// GoogleTest main for widget tests: a QApplication on the offscreen platform with the Japanese
// standard-button texts, created only when tests really run (listing them needs no display).
// Built with TIVORAN_OWN_X_SERVER, for the tests that need a real X server: the application is on
// an X server of the test's own instead, or offscreen where none comes up (those tests skip).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/test_profile.h"
#ifdef TIVORAN_OWN_X_SERVER
#include "testing/private_x_server.h"
#endif

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();
    tivoran::testing::UsePrivateProfileForProcess();
#ifdef TIVORAN_OWN_X_SERVER
    // No session bus: what these tests try is X alone, and the desktop's bus stays untouched.
    const std::string noBus =
        std::string("unix:path=") + std::getenv("XDG_RUNTIME_DIR") + "/no-session-bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    const tivoran::testing::PrivateXServer server;  // ends after the application
    setenv("QT_QPA_PLATFORM", server.Up() ? "xcb" : "offscreen", 1);
#else
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    QApplication app(argc, argv);
    QTranslator qtBase;
    if (qtBase.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtBase);
    return RUN_ALL_TESTS();
}
