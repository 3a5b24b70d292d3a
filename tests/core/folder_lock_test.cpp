// One process records into a data folder; a crashed one does not keep it.
#include "core/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace vostrand::core {
namespace {

TEST(FolderLock, aHeldFolderNamesItsHolderAndIsFreeOnceReleased)
{
    const QTemporaryDir folder;
    FolderLock first;
    ASSERT_TRUE(first.hold(folder.path()));
    EXPECT_TRUE(first.hold(folder.path())); // holding again is no conflict

    FolderLock second;
    EXPECT_FALSE(second.hold(folder.path()));
    ASSERT_TRUE(second.holder().has_value());
    EXPECT_EQ(second.holder()->pid, QCoreApplication::applicationPid());

    first.release();
    EXPECT_TRUE(second.hold(folder.path()));
    EXPECT_FALSE(second.holder().has_value());
}

TEST(FolderLock, aProcessThatEndedWithoutReleasingDoesNotHoldTheFolder)
{
    const QTemporaryDir folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Takes the folder and ends at once, as a crash would: no release, no destructors.
        FolderLock lock;
        _exit(lock.hold(folder.path()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(folder.filePath(QLatin1String(FolderLock::kFileName))));
    FolderLock next;
    EXPECT_TRUE(next.hold(folder.path()));
}

TEST(FolderLock, aFolderThatCannotTakeALockFileHasNoHolder)
{
    FolderLock lock;
    EXPECT_FALSE(lock.hold(QStringLiteral("/proc/no-such-folder")));
    EXPECT_FALSE(lock.holder().has_value());
}

} // namespace
} // namespace vostrand::core
