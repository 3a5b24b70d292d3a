#pragma once

#include "recorders/recorder_model.h"

#include <QAbstractTableModel>

namespace vostrand::recorders::ui {

// `MyListView`'s rows: the recorder's sensor rows with their check boxes and icons. Checking
// and renaming are requests the window carries out on the recorder.
class RecorderRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        CaptionColumn,
        AddressColumn,
        ValueColumn,
        UnitsColumn,
        NameColumn,
        ColumnCount,
    };

    explicit RecorderRowModel(const RecorderModel& model, QObject* parent = nullptr);

    // The rows were made anew.
    void reset();
    // Rows first..last show new texts or icons.
    void rowsChanged(int first, int last);
    // The current values and units of every row.
    void valuesChanged();
    // The column captions, one per column.
    void setHeaders(const QStringList& headers);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void checkRequested(int row, bool checked);
    void renameRequested(int row, const QString& typed);

private:
    const RecorderModel& m_model;
    QStringList m_headers;
};

} // namespace vostrand::recorders::ui
