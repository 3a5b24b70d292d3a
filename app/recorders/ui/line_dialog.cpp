/*
 * Builds the dialog for one series' points and line settings. A PointTableModel feeds the table,
 * where values and, while the labels box is checked, labels can be edited. The side form holds the
 * style, width, axis, legend, colour, mark size and a time shift. result reads the widgets into a
 * Result without touching any model. apply writes a Result into a model: first the style, then
 * edited values and labels by store row, then the shift. The context menu and Ctrl+C copy the
 * selected cells as text, and the statistics of a selection go to the window title.
 */
#include "recorders/ui/line_dialog.h"

#include "comm/value_text.h"
#include "recorders/interval_statistics.h"
#include "recorders/series_palette.h"
#include "recorders/ui/point_table_model.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/window_settings_rules.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace vostrand::recorders::ui {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The inverse of valueOf below, whose layout is red in bits 0–7, green in 8–15 and blue in 16–23;
// for example, pure blue (0,0,255) packs to 0xFF0000.
QColor colourOf(quint32 value)
{
    return QColor(SeriesPalette::red(value), SeriesPalette::green(value),
                  SeriesPalette::blue(value));
}

quint32 valueOf(const QColor& colour)
{
    return static_cast<quint32>(colour.red()) | static_cast<quint32>(colour.green()) << 8 |
           static_cast<quint32>(colour.blue()) << 16;
}

} // namespace

