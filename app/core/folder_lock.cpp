/*
 * Holds at most one folder at a time through a QLockFile placed in it. m_folder keeps the
 * canonical path, so holds() compares paths in one spelling. m_holder says who held the folder
 * after the last failed hold().
 */
#include "core/folder_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace vostrand::core {

namespace {

// Relative paths resolve against the current folder, and cleanPath removes . and .. parts, so
// a/./b and a/b compare equal.
QString canonical(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

FolderLock::FolderLock() = default;

FolderLock::~FolderLock() = default;

bool FolderLock::holds(const QString& folder) const
{
    return m_lock && m_folder == canonical(folder);
}

bool FolderLock::hold(const QString& folder)
{
    if (holds(folder))
        return true;
    // Releasing first means a failed hold leaves nothing held.
    release();
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QLatin1String(kFileName)));
    // Only a process that is gone leaves a stale lock, never one that merely runs long.
    lock->setStaleLockTime(0);
    // There is no wait: a lock held elsewhere fails at once.
    if (!lock->tryLock(0)) {
        m_holder.reset();
        // Only a lock held elsewhere names a holder; any other error leaves holder() empty.
        if (lock->error() == QLockFile::LockFailedError) {
            Holder holder;
            QString program;
            lock->getLockInfo(&holder.pid, &holder.host, &program);
            m_holder = holder;
        }
        return false;
    }
    m_holder.reset();
    m_folder = canonical(folder);
    m_lock = std::move(lock);
    return true;
}

void FolderLock::release()
{
    m_lock.reset();
    m_folder.clear();
}

} // namespace vostrand::core
