// The program as pallimo starts it: arguments that select no window must end it at once.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

TEST(SorrickProgram, EndsAtOnceWithoutAWindow) {
    const QList<QStringList> cases = {{}, {"abc"}, {"15"}, {"-1"}, {"99999999999"}, {"", "3"}};
    for (const QStringList& arguments : cases) {
        QProcess sorrick;
        sorrick.start(QStringLiteral(SORRICK_PROGRAM), arguments);
        ASSERT_TRUE(sorrick.waitForStarted(5000));
        EXPECT_TRUE(sorrick.waitForFinished(10000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(sorrick.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sorrick.exitCode(), 0);
        if (sorrick.state() != QProcess::NotRunning) {
            sorrick.kill();
            sorrick.waitForFinished(2000);
        }
    }
}

TEST(SorrickProgram, StaysUpWhileANoticeIsShown) {
    QProcess sorrick;
    sorrick.start(QStringLiteral(SORRICK_PROGRAM), {QStringLiteral("6")});
    ASSERT_TRUE(sorrick.waitForStarted(5000));
    EXPECT_FALSE(sorrick.waitForFinished(1000));
    sorrick.kill();
    sorrick.waitForFinished(2000);
}

}  // namespace
