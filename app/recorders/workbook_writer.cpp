/*
 * Writes cells through libxlsxwriter into ⟨path⟩.part and, on close(), renames that file over the
 * target. The write calls report nothing themselves: the first library error is kept in m_error, a
 * cell beyond the sheet sets m_tooLarge, and close() turns these, the folder's state, the free
 * space and errno into one Outcome. A writer destroyed without close() closes the workbook and
 * deletes the part file, so the target is left untouched.
 */
#include "recorders/workbook_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace vostrand::recorders {

namespace {

constexpr const char* kDateTimeFormat = "dd.mm.yyyy hh:mm:ss";
// Below this the reason of a failed write is most likely a full disk.
constexpr qint64 kNearlyFull = 1024 * 1024;

// Checks the target's folder, missing first and then unwritable; None when neither applies.
WorkbookWriter::Failure folderProblem(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists())
        return WorkbookWriter::Failure::FolderMissing;
    if (!folder.isWritable())
        return WorkbookWriter::Failure::FolderNotWritable;
    return WorkbookWriter::Failure::None;
}

} // namespace

WorkbookWriter::WorkbookWriter(const QString& path)
    : m_path(path)
    , m_partPath(path + QStringLiteral(".part"))
{
    const QByteArray partName = QFile::encodeName(m_partPath);
    // Rows go straight to the file as they are written: a large table needs little memory.
    // The temporary files go beside the workbook, where the space is known to be wanted.
    QByteArray tmp = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    // In constant-memory mode each row is flushed once a later row begins, which is why cells must
    // arrive in ascending row order.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    // Zip64 lets the package grow past the 4 GiB limit of plain zip.
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(partName.constData(), &options);
    // When the workbook cannot be created, the sheet and format stay null: every write is then
    // skipped, and close() reports the reason.
    if (!m_workbook)
        return;
    m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    m_dateFormat = workbook_add_format(m_workbook);
    format_set_num_format(m_dateFormat, kDateTimeFormat);
}

WorkbookWriter::~WorkbookWriter()
{
    if (m_workbook) {
        workbook_close(m_workbook);
        QFile::remove(m_partPath);
    }
}

bool WorkbookWriter::usable(qint64 row, int column)
{
    // After the first library error, further cells are not written.
    if (!m_sheet || m_error != 0)
        return false;
    // For example, row 1048576 or column 16384 marks the workbook too large, and close() then
    // fails with TooLarge.
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
        m_tooLarge = true;
        return false;
    }
    return true;
}

void WorkbookWriter::keep(int error)
{
    // Only the first error is kept, so close() reports the one that started the trouble.
    if (error != LXW_NO_ERROR && m_error == 0)
        m_error = error;
}

void WorkbookWriter::number(qint64 row, int column, double value)
{
    // The sheet has no text for an infinity or NaN: written, it would spoil the whole workbook.
    if (std::isfinite(value) && usable(row, column))
        keep(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
                                    static_cast<lxw_col_t>(column), value, nullptr));
}

void WorkbookWriter::dateTime(qint64 row, int column, double day)
{
    // With the date format, day 1.5 shows as 31.12.1899 12:00:00.
    if (std::isfinite(day) && usable(row, column))
        keep(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
                                    static_cast<lxw_col_t>(column), day, m_dateFormat));
}

void WorkbookWriter::text(qint64 row, int column, const QString& value)
{
    if (usable(row, column))
        keep(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row),
                                    static_cast<lxw_col_t>(column), value.toUtf8().constData(),
                                    nullptr));
}

void WorkbookWriter::setColumnWidth(int column, double characters)
{
    if (m_sheet)
        worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column),
                             static_cast<lxw_col_t>(column), characters, nullptr);
}

WorkbookWriter::Outcome WorkbookWriter::close()
{
    const auto failed = [this](Failure failure, const QString& detail = {}) {
        return Outcome{failure, m_path, detail};
    };
    // The workbook never opened: a folder problem is named if there is one, otherwise the system's
    // error text is given.
    if (!m_workbook) {
        const Failure problem = folderProblem(m_path);
        return problem != Failure::None
                   ? failed(problem, QFileInfo(m_path).absolutePath())
                   : failed(Failure::Other, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // errno is cleared so that systemError reflects only what happened during this close.
    errno = 0;
    const lxw_error closed = workbook_close(m_workbook);
    const int systemError = errno;
    // Clearing the pointer keeps the destructor from closing again and from deleting a part file
    // that is about to be renamed.
    m_workbook = nullptr;
    // The cause is chosen in order: too large, then a folder problem, then a full disk, then
    // whatever the library reported.
    if (m_tooLarge || m_error != 0 || closed != LXW_NO_ERROR) {
        QFile::remove(m_partPath);
        if (m_tooLarge)
            return failed(Failure::TooLarge);
        const Failure problem = folderProblem(m_path);
        if (problem != Failure::None)
            return failed(problem, QFileInfo(m_path).absolutePath());
        const QStorageInfo storage(QFileInfo(m_path).absolutePath());
        // Either ENOSPC or less than 1 MiB left free is reported as a full disk.
        if (systemError == ENOSPC || (storage.isValid() && storage.bytesAvailable() < kNearlyFull))
            return failed(Failure::DiskFull);
        // The first write error is preferred over the error from the close itself.
        QString reason = QString::fromUtf8(
            lxw_strerror(m_error != 0 ? static_cast<lxw_error>(m_error) : closed));
        if (systemError != 0)
            reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(systemError));
        return failed(Failure::Other, reason);
    }
    std::error_code renamed;
    // The rename replaces an existing workbook of the same name; if it fails, the part file is
    // removed and the result is FileBusy.
    std::filesystem::rename(QFile::encodeName(m_partPath).toStdString(),
                            QFile::encodeName(m_path).toStdString(), renamed);
    if (renamed) {
        QFile::remove(m_partPath);
        return failed(Failure::FileBusy);
    }
    return Outcome{Failure::None, m_path, {}};
}

} // namespace vostrand::recorders
