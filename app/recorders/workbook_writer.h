#pragma once

#include <QString>
#include <QtGlobal>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vostrand::recorders {

// A one-sheet `.xlsx` workbook written cell by cell, rows in ascending order: numbers as
// numbers, date-times as numbers with a date format, texts as texts. The cells go to a file
// beside the target and replace it only when the whole workbook is written, so a failure
// never leaves half a workbook under the name.
class WorkbookWriter
{
public:
    // Rows and columns of a sheet.
    static constexpr qint64 kMaxRows = 1'048'576;
    static constexpr int kMaxColumns = 16'384;

    explicit WorkbookWriter(const QString& path);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Rows and columns from 0, rows in ascending order (a cell of an earlier row than the last
    // one written makes close() fail, as do cells beyond the sheet).
    // An infinity or NaN leaves the cell empty.
    void number(qint64 row, int column, double value);
    // `day`: a day number since 1899-12-30, the spreadsheet's own date-time.
    void dateTime(qint64 row, int column, double day);
    void text(qint64 row, int column, const QString& value);
    // Room for a date-time (and a little more for texts) in column `column`.
    void setColumnWidth(int column, double characters);

    enum class Failure
    {
        None,
        FolderMissing,
        FolderNotWritable,
        DiskFull,
        TooLarge, // a cell beyond the sheet's rows or columns
        FileBusy, // the old workbook could not be replaced (open in another program)
        Other,    // `detail` says what the writer reported
    };
    struct Outcome
    {
        Failure failure = Failure::None;
        QString path;
        QString detail;
        bool ok() const { return failure == Failure::None; }
    };

    // Finishes the workbook; on failure the outcome says what failed.
    Outcome close();

private:
    bool usable(qint64 row, int column);
    void keep(int error);

    QString m_path;
    QString m_partPath;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_dateFormat = nullptr;
    int m_error = 0;
    bool m_tooLarge = false;
};

} // namespace vostrand::recorders
