#pragma once

#include "recorders/recorder_list_rules.h"

#include <QTableView>

namespace vostrand::recorders::ui {

// The sensor list of a recorder: a press on a row reports the row's new check state with the
// spread the keys and the button ask for (Alt: every row; Shift, Ctrl or the right button: the
// device's rows of the same kind), and whether it was a plain selecting click.
class RecorderListView : public QTableView
{
    Q_OBJECT

public:
    explicit RecorderListView(QWidget* parent = nullptr);
    // How wide a column's texts are, whatever width it has now.
    int contentWidth(int column) const { return sizeHintForColumn(column); }

signals:
    void rowPressed(int row, bool checked, vostrand::recorders::RecorderListRules::Spread spread,
                    bool onCheckBox);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool onCheckBox(const QModelIndex& index, const QPoint& at) const;

    // A press on a check box is carried out at once; its release must not toggle it again.
    bool m_boxPressed = false;
};

} // namespace vostrand::recorders::ui
