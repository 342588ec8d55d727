// The program as pallimo starts it: a number that selects no product ends it at once, without a
// window and without starting anything.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

TEST(QuendleProgram, UnlistedProductNumbersEndAtOnce) {
    const QList<QStringList> cases = {{}, {"0"}, {"10"}, {"15"}, {"99"}, {"abc"}, {"-1"}};
    for (const QStringList& arguments : cases) {
        QProcess quendle;
        quendle.start(QStringLiteral(QUENDLE_PROGRAM), arguments);
        ASSERT_TRUE(quendle.waitForStarted(5000));
        EXPECT_TRUE(quendle.waitForFinished(10000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(quendle.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(quendle.exitCode(), 0);
        if (quendle.state() != QProcess::NotRunning) {
            quendle.kill();
            quendle.waitForFinished(2000);
        }
    }
}

TEST(QuendleProgram, StaysUpWithItsWindowForAListedProduct) {
    QProcess quendle;
    quendle.start(QStringLiteral(QUENDLE_PROGRAM), {QStringLiteral("5")});
    ASSERT_TRUE(quendle.waitForStarted(5000));
    EXPECT_FALSE(quendle.waitForFinished(1000));
    quendle.kill();
    quendle.waitForFinished(2000);
}

}  // namespace
