/*
 * Checks that RunMessages boxes each distinct message once per polling run and that newRun starts
 * afresh.
 */
#include "shell/run_messages.h"

#include <gtest/gtest.h>

namespace vostrand::shell {
namespace {

TEST(RunMessages, aRepeatingFailureIsBoxedOncePerPollingRun)
{
    RunMessages messages;
    const QString missing = QStringLiteral("no convert_MODBUS_ASCII_to_TCP");
    EXPECT_TRUE(messages.boxFirstTime(missing));
    EXPECT_FALSE(messages.boxFirstTime(missing)); // the status bar from now on
    EXPECT_TRUE(messages.boxFirstTime(QStringLiteral("another")));
    // After newRun every message counts as unseen again.
    messages.newRun();
    EXPECT_TRUE(messages.boxFirstTime(missing));
}

} // namespace
} // namespace vostrand::shell
