// The program as pallimo starts it: arguments that select no window must end it at once.
#include "testing/program_runs.h"

namespace {

using tivoran::testing::ExpectEachEndsAtOnce;
using tivoran::testing::ExpectStaysUp;

TEST(SorrickProgram, EndsAtOnceWithoutAWindow) {
    ExpectEachEndsAtOnce(QStringLiteral(SORRICK_PROGRAM),
                         {{}, {"abc"}, {"15"}, {"-1"}, {"99999999999"}, {"", "3"}});
}

TEST(SorrickProgram, StaysUpWhileANoticeIsShown) {
    ExpectStaysUp(QStringLiteral(SORRICK_PROGRAM), {QStringLiteral("6")});
}

}  // namespace
