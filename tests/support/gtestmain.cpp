// main() for the GoogleTest programs. A run in which tests were skipped and none failed ends with
// the status ctest counts as skipped, so a skip is never shown as a pass; any failure keeps its own
// status, which no skip can hide.

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest &run = *testing::UnitTest::GetInstance();
    if (result == 0 && run.skipped_test_count() > 0) {
        std::printf("%d of %d tests skipped, none failed\n", run.skipped_test_count(), run.test_to_run_count());
        return ZENTROVA_SKIPPED_STATUS;
    }
    return result;
}
