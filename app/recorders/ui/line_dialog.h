#pragma once

#include "recorders/recorder_model.h"

#include <map>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableView;

namespace vostrand::recorders::ui {

class PointTableModel;
struct RecorderEnvironment;

// `TOKBottomDlg2` "Линия, метки, таблица (все точки кривой)", opened by a plain click on a
// curve: the table of all the curve's points (scrolled to the one clicked), the line's look,
// axis, title, colour, text labels and their size, and a time shift for a device whose clock
// was set wrong. OK takes it all; "Отмена" leaves the curve as it was.
class LineDialog : public QDialog
{
    Q_OBJECT

public:
    LineDialog(const RecorderModel& model, int series, qint64 clickedRow,
               const RecorderEnvironment& environment, QWidget* parent = nullptr);
    ~LineDialog() override;

    // What OK changes, taken from the dialog.
    struct Result
    {
        SeriesStyle style;
        std::map<qint64, QString> labels; // by store row
        std::map<qint64, float> values;
        double shiftSeconds = 0.0;
    };
    Result result() const;
    // Applies a result to series `series` of `model`.
    static void apply(RecorderModel& model, int series, const Result& result);

    // "Копировать выделенное в буфер обмена": the selected cells, tab-separated.
    QString selectedText() const;
    // "Статистика выделенного": the count, then the mean and the deviation of the selected
    // points' values in the caption.
    void showSelectionStatistics();

    QTableView* table() const { return m_table; }
    PointTableModel* points() const { return m_points; }
    QComboBox* styleBox() const { return m_style; }
    QSpinBox* widthBox() const { return m_width; }
    QComboBox* axisBox() const { return m_axis; }
    QLineEdit* titleBox() const { return m_title; }
    QCheckBox* labelsBox() const { return m_labels; }
    QSpinBox* marksSizeBox() const { return m_marksSize; }
    QLineEdit* shiftBox() const { return m_shift; }
    void setColour(quint32 colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void labelsToggled(bool on);
    void moveToLabel(bool forward);

    const RecorderModel& m_model;
    int m_series;
    const RecorderEnvironment& m_environment;
    QChar m_separator;
    quint32 m_colour = 0;
    PointTableModel* m_points = nullptr;
    QTableView* m_table = nullptr;
    QComboBox* m_style = nullptr;
    QSpinBox* m_width = nullptr;
    QComboBox* m_axis = nullptr;
    QLineEdit* m_title = nullptr;
    QPushButton* m_colourButton = nullptr;
    QCheckBox* m_labels = nullptr;
    QSpinBox* m_marksSize = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLineEdit* m_shift = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace vostrand::recorders::ui
