/*
 * Checks how SystemErrorText turns system error reasons into text from a TextTable. translated()
 * swaps a known phrase and keeps the detail around it, while fileReason() replaces the whole
 * reason with a short file phrase. Text that neither method knows comes back unchanged.
 */
#include "core/lang.h"
#include "core/system_error_text.h"

#include <gtest/gtest.h>

namespace vostrand::core {
namespace {

TEST(SystemErrorText, knownReasonsAreToldInTheWindowsLanguageAndTheRestStays)
{
    // A default-built TextTable is expected to give the Russian phrases below.
    const TextTable russian;
    const struct
    {
        const char* reason;
        const char* shown;
    } cases[] = {
        {"host not found: 10.0.0.9", "адрес не найден: 10.0.0.9"},
        {"Connection refused", "соединение отклонено"},
        {"connection timed out", "нет ответа за отведённое время"},
        {"/dev/ttyS9: No such file or directory", "/dev/ttyS9: нет такого порта"},
        {"Permission denied", "нет прав доступа"},
        {"Something the table does not know", "Something the table does not know"},
        {"", ""},
    };
    // The detail on either side of a known phrase is kept: the host after "host not found:" and
    // the device path before ": No such file or directory".
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText::translated(QString::fromUtf8(c.reason), russian),
                  QString::fromUtf8(c.shown))
            << c.reason;
}

// A file's reason is told whole: the warning around it names the file already.
TEST(SystemErrorText, fileReasonsAreToldWhole)
{
    const TextTable russian;
    const struct
    {
        const char* reason;
        const char* shown;
    } cases[] = {
        {"Permission denied", "нет прав на запись"},
        {"Cannot open /data/x.vst: No space left on device", "диск заполнен"},
        {"Read-only file system", "диск только для чтения"},
        {"Stale file handle", "Stale file handle"},
    };
    // Unlike translated(), the "Cannot open ...:" prefix is dropped, and "Permission denied" gets
    // a phrase about writing.
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText::fileReason(QString::fromUtf8(c.reason), russian),
                  QString::fromUtf8(c.shown))
            << c.reason;
}

} // namespace
} // namespace vostrand::core
