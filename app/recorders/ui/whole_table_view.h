#pragma once

#include <QTableView>

class QMenu;

namespace vostrand::recorders::ui {

class WholeTableModel;

// `ChartGrid1`, the "вся таблица" view: Ctrl+C toggles the selected column's number format,
// and its menu copies the selected lines of the selected series for other programs.
class WholeTableView : public QTableView
{
    Q_OBJECT

public:
    explicit WholeTableView(QWidget* parent = nullptr);

    void setTableModel(WholeTableModel* model);
    // The selected rows (first, last) and series; all series when no series column is
    // selected. Null rows without a selection.
    struct Selection
    {
        qint64 first = -1;
        qint64 last = -1;
        std::vector<int> series;
    };
    Selection selection() const;
    QMenu* menu() const { return m_menu; }
    void setMenuTexts(const QString& copy, const QString& format);

signals:
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    WholeTableModel* m_table = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace vostrand::recorders::ui
