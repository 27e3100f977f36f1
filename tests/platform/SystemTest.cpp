/*
 * Checks that losing the display runs the handler, if one is set, then exits with 0; death tests
 * watch this in a child process through stderr.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/System.h"

namespace {

void SayGoodbye() {
    const char text[] = "saved\n";
    (void)!::write(2, text, sizeof text - 1);
}

TEST(DisplayLostDeathTest, RunsTheHandlerThenEndsTheProcessWithZero) {
    Platform::SetDisplayLostHandler(&SayGoodbye);
    EXPECT_EXIT(Platform::DisplayLost(), ::testing::ExitedWithCode(0), "saved");
    Platform::SetDisplayLostHandler(nullptr);
    EXPECT_EXIT(Platform::DisplayLost(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
