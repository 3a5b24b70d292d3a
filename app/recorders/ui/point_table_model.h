#pragma once

#include "recorders/recorder_model.h"
#include "recorders/recorder_tables.h"

#include <map>
#include <vector>

#include <QAbstractTableModel>

namespace vostrand::recorders::ui {

// The line dialog's table of every point of one series: number, label, date-time and value.
// Values and (while labels are allowed) labels are edited here and taken on OK.
class PointTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        IndexColumn,
        LabelColumn,
        TimeColumn,
        ValueColumn,
        ColumnCount,
    };

    PointTableModel(const RecorderModel& model, int series, RecorderTables::Format format,
                    QObject* parent = nullptr);

    // The table row of the point at store row `row` (the nearest one before it when that row
    // holds none).
    int pointOfRow(qint64 row) const;
    qint64 storeRow(int point) const;
    void setLabelsEditable(bool on) { m_labelsEditable = on; }
    // The label column's header, in the window's language.
    void setLabelHeader(const QString& header) { m_labelHeader = header; }
    void toggleFormat(int column);
    // The next / previous point with a label from `point`; -1 when none.
    int nextLabelled(int point, bool forward) const;

    const std::map<qint64, QString>& editedLabels() const { return m_labels; }
    const std::map<qint64, float>& editedValues() const { return m_values; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QString labelOf(qint64 row) const;

    const RecorderModel& m_model;
    int m_series;
    RecorderTables::Format m_format;
    std::vector<qint64> m_rows; // store row of each point
    RecorderTables::ColumnFormat m_valueFormat = RecorderTables::ColumnFormat::Fixed;
    bool m_labelsEditable = false;
    QString m_labelHeader;
    std::map<qint64, QString> m_labels; // by store row
    std::map<qint64, float> m_values;
};

} // namespace vostrand::recorders::ui