LineDialog::LineDialog(const RecorderModel& model, int series, qint64 clickedRow,
                       const RecorderEnvironment& environment, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_series(series)
    , m_environment(environment)
    , m_separator(environment.regional.decimalSeparator())
{
    setObjectName(QStringLiteral("TOKBottomDlg2"));
    setWindowTitle(environment.text(u"TOKBottomDlg2.Caption"));
    const SeriesStyle& style = model.style(series);
    m_colour = style.colour;
    auto* layout = new QHBoxLayout(this);

    m_points = new PointTableModel(model, series,
                                   {environment.regional, environment.settings.significantDigits,
                                    environment.settings.decimals},
                                   this);
    // Label editing starts from the stored style; labelsToggled at the end of the form sets it
    // again together with the buttons.
    m_points->setLabelsEditable(style.marksVisible);
    m_points->setLabelHeader(environment.text(u"TOKBottomDlg2.LabelColumn"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("ChartGrid1"));
    m_table->setModel(m_points);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font height plus 4 pixels, so every point row has the same height.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_table->setColumnWidth(PointTableModel::IndexColumn, 45);
    m_table->setColumnWidth(PointTableModel::LabelColumn, 105);
    // The time column is sized to a sample date-time text plus 18 pixels of margin.
    m_table->setColumnWidth(PointTableModel::TimeColumn,
                            fontMetrics().horizontalAdvance(QStringLiteral("28.12.2026 23:59:58")) +
                                18);
    m_table->setColumnWidth(PointTableModel::ValueColumn,
                            55 + fontMetrics().averageCharWidth() * 4);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->installEventFilter(this);
    m_table->setMinimumWidth(420);
    layout->addWidget(m_table, 1);
    // The clicked point stands at the top.
    const int clicked = m_points->pointOfRow(clickedRow);
    m_table->scrollTo(m_points->index(clicked, 0), QAbstractItemView::PositionAtTop);
    m_table->setCurrentIndex(m_points->index(clicked, PointTableModel::ValueColumn));

    m_menu = new QMenu(this);
    QAction* format = m_menu->addAction(environment.text(u"TOKBottomDlg2.N1"));
    connect(format, &QAction::triggered, this,
            [this] { m_points->toggleFormat(m_table->currentIndex().column()); });
    QAction* copy = m_menu->addAction(environment.text(u"TOKBottomDlg2.N3"));
    connect(copy, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(selectedText()); });
    QAction* statistics = m_menu->addAction(environment.text(u"TOKBottomDlg2.N2"));
    statistics->setObjectName(QStringLiteral("N2"));
    connect(statistics, &QAction::triggered, this, &LineDialog::showSelectionStatistics);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_table->viewport()->mapToGlobal(at)); });

    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    auto* form = new QFormLayout;
    side->addLayout(form);
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("ComboBox2"));
    m_style->addItems(
        {environment.text(u"TOKBottomDlg2.Solid"), environment.text(u"TOKBottomDlg2.Dotted")});
    m_style->setCurrentIndex(style.dotted ? 1 : 0);
    form->addRow(environment.text(u"TOKBottomDlg2.Style"), m_style);
    m_width = new QSpinBox(this);
    m_width->setObjectName(QStringLiteral("LineWidth"));
    // Widths from 1 to 200; the same value becomes both width fields in result.
    m_width->setRange(1, 200);
    m_width->setValue(style.normalWidth);
    form->addRow(environment.text(u"TOKBottomDlg2.Width"), m_width);
    m_axis = new QComboBox(this);
    m_axis->setObjectName(QStringLiteral("ComboBox1"));
    m_axis->addItems({environment.text(u"TOKBottomDlg2.LeftAxis"),
                      environment.text(u"TOKBottomDlg2.RightAxis")});
    m_axis->setCurrentIndex(style.rightAxis ? 1 : 0);
    form->addRow(environment.text(u"TOKBottomDlg2.Axis"), m_axis);
    m_title = new QLineEdit(style.title, this);
    m_title->setObjectName(QStringLiteral("LineLegend"));
    form->addRow(environment.text(u"TOKBottomDlg2.Legend"), m_title);
    m_colourButton = new QPushButton(environment.text(u"TOKBottomDlg2.Colour"), this);
    m_colourButton->setObjectName(QStringLiteral("ColorButton"));
    connect(m_colourButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(colourOf(m_colour), this);
        // A cancelled colour dialog returns an invalid colour, and the old colour is kept.
        if (chosen.isValid())
            setColour(valueOf(chosen));
    });
    form->addRow(m_colourButton);
    // Paints the button with the stored colour; this must follow the button's creation.
    setColour(m_colour);
    m_labels = new QCheckBox(environment.text(u"TOKBottomDlg2.CheckBox1"), this);
    m_labels->setObjectName(QStringLiteral("CheckBox1"));
    m_labels->setToolTip(environment.text(u"TOKBottomDlg2.CheckBox1.Hint"));
    m_labels->setChecked(style.marksVisible);
    form->addRow(m_labels);
    m_marksSize = new QSpinBox(this);
    m_marksSize->setObjectName(QStringLiteral("SpinEdit1"));
    m_marksSize->setRange(4, 24);
    // A stored size outside 4–24 is shown at the nearest bound, and result then writes that bound
    // back.
    m_marksSize->setValue(std::clamp(style.marksSize, 4, 24));
    form->addRow(environment.text(u"TOKBottomDlg2.MarksSize"), m_marksSize);
    m_previous = new QPushButton(environment.text(u"TOKBottomDlg2.Previous"), this);
    m_next = new QPushButton(environment.text(u"TOKBottomDlg2.Next"), this);
    connect(m_previous, &QPushButton::clicked, this, [this] { moveToLabel(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { moveToLabel(true); });
    form->addRow(m_previous);
    form->addRow(m_next);
    // A shift in seconds; only a non-zero number reaches the store in apply.
    m_shift = new QLineEdit(QStringLiteral("0"), this);
    m_shift->setObjectName(QStringLiteral("Edit2"));
    m_shift->setToolTip(environment.text(u"TOKBottomDlg2.Edit2.Hint"));
    form->addRow(environment.text(u"TOKBottomDlg2.Shift"), m_shift);
    connect(m_labels, &QCheckBox::toggled, this, &LineDialog::labelsToggled);
    // setChecked ran before the connect, so the call is made directly to hide Previous and Next
    // when labels are off; it must follow their creation.
    labelsToggled(style.marksVisible);
    side->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        buttons->addButton(environment.text(u"TOKBottomDlg2.OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(environment.text(u"TOKBottomDlg2.Cancel"), QDialogButtonBox::RejectRole);
    cancel->setToolTip(environment.text(u"TOKBottomDlg2.Cancel.Hint"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    side->addWidget(buttons);
    resize(820, 520);
}

LineDialog::~LineDialog() = default;

void LineDialog::setColour(quint32 colour)
{
    // Only the low 24 colour bits are kept.
    m_colour = colour & 0xFFFFFFu;
    QPalette palette = m_colourButton->palette();
    palette.setColor(QPalette::Button, colourOf(m_colour));
    m_colourButton->setPalette(palette);
    m_colourButton->setAutoFillBackground(true);
}

void LineDialog::labelsToggled(bool on)
{
    m_points->setLabelsEditable(on);
    m_previous->setVisible(on);
    m_next->setVisible(on);
}

void LineDialog::moveToLabel(bool forward)
{
    // When no cell is current, the search starts from −1.
    const int from = m_table->currentIndex().isValid() ? m_table->currentIndex().row() : -1;
    const int found = m_points->nextLabelled(from, forward);
    // If no labelled point lies in that direction, the current cell stays where it is.
    if (found < 0)
        return;
    m_table->setCurrentIndex(m_points->index(found, PointTableModel::LabelColumn));
    m_table->scrollTo(m_points->index(found, 0), QAbstractItemView::PositionAtTop);
}

void LineDialog::showSelectionStatistics()
{
    // The set merges several selected cells of one row and orders the rows.
    std::set<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    std::vector<double> values;
    const SeriesColumn& column = m_model.store().column(m_series);
    for (const int row : rows) {
        const qint64 storeRow = m_points->storeRow(row);
        // Table rows with no store row are skipped.
        if (storeRow < 0)
            continue;
        const float value = column.value(storeRow);
        if (std::isfinite(value))
            values.push_back(value);
    }
    // The count is shown first; it stays as the title when the summary is empty.
    setWindowTitle(m_environment.text(u"TOKBottomDlg2.Count") + QString::number(values.size()));
    const auto summary = IntervalStatistics::summary(values);
    if (!summary)
        return;
    const auto exponent = [this](double value) {
        return comm::ValueText::scientific(value, 4, m_separator, 2);
    };
    setWindowTitle(m_environment.text(u"TOKBottomDlg2.Mean") + exponent(summary->mean) +
                   m_environment.text(u"TOKBottomDlg2.Deviation") + exponent(summary->deviation));
}

QString LineDialog::selectedText() const
{
    QModelIndexList chosen = m_table->selectionModel()->selectedIndexes();
    // QModelIndex sorts by row, then column, so the text reads row by row.
    std::sort(chosen.begin(), chosen.end());
    QString text;
    int row = -1;
    for (const QModelIndex& index : chosen) {
        // A new row starts with CRLF and a further cell in the same row with a tab; cells a(0,1),
        // b(0,2), c(1,1) give "a\tb\r\nc".
        if (row >= 0 && index.row() != row)
            text += QStringLiteral("\r\n");
        else if (row >= 0)
            text += QLatin1Char('\t');
        row = index.row();
        text += index.data().toString();
    }
    return text;
}

bool LineDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

LineDialog::Result LineDialog::result() const
{
    Result made;
    // Starts from the model's current style, so any style fields this dialog does not show keep
    // their values.
    made.style = m_model.style(m_series);
    made.style.normalWidth = m_width->value();
    // The spin value goes into both normalWidth and width.
    made.style.width = m_width->value();
    made.style.title = m_title->text();
    made.style.marksVisible = m_labels->isChecked();
    made.style.rightAxis = m_axis->currentIndex() == 1;
    made.style.dotted = m_style->currentIndex() == 1;
    made.style.marksSize = m_marksSize->value();
    made.style.colour = m_colour;
    made.labels = m_points->editedLabels();
    made.values = m_points->editedValues();
    // If the text does not parse as a number, shiftSeconds keeps the Result's default.
    if (const auto shift = WindowSettingsRules::number(m_shift->text(), m_separator))
        made.shiftSeconds = *shift;
    return made;
}

void LineDialog::apply(RecorderModel& model, int series, const Result& result)
{
    // When the model rejects the series index, nothing is changed.
    if (!model.isValidRow(series))
        return;
    model.style(series) = result.style;
    SeriesColumn& column = model.store().column(series);
    // Edited values and labels are keyed by store row.
    for (const auto& [row, value] : result.values)
        column.setValue(row, value);
    for (const auto& [row, text] : result.labels)
        column.setLabel(row, text);
    // Store times are day numbers, so the seconds are divided by 86400; for example, 3600 s
    // becomes a shift of about 0.041667 day.
    if (result.shiftSeconds != 0.0)
        model.store().shiftSeries(series, result.shiftSeconds / kSecondsPerDay);
}

} // namespace vostrand::recorders::ui
