// Runs of a built program as another program starts it: with arguments that select nothing it
// must end at once, and with arguments that open its window it must stay up.
#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tivoran::testing {

inline void ExpectEachEndsAtOnce(const QString& program, const QList<QStringList>& cases) {
    for (const QStringList& arguments : cases) {
        QProcess process;
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
        EXPECT_TRUE(process.waitForFinished(10000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
}

inline void ExpectStaysUp(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted(5000));
    EXPECT_FALSE(process.waitForFinished(1000));
    process.kill();
    process.waitForFinished(2000);
}

}  // namespace tivoran::testing
