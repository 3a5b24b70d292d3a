#pragma once

#include "recorders/recorder_model.h"
#include "recorders/recorder_tables.h"

#include <vector>

#include <QAbstractTableModel>

namespace vostrand::recorders::ui {

// The "вся таблица" grid over a window's points without copying them: one line per row of the
// shared time column (its number and date-time), one column per series. It asks the points
// only for the lines in sight, so a million lines open at once.
class WholeTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kFirstSeriesColumn = 2;

    WholeTableModel(const RecorderModel& model, RecorderTables::Format format,
                    QObject* parent = nullptr);

    // The points or the series changed.
    void refresh();
    // Each series column's number format; Ctrl+C and the column menu toggle it.
    void toggleFormat(int column);
    RecorderTables::ColumnFormat formatOf(int column) const;
    int seriesOfColumn(int column) const { return column - kFirstSeriesColumn; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const RecorderModel& m_model;
    RecorderTables::Format m_format;
    std::vector<RecorderTables::ColumnFormat> m_columnFormats;
    int m_rows = 0;
    int m_columns = 0;
};

} // namespace vostrand::recorders::ui
