/*
 * Builds the window-settings dialog from a RecorderView and writes the edited values into a view
 * through apply(). The constructor copies the view's colours and fonts into members, fills the
 * widgets with captions from the environment's text table, and wires the option list, the
 * schematic chooser and the font and colour buttons. Those buttons edit the member copies by
 * reference, so nothing reaches a view until apply() reads every widget and member back. Limit
 * texts are written and parsed with one regional separator, and optionChanged() keeps two options
 * tied while the dialog is open.
 */
#include "recorders/ui/window_settings_dialog.h"

#include "core/date_time.h"
#include "recorders/series_palette.h"
#include "recorders/ui/font_looks.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/window_settings_rules.h"

#include <iterator>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vostrand::recorders::ui {

namespace {

// Three decimals with the regional separator, e.g. 12.5 with ',' gives "12,500"; apply() parses
// these boxes back through WindowSettingsRules::number with the same separator.
QString limitText(double value, QChar separator)
{
    QString text = QString::number(value, 'f', 3);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

} // namespace

// The constructor checks item i from view.options.at(i), and apply() reads items 0 to
// WindowOptions::kCount - 1, so this list needs at least that many entries in option order.
QStringList WindowSettingsDialog::optionCaptions(const RecorderEnvironment& environment)
{
    return {environment.text(u"TChildForm.CheckListBox2.Item0"),
            environment.text(u"TChildForm.CheckListBox2.Item1"),
            environment.text(u"TChildForm.CheckListBox2.Item2"),
            environment.text(u"TChildForm.CheckListBox2.Item3"),
            environment.text(u"TChildForm.CheckListBox2.Item4"),
            environment.text(u"TChildForm.CheckListBox2.Item5"),
            environment.text(u"TChildForm.CheckListBox2.Item6"),
            environment.text(u"TChildForm.CheckListBox2.Item7"),
            environment.text(u"TChildForm.CheckListBox2.Item8")};
}

// The row index of these items is what apply() hands to WindowSettingsRules::intervalDays, so
// their order carries meaning there.
QStringList WindowSettingsDialog::intervalItems(const RecorderEnvironment& environment)
{
    return {environment.text(u"TOKBottomDlg4.ComboBox1.Item0"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item1"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item2"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item3"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item4"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item5"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item6"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item7"),
            environment.text(u"TOKBottomDlg4.ComboBox1.Item8")};
}

// Fonts the view lacks start as a default FontLook, so each font dialog has a look to open on;
// m_separator is read once so the limit boxes and apply() agree on it.
WindowSettingsDialog::WindowSettingsDialog(const RecorderView& view,
                                           const RecorderEnvironment& environment, QWidget* parent)
    : QDialog(parent)
    , m_separator(environment.regional.decimalSeparator())
    , m_chartColour(view.chartColour)
    , m_gridColour(view.gridColour)
    , m_titleFont(view.titleFont.value_or(FontLook{}))
    , m_axesFont(view.axesFont.value_or(FontLook{}))
    , m_listFont(view.listFont.value_or(FontLook{}))
{
    setObjectName(QStringLiteral("TOKBottomDlg4"));
    setWindowTitle(environment.text(u"TOKBottomDlg4.Caption"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    m_options = new QListWidget(this);
    m_options->setObjectName(QStringLiteral("CheckListBox1"));
    const QStringList captions = optionCaptions(environment);
    for (int i = 0; i < captions.size(); ++i) {
        auto* item = new QListWidgetItem(captions[i], m_options);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(view.options.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    connect(m_options, &QListWidget::itemChanged, this, &WindowSettingsDialog::optionChanged);
    grid->addWidget(m_options, 0, 0, 1, 2);

    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    grid->addLayout(left, 1, 0);
    grid->addLayout(right, 1, 1);
    m_caption = new QLineEdit(view.caption, this);
    m_caption->setObjectName(QStringLiteral("Edit1"));
    left->addRow(environment.text(u"TOKBottomDlg4.Edit1"), m_caption);
    m_title = new QPlainTextEdit(view.chartTitle.join(u'\n'), this);
    m_title->setObjectName(QStringLiteral("Memo1"));
    m_title->setMaximumHeight(70);
    left->addRow(environment.text(u"TOKBottomDlg4.Memo1"), m_title);
    m_centred = new QCheckBox(environment.text(u"TOKBottomDlg4.CheckBox2"), this);
    m_centred->setObjectName(QStringLiteral("CheckBox2"));
    m_centred->setToolTip(environment.text(u"TOKBottomDlg4.CheckBox2.Hint"));
    m_centred->setChecked(view.chartTitleCentred);
    left->addRow(m_centred, fontButton(environment.text(u"TOKBottomDlg4.TitleFont"), m_titleFont));
    m_legend = new QCheckBox(environment.text(u"TOKBottomDlg4.CheckBox3"), this);
    m_legend->setObjectName(QStringLiteral("CheckBox3"));
    m_legend->setChecked(view.legendShown);
    left->addRow(m_legend);
    m_leftTitle = new QLineEdit(view.leftAxisTitle, this);
    m_rightTitle = new QLineEdit(view.rightAxisTitle, this);
    left->addRow(environment.text(u"TOKBottomDlg4.LeftTitle"), m_leftTitle);
    left->addRow(environment.text(u"TOKBottomDlg4.RightTitle"), m_rightTitle);
    // The time axis is kept in days; core::DateTime turns its minimum into the picker's date and
    // time, and apply() converts back with toDays.
    m_start = new QDateTimeEdit(core::DateTime::toDateTime(view.timeAxis.min), this);
    m_start->setObjectName(QStringLiteral("DateTimePicker1"));
    m_start->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    m_start->setCalendarPopup(true);
    left->addRow(environment.text(u"TOKBottomDlg4.Start"), m_start);
    m_interval = new QComboBox(this);
    m_interval->setObjectName(QStringLiteral("ComboBox1"));
    // Editable so a number of minutes can be typed instead of choosing an item; apply() passes
    // that text on when it matches no item.
    m_interval->setEditable(true);
    m_interval->addItems(intervalItems(environment));
    m_interval->setToolTip(environment.text(u"TOKBottomDlg4.ComboBox1.Hint"));
    left->addRow(environment.text(u"TOKBottomDlg4.Interval"), m_interval);

    m_leftMax = new QLineEdit(limitText(view.leftAxis.max, m_separator), this);
    m_leftMin = new QLineEdit(limitText(view.leftAxis.min, m_separator), this);
    m_rightMax = new QLineEdit(limitText(view.rightAxis.max, m_separator), this);
    m_rightMin = new QLineEdit(limitText(view.rightAxis.min, m_separator), this);
    right->addRow(environment.text(u"TOKBottomDlg4.LeftMax"), m_leftMax);
    right->addRow(environment.text(u"TOKBottomDlg4.LeftMin"), m_leftMin);
    right->addRow(environment.text(u"TOKBottomDlg4.RightMax"), m_rightMax);
    right->addRow(environment.text(u"TOKBottomDlg4.RightMin"), m_rightMin);
    right->addRow(colourButton(environment.text(u"TOKBottomDlg4.Background"), m_chartColour));
    right->addRow(colourButton(environment.text(u"TOKBottomDlg4.Grid"), m_gridColour));
    right->addRow(fontButton(environment.text(u"TOKBottomDlg4.AxesFont"), m_axesFont));
    right->addRow(fontButton(environment.text(u"TOKBottomDlg4.ListFont"), m_listFont));
    m_schematic = new QLineEdit(view.schematicPath, this);
    m_schematic->setObjectName(QStringLiteral("Edit4"));
    m_chooseSchematic = new QPushButton(environment.text(u"TOKBottomDlg4.Scheme"), this);
    // environment is captured by reference in this handler, so it has to outlive the dialog while
    // the button can be clicked.
    connect(m_chooseSchematic, &QPushButton::clicked, this, [this, &environment] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, environment.text(u"Schematic.Title"), environment.settings.dataFolder,
            environment.text(u"Schematic.Filter"));
        // A cancelled file dialog returns an empty string, which leaves the current path in the
        // box.
        if (!chosen.isEmpty())
            m_schematic->setText(chosen);
    });
    right->addRow(m_chooseSchematic);
    right->addRow(m_schematic);
    m_lock = new QCheckBox(environment.text(u"TOKBottomDlg4.TntCheckBox1"), this);
    m_lock->setObjectName(QStringLiteral("TntCheckBox1"));
    m_lock->setChecked(view.locked);
    layout->addWidget(m_lock);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Run once so the tie between options 8 and 1 and the button state hold from the start, e.g. a
    // view with option 8 on and option 1 off opens with both checked.
    optionChanged();
}

// The handler keeps a reference to the FontLook passed in, so it must be a member that lives as
// long as the dialog. On OK, lookOf builds the new look from the chosen font and keeps the old
// colour.
QPushButton* WindowSettingsDialog::fontButton(const QString& caption, FontLook& font)
{
    auto* button = new QPushButton(caption, this);
    connect(button, &QPushButton::clicked, this, [this, &font] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, fontOf(font), this);
        if (ok)
            font = lookOf(chosen, font.colour);
    });
    return button;
}

// The dialog opens on the stored colour split into channels by SeriesPalette; a cancelled dialog
// returns an invalid colour and the value stays as it was.
QPushButton* WindowSettingsDialog::colourButton(const QString& caption, quint32& colour)
{
    auto* button = new QPushButton(caption, this);
    connect(button, &QPushButton::clicked, this, [this, &colour] {
        const QColor chosen =
            QColorDialog::getColor(QColor(SeriesPalette::red(colour), SeriesPalette::green(colour),
                                          SeriesPalette::blue(colour)),
                                   this);
        // Red goes to the low byte, green to the next, blue to the third: red 255, green 128, blue
        // 0 becomes 0x0080FF.
        if (chosen.isValid())
            colour = static_cast<quint32>(chosen.red()) |
                     static_cast<quint32>(chosen.green()) << 8 |
                     static_cast<quint32>(chosen.blue()) << 16;
    });
    return button;
}

void WindowSettingsDialog::setColours(quint32 chart, quint32 grid)
{
    m_chartColour = chart;
    m_gridColour = grid;
}

// Only the member copies change; the buttons made by fontButton() refer to these members, so they
// open on the new looks next time.
void WindowSettingsDialog::setFonts(const FontLook& title, const FontLook& axes,
                                    const FontLook& list)
{
    m_titleFont = title;
    m_axesFont = axes;
    m_listFont = list;
}

// Setting item 1 emits itemChanged and re-enters this method once; that pass finds item 1 checked
// and stops. Unchecking item 1 while item 8 is on is undone at once, and the schematic button
// follows item 8 alone.
void WindowSettingsDialog::optionChanged()
{
    const bool schematic = m_options->item(8)->checkState() == Qt::Checked;
    // The schematic needs current values in the rows: option 8 forces option 1.
    if (schematic && m_options->item(1)->checkState() != Qt::Checked)
        m_options->item(1)->setCheckState(Qt::Checked);
    m_chooseSchematic->setEnabled(schematic);
}

void WindowSettingsDialog::apply(RecorderView& view) const
{
    view.legendShown = m_legend->isChecked();
    view.caption = m_caption->text();
    view.gridColour = m_gridColour;
    view.chartColour = m_chartColour;
    view.titleFont = m_titleFont;
    view.chartTitleCentred = m_centred->isChecked();
    // An empty memo splits into one empty line, which is cleared so an empty title is stored as no
    // lines at all.
    view.chartTitle = m_title->toPlainText().split(u'\n');
    if (view.chartTitle.size() == 1 && view.chartTitle.front().isEmpty())
        view.chartTitle.clear();
    view.axesFont = m_axesFont;
    view.listFont = m_listFont;
    view.locked = m_lock->isChecked();

    // Yields no value when the box text is not a number, so that bound stays as it was.
    const auto limit = [this](const QLineEdit* box) {
        return WindowSettingsRules::number(box->text(), m_separator);
    };
    // Bounds are replaced on a copy, kept only if max is not below min: left 0..100 with "50" as
    // maximum and "60" as minimum stays 0..100, while "abc" and "20" give 20..100.
    for (const auto& [axis, maxBox, minBox] :
         {std::tuple{&view.leftAxis, m_leftMax, m_leftMin},
          std::tuple{&view.rightAxis, m_rightMax, m_rightMin}}) {
        AxisRange made = *axis;
        if (const auto max = limit(maxBox))
            made.max = *max;
        if (const auto min = limit(minBox))
            made.min = *min;
        if (made.max >= made.min)
            *axis = made;
    }

    const QString chosen = m_interval->currentText();
    // A typed number of minutes matches no item.
    const int item = m_interval->findText(chosen, Qt::MatchExactly);
    // findText's -1 becomes index 0, the same index as the first item; the typed text and the
    // current width go along, and intervalDays chooses the width from the three.
    const double width =
        WindowSettingsRules::intervalDays(item < 0 ? 0 : item, chosen, view.timeAxis.width());
    view.timeAxis =
        WindowSettingsRules::timeAxisFrom(core::DateTime::toDays(m_start->dateTime()), width);

    view.leftAxisTitle = m_leftTitle->text();
    view.rightAxisTitle = m_rightTitle->text();
    WindowOptions options;
    for (int i = 0; i < WindowOptions::kCount; ++i)
        options.setAt(i, m_options->item(i)->checkState() == Qt::Checked);
    // These use the options just read, not view.options, which is written last, and act on the
    // limits already updated above.
    if (options.test(WindowOption::LeftLogarithmic))
        view.leftAxis = WindowSettingsRules::logarithmicLimits(view.leftAxis);
    if (options.test(WindowOption::RightLogarithmic))
        view.rightAxis = WindowSettingsRules::logarithmicLimits(view.rightAxis);
    view.schematicPath = m_schematic->text();
    view.options = options;
}

} // namespace vostrand::recorders::ui
