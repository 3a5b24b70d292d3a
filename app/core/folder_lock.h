#pragma once

#include <memory>
#include <optional>

#include <QString>

class QLockFile;

namespace vostrand::core {

// A folder recorded into by one process at a time: a lock file in the folder. A process that
// ended without releasing it (a crash) does not keep it held: the next taker finds its
// process gone and takes the lock over.
class FolderLock
{
public:
    static constexpr const char* kFileName = ".vostrandnet.lock";

    // The process that holds a folder.
    struct Holder
    {
        qint64 pid = 0;
        QString host;
    };

    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Holds `folder` (releasing a folder held before) unless this object holds it already.
    // False when another process holds it (holder() then says which) or no lock file can be
    // made there (holder() empty: the folder cannot be written at all).
    bool hold(const QString& folder);
    void release();
    bool holds(const QString& folder) const;
    const std::optional<Holder>& holder() const { return m_holder; }

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    std::optional<Holder> m_holder;
};

} // namespace vostrand::core
