// The program as pallimo starts it: a number that selects no product ends it at once, without a
// window and without starting anything.
#include "testing/program_runs.h"

namespace {

using tivoran::testing::ExpectEachEndsAtOnce;
using tivoran::testing::ExpectStaysUp;

TEST(QuendleProgram, UnlistedProductNumbersEndAtOnce) {
    ExpectEachEndsAtOnce(QStringLiteral(QUENDLE_PROGRAM),
                         {{}, {"0"}, {"10"}, {"15"}, {"99"}, {"abc"}, {"-1"}});
}

TEST(QuendleProgram, StaysUpWithItsWindowForAListedProduct) {
    ExpectStaysUp(QStringLiteral(QUENDLE_PROGRAM), {QStringLiteral("5")});
}

}  // namespace
