// What a test expects of a top-level window's title bar: the kind of window, its caption and
// exactly the buttons named, never a maximise box, and a size the user cannot change. The
// flags are what Qt hands the window manager (on X11 as the window's Motif hints).
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

namespace tivoran::testing {

struct ExpectedTitleBar {
    const char* window;  // names the row in a failure
    const QWidget* widget;
    Qt::WindowType type;
    bool systemMenu = false;
    bool minimize = false;
    bool close = false;
};

inline void ExpectTitleBars(std::initializer_list<ExpectedTitleBar> rows) {
    for (const ExpectedTitleBar& row : rows) {
        SCOPED_TRACE(row.window);
        ASSERT_NE(row.widget, nullptr);
        const Qt::WindowFlags flags = row.widget->windowFlags();
        EXPECT_EQ(row.widget->windowType(), row.type);
        // Customised hints: Qt adds no buttons of its own to the ones asked for.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), row.systemMenu);
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), row.minimize);
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), row.close);
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(row.widget->minimumSize(), row.widget->maximumSize());
    }
}

}  // namespace tivoran::testing
