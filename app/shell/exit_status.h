#pragma once

namespace vostrand::shell {

// The exit statuses of the program's verbs.
struct ExitStatus
{
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2; // a malformed option, or nothing to do
};

} // namespace vostrand::shell
