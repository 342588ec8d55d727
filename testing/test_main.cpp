// GoogleTest main for tests without widgets: every test binary runs in a private profile.
#include <gtest/gtest.h>

#include "testing/test_profile.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tivoran::testing::UsePrivateProfileForProcess();
    return RUN_ALL_TESTS();
}
