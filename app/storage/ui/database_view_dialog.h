#pragma once

#include "storage/database_location.h"
#include "storage/database_view_rows.h"

#include <vector>

#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vostrand::core {
class Lang;
}

namespace vostrand::storage::ui {

// "Выбор данных из базы на графики" (`TOKRightDlg7`): the span (From inside, To outside), the
// stored sensors with their setpoint and power rows to mark, and "Проверить", which counts the
// records of the span. OK gives the span and the marked rows.
class DatabaseViewDialog : public QDialog
{
    Q_OBJECT

public:
    DatabaseViewDialog(const DatabaseLocation& location, std::vector<StoredSensor> sensors,
                       const core::Lang& lang, QWidget* parent = nullptr);

    // The span as day numbers.
    double from() const;
    double to() const;
    std::vector<ViewRow> chosenRows() const;

    // For tests and the first look: the span, and a press on a row.
    void setSpan(const QDateTime& from, const QDateTime& to);
    void pressRow(int index, bool checked, DatabaseViewRows::Spread spread);
    const std::vector<ViewRow>& rows() const { return m_rows; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refill();
    void showRows();
    void onItemChanged(QTreeWidgetItem* item);
    void onAllClicked(bool checked);
    void check();
    void updateOk();

    DatabaseLocation m_location;
    std::vector<StoredSensor> m_sensors;
    const core::Lang& m_lang;
    std::vector<ViewRow> m_rows;
    bool m_showing = false;

    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_setpoints = nullptr;
    QCheckBox* m_powers = nullptr;
    QCheckBox* m_all = nullptr;
    QPushButton* m_check = nullptr;
    QLabel* m_checked = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace vostrand::storage::ui
