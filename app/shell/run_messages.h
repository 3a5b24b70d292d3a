#pragma once

#include <set>

#include <QString>

namespace vostrand::shell {

// A failure that repeats for every device and pass (the helper library missing) is told in a
// message box the first time in a polling run, and in the status bar after that.
class RunMessages
{
public:
    // Polling starts: every message is boxed once more.
    void newRun() { m_boxed.clear(); }
    // Whether `text` goes into a box (the first time in the run) rather than the status bar.
    bool boxFirstTime(const QString& text) { return m_boxed.insert(text).second; }

private:
    std::set<QString> m_boxed;
};

} // namespace vostrand::shell
