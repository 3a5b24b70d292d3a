/*
 * Builds the sensor list area of the main window. It holds the list with its model, a panel below
 * with the start button, the setpoint button, the power gauge and two large read-only fields for
 * the selected sensor, and the list's context menu. Each snapshot passed to showSnapshot goes to
 * the model and refreshes the buttons, the view settings and the selected sensor's texts. Check
 * boxes, renames, the tolerance zone, the font and the field colours become functions that
 * postChange posts to the acquisition thread; their effect shows when a later snapshot arrives.
 * Setpoint and alarm changes go through SensorDeviceCommands, whose signals update the fields and
 * the model's override texts; the other menu commands leave as sensorCommandRequested.
 */
#include "acquisition/ui/sensor_panel.h"

#include "acquisition/acquisition_thread.h"
#include "acquisition/formula_syntax.h"
#include "acquisition/power_gauge.h"
#include "acquisition/sensor_hint.h"
#include "acquisition/sensor_list_rules.h"
#include "acquisition/ui/sensor_device_commands.h"
#include "acquisition/ui/sensor_list_model.h"
#include "acquisition/ui/sensor_list_view.h"
#include "core/command_queue.h"
#include "core/config_store.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/text_table.h"
#include "core/ui/message_asker.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace vostrand::acquisition::ui {

namespace {

// The two header icons. headerClicked marks all rows when the current icon is kUnmarkedHeaderIcon,
// then switches to the other icon.
constexpr int kUnmarkedHeaderIcon = 7;
constexpr int kMarkedHeaderIcon = 27;
// The gauge of a cooling output: light blue (0x00BBGGRR 0xF0CAA6).
const QColor kCoolingColour(0xA6, 0xCA, 0xF0);

// Colours are kept as 0x00BBGGRR colour values.
QColor colourOfValue(int value)
{
    // Example: 0x0000FF gives red 255, green 0 and blue 0; the top byte is ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int valueOfColour(const QColor& colour)
{
    // The inverse of colourOfValue for 8-bit channels; alpha is dropped.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // The palette is copied, changed and set back, because a widget's palette only changes through
    // setPalette.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

SensorPanel::SensorPanel(AcquisitionThread& acquisition, const core::Lang& lang,
                         core::ui::MessageAsker& asker, QWidget* parent)
    : QWidget(parent)
    , m_acquisition(acquisition)
    , m_lang(&lang)
    , m_asker(asker)
{
    setObjectName(QStringLiteral("Panel3"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The list, the panel and the menu must exist before applyTexts, which writes into all of
    // them, and before connectCommands wires them.
    buildList();
    buildPanel2();
    buildMenu();
    applyTexts();
    layout->addWidget(m_list, 1);
    layout->addWidget(m_panel2);
    // Made after the widgets, because connectCommands wires its signals to them and updateStates
    // reads its busy state.
    m_commands = new SensorDeviceCommands(acquisition, lang, m_asker, m_prompts, this);
    connectCommands();
    // The owner feeds the later snapshots to showSnapshot().
    showSnapshot(m_acquisition.lastSnapshot());
}

SensorPanel::~SensorPanel() = default;

void SensorPanel::buildList()
{
    m_model = new SensorListModel(this);
    m_list = new SensorListView(this);
    m_list->setModel(m_model);
    // Only the name column stretches; the others keep the widths below unless setColumnWidths
    // replaces them.
    m_list->horizontalHeader()->setSectionResizeMode(SensorListModel::NameColumn,
                                                     QHeaderView::Stretch);
    // The value columns as narrow as "1234.5" and "°C" allow: the names take the rest.
    m_list->setColumnWidth(SensorListModel::AddressColumn, 52);
    m_list->setColumnWidth(SensorListModel::SignalColumn, 72);
    m_list->setColumnWidth(SensorListModel::SetpointColumn, 72);
    m_list->setColumnWidth(SensorListModel::UnitColumn, 48);
    m_list->setColumnWidth(SensorListModel::PowerColumn, 56);
    // The tooltip is built from the panel's snapshot and the regional format; it is empty when
    // there is no snapshot or the settings turn hints off.
    m_model->setHintProvider([this](int row) {
        if (!m_snapshot || !SensorHint::enabled(m_snapshot->settings))
            return QString();
        return core::withLineFeeds(SensorHint::text(*m_snapshot, row, *m_lang, m_regional))
            .trimmed();
    });
}

void SensorPanel::buildPanel2()
{
    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));

    m_startButton = new QToolButton(m_panel2);
    m_startButton->setObjectName(QStringLiteral("SpeedButton2"));
    m_startButton->setText(QLatin1Char(' ') + m_lang->text(u"Start"));
    m_startButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_setpointButton = new QToolButton(m_panel2);
    m_setpointButton->setObjectName(QStringLiteral("SpeedButton8"));
    m_setpointButton->setToolTip(m_lang->text(u"Sp_new"));
    // Starts with the PowerGauge::kHeating text; showPowerGauge replaces it with the gauge's own
    // label, or hides it.
    m_gaugeLabel = new QLabel(PowerGauge::kHeating, m_panel2);
    m_gaugeLabel->setObjectName(QStringLiteral("Label1"));
    m_gauge = new QProgressBar(m_panel2);
    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    m_gauge->setRange(0, 100);
    m_gauge->setFormat(QStringLiteral("%p%"));
    m_gauge->setAlignment(Qt::AlignCenter);
    m_sensorLabel = new QLabel(m_lang->text(u"TForm1.TntLabel6"), m_panel2);
    m_sensorLabel->setObjectName(QStringLiteral("TntLabel6"));
    m_sensorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Both big fields are read-only and watched by eventFilter, where a double click opens the
    // colour choice for that field.
    const auto bigField = [this](const char* name) {
        auto* field = new QLineEdit(m_panel2);
        field->setObjectName(QString::fromLatin1(name));
        field->setReadOnly(true);
        field->setAlignment(Qt::AlignCenter);
        QFont font = field->font();
        font.setPointSizeF(font.pointSizeF() * 1.8);
        font.setBold(true);
        field->setFont(font);
        field->installEventFilter(this);
        return field;
    };
    m_signalField = bigField("EditTemperature");
    m_setpointField = bigField("EditUstavka");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_setpointButton);
    buttons->addWidget(m_gaugeLabel);
    buttons->addWidget(m_gauge, 1);
    auto* fields = new QHBoxLayout;
    fields->addWidget(m_signalField, 1);
    fields->addWidget(m_setpointField, 1);
    auto* column = new QVBoxLayout(m_panel2);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addLayout(buttons);
    column->addWidget(m_sensorLabel);
    column->addLayout(fields);
    // The gauge's first visibility is decided by showPowerGauge with no power text, the same path
    // an empty row takes.
    showPowerGauge(QString());
}

QAction* SensorPanel::addAction(const char* objectName)
{
    // Actions are owned by the panel and appended to the menu in call order; listActions hands out
    // that same list.
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(objectName));
    m_menu->addAction(action);
    return action;
}

void SensorPanel::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu4"));
    // Captions come with applyTexts().
    m_setpointAction = addAction("N16");
    m_zoneAction = addAction("N5");
    m_alarmAction = addAction("N28");
    m_alarmAction->setVisible(false); // kept for instruments that need it, not offered
    m_menu->addSeparator();
    m_unitsAction = addAction("N9");
    m_scaleAction = addAction("N19");
    m_serviceZoneAction = addAction("N21");
    m_storageAction = addAction("NStoragePeriod");
    m_propertiesAction = addAction("N20");
    m_menu->addSeparator();
    m_markAllAction = addAction("N34");
    // Checkable, so markAll and showMarkAllCaption can read and set its checked state.
    m_markAllAction->setCheckable(true);
    m_menu->addSeparator();
    m_addDeviceAction = addAction("N4");
    m_deleteAction = addAction("N3");
}

void SensorPanel::connectCommands()
{
    connect(m_startButton, &QToolButton::clicked, this, &SensorPanel::startStopClicked);
    connect(m_setpointButton, &QToolButton::clicked, this, &SensorPanel::changeSetpoint);
    connect(m_setpointAction, &QAction::triggered, this, &SensorPanel::changeSetpoint);
    connect(m_zoneAction, &QAction::triggered, this, &SensorPanel::editToleranceZone);
    connect(m_alarmAction, &QAction::triggered, this, &SensorPanel::changeAlarm);
    connect(m_unitsAction, &QAction::triggered, this,
            [this] { emitCommand(SensorCommand::Units); });
    connect(m_scaleAction, &QAction::triggered, this,
            [this] { emitCommand(SensorCommand::Scale); });
    connect(m_serviceZoneAction, &QAction::triggered, this,
            [this] { emitCommand(SensorCommand::ServiceZone); });
    connect(m_propertiesAction, &QAction::triggered, this,
            [this] { emitCommand(SensorCommand::Properties); });
    connect(m_storageAction, &QAction::triggered, this,
            [this] { emitCommand(SensorCommand::StoragePeriod); });
    // Connected to toggled, so markAll receives the new checked state.
    connect(m_markAllAction, &QAction::toggled, this, &SensorPanel::markAll);
    connect(m_addDeviceAction, &QAction::triggered, this, &SensorPanel::addDeviceRequested);
    connect(m_deleteAction, &QAction::triggered, this, &SensorPanel::deleteSelectedRequested);

    // The view's delete key is honoured only while the menu's delete item is enabled, so both
    // paths follow the same rule.
    connect(m_list, &SensorListView::deleteRequested, this, [this] {
        if (m_deleteAction->isEnabled())
            emit deleteSelectedRequested();
    });
    connect(m_list, &SensorListView::spreadMarkRequested, this, &SensorPanel::spreadMark);
    // The menu position comes in viewport coordinates and is mapped to the screen.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_list->viewport()->mapToGlobal(at)); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &SensorPanel::headerClicked);
    // Only the current row is followed; rowSelected ignores rows outside the model, such as -1.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowSelected(current.row()); });
    connect(m_model, &SensorListModel::checkRequested, this, &SensorPanel::postChecks);
    connect(m_model, &SensorListModel::renameRequested, this, &SensorPanel::rename);
    // The texts of the selected row follow every refresh.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Example: with rows 3 to 7 changed and row 5 selected, the big fields and the
                // gauge are refreshed.
                if (m_selected >= from.row() && m_selected <= to.row())
                    showSelected();
            });

    connect(m_commands, &SensorDeviceCommands::busyChanged, this, [this](bool busy) {
        // Same rule as in updateStates: device commands need devices as the data source and no
        // command running.
        const bool devices = devicesAreSource();
        m_setpointButton->setEnabled(devices && !busy);
        m_setpointAction->setEnabled(devices && !busy);
        m_alarmAction->setEnabled(devices && !busy);
        if (busy)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    });
    connect(m_commands, &SensorDeviceCommands::setpointWritten, this,
            [this](int sensor, bool written, const QString& valueText) {
                // Only the selected sensor's field takes the written value; on failure the field
                // keeps what it showed.
                if (written && sensor == selectedSensor())
                    m_setpointField->setText(valueText);
                // For the selected sensor, the row copies the field. For another sensor, the row
                // takes the written value, or on failure keeps its current text. setSetpointText
                // then holds it as an override until the next pass.
                const QString rowText =
                    sensor == selectedSensor()
                        ? m_setpointField->text()
                        : (written ? valueText : m_model->shown(sensor).setpoint);
                m_model->setSetpointText(sensor, rowText);
            });
    // A refused value shows "?" in the field; the row's text stays as it was.
    connect(m_commands, &SensorDeviceCommands::setpointRefused, this, [this](int sensor) {
        if (sensor == selectedSensor())
            m_setpointField->setText(QStringLiteral("?"));
    });
    connect(m_commands, &SensorDeviceCommands::alarmWritten, this,
            [this](int sensor, const QString& text) { m_model->setPowerText(sensor, text); });
}

void SensorPanel::setRegionalFormat(const core::RegionalFormat& regional)
{
    m_regional = regional;
    showSelected();
}

bool SensorPanel::polling() const
{
    // Any state other than Stopped counts as polling, including while no snapshot exists.
    return m_snapshot && m_snapshot->state != PollingState::Stopped;
}

bool SensorPanel::devicesAreSource() const
{
    return m_snapshot && m_snapshot->settings.dataSource() == core::DataSource::Devices;
}

int SensorPanel::selectedSensor() const
{
    const int count = m_model->rowCount();
    if (count == 0)
        return -1;
    // Example: if the rows shrink from 10 to 4, a kept index of 8 reads as 3.
    return std::clamp(m_selected, 0, count - 1);
}

QList<int> SensorPanel::markedSensors() const
{
    QList<int> marked;
    // A row counts as marked by its shown check state, which includes requests not yet applied.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->shown(row).checked)
            marked.append(row);
    }
    return marked;
}

QList<QAction*> SensorPanel::listActions() const
{
    return m_menu->actions();
}

void SensorPanel::setHeaderMarkingEnabled(bool enabled)
{
    m_headerMarking = enabled;
    // Unclickable sections send no clicks; m_headerMarking guards headerClicked as well.
    m_list->horizontalHeader()->setSectionsClickable(enabled);
}

void SensorPanel::retranslate(const core::Lang& lang)
{
    m_lang = &lang;
    applyTexts();
    // The tooltip depends on the polling state, which applyTexts does not look at.
    m_setpointButton->setToolTip(polling() ? m_lang->text(u"No_edit") : m_lang->text(u"Sp_new"));
    showSelected();
}

void SensorPanel::applyTexts()
{
    const core::Lang& lang = *m_lang;
    // One caption per Column value, in column order; the setpoint and power captions are fixed
    // texts.
    m_model->setCaptions({lang.text(u"Col_Sensors"), lang.text(u"TOKRightDlg12.Adr"),
                          lang.text(u"Signal"), QStringLiteral("SP"), lang.text(u"Col_Units"),
                          QStringLiteral("Pw,%")});
    m_setpointButton->setText(lang.text(u"Sp_new"));
    m_signalField->setToolTip(lang.text(u"TForm1.EditTemperature.Hint"));
    m_setpointField->setToolTip(lang.text(u"TForm1.EditUstavka.Hint"));
    m_setpointAction->setText(lang.text(u"TForm1.N16.Caption"));
    m_zoneAction->setText(lang.text(u"Zone_D"));
    m_alarmAction->setText(lang.text(u"TForm1.N28.Caption"));
    m_unitsAction->setText(lang.text(u"TForm1.N9.Caption"));
    m_scaleAction->setText(lang.text(u"Scale"));
    m_serviceZoneAction->setText(lang.text(u"TForm1.N21.Caption"));
    m_storageAction->setText(lang.text(u"TOKRightDlg5.Caption"));
    m_propertiesAction->setText(lang.text(u"TForm1.N20.Caption"));
    showMarkAllCaption();
    m_addDeviceAction->setText(lang.text(u"TForm1.N4.Caption"));
    m_deleteAction->setText(lang.text(u"TForm1.N3.Caption"));
}

void SensorPanel::showMarkAllCaption()
{
    // The caption follows the action's checked state, so markAll calls this after changing that
    // state.
    m_markAllAction->setText(m_markAllAction->isChecked() ? m_lang->text(u"TForm1.N34.Checked")
                                                          : m_lang->text(u"TForm1.N34.Caption"));
}

std::vector<int> SensorPanel::columnWidths() const
{
    std::vector<int> widths;
    // One width per column, in Column order, the same order setColumnWidths takes them back in.
    for (int column = 0; column < SensorListModel::ColumnCount; ++column)
        widths.push_back(m_list->columnWidth(column));
    return widths;
}

void SensorPanel::setColumnWidths(const std::vector<std::optional<int>>& widths)
{
    // Missing, empty or non-positive entries leave their column as it is; entries beyond
    // ColumnCount are ignored.
    for (std::size_t column = 0; column < widths.size() && column < SensorListModel::ColumnCount;
         ++column) {
        if (widths[column] && *widths[column] > 0)
            m_list->setColumnWidth(static_cast<int>(column), *widths[column]);
    }
}

void SensorPanel::showSnapshot(SnapshotPtr snapshot)
{
    if (!snapshot)
        return;
    // The row count before the model takes the snapshot tells whether the table was rebuilt.
    const int rowsBefore = m_model->rowCount();
    m_snapshot = std::move(snapshot);
    // Renaming in the list is offered only while polling is stopped; rename checks polling again
    // when the request arrives.
    m_model->setRenameAllowed(m_snapshot->state == PollingState::Stopped);
    m_model->setSnapshot(m_snapshot);
    const int rows = m_model->rowCount();
    if (rows != rowsBefore && rows > 0) {
        // The table was rebuilt: the kept sensor is made current again.
        m_selected = std::clamp(m_selected, 0, rows - 1);
        // Blocked so that setting the current row does not go through rowSelected; showSelected
        // below refreshes the texts anyway.
        const QSignalBlocker blocker(m_list->selectionModel());
        m_list->selectionModel()->setCurrentIndex(m_model->index(m_selected, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    }
    updateStates();
    // Returns early inside when the view settings are unchanged.
    applyViewSettings();
    // The selected sensor's zone, name or unit may have changed without any cell changing.
    showSelected();
}

void SensorPanel::updateStates()
{
    const bool running = polling();
    m_startButton->setText(QLatin1Char(' ') + m_lang->text(running ? u"Stop" : u"Start"));
    m_setpointButton->setToolTip(m_lang->text(running ? u"No_edit" : u"Sp_new"));
    const bool devices = devicesAreSource();
    // The button and the two menu items depend on the data source and on a running command; the
    // busyChanged handler keeps them in step.
    m_setpointButton->setEnabled(devices && !m_commands->busy());
    m_setpointAction->setEnabled(devices && !m_commands->busy());
    m_alarmAction->setEnabled(devices && !m_commands->busy());
    m_unitsAction->setEnabled(!running);
    const core::Settings& settings = m_snapshot->settings;
    // The storage period item needs the database to be on and adding current values.
    m_storageAction->setEnabled(settings.databaseOn() && settings.databaseAddCurrent());
}

void SensorPanel::applyViewSettings()
{
    const core::Settings& s = m_snapshot->settings;
    // All view settings as texts, joined into one key. When a pass brings the same key, the font
    // and palettes are not set again.
    const QString key = QStringList{s.text(core::SettingKey::SensorListFontName),
                                    s.text(core::SettingKey::SensorListFontSize),
                                    s.text(core::SettingKey::SensorListFontColour),
                                    s.text(core::SettingKey::SensorListBold),
                                    s.text(core::SettingKey::SensorListItalic),
                                    s.text(core::SettingKey::SensorListUnderline),
                                    s.text(core::SettingKey::SensorListStrikeOut),
                                    s.text(core::SettingKey::SignalFieldColour),
                                    s.text(core::SettingKey::SetpointFieldColour)}
                            .join(QLatin1Char('|'));
    if (key == m_appliedViewKey)
        return;
    m_appliedViewKey = key;
    QFont font(s.value(core::SettingKey::SensorListFontName).toString());
    // A size of zero or less, for example from a missing setting, becomes 1 point.
    font.setPointSize(std::max(1, s.value(core::SettingKey::SensorListFontSize).toInt()));
    font.setBold(s.value(core::SettingKey::SensorListBold).toBool());
    font.setItalic(s.value(core::SettingKey::SensorListItalic).toBool());
    font.setUnderline(s.value(core::SettingKey::SensorListUnderline).toBool());
    font.setStrikeOut(s.value(core::SettingKey::SensorListStrikeOut).toBool());
    m_list->setFont(font);
    // Row height follows the font: the font's line height plus 8 pixels.
    m_list->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 8);
    const int listColour = s.value(core::SettingKey::SensorListFontColour).toInt();
    // The stored default, black window text, means the theme's own text colour.
    setTextColour(m_list, QPalette::Text,
                  listColour == 0 ? QApplication::palette().color(QPalette::Text)
                                  : colourOfValue(listColour));
    // The field colours have no such default; a stored 0 is shown as black.
    setTextColour(m_signalField, QPalette::Text,
                  colourOfValue(s.value(core::SettingKey::SignalFieldColour).toInt()));
    setTextColour(m_setpointField, QPalette::Text,
                  colourOfValue(s.value(core::SettingKey::SetpointFieldColour).toInt()));
}

void SensorPanel::rowSelected(int row)
{
    // Out-of-range rows, such as -1 when the current index is cleared, keep the previous
    // selection.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_selected = row;
    showSelected();
}

void SensorPanel::showSelected()
{
    const int row = selectedSensor();
    // With no snapshot, no rows, or an index the sensor table does not have, the label, fields,
    // gauge and zone caption return to their empty state.
    if (!m_snapshot || row < 0 || !m_snapshot->sensors.isValidIndex(row)) {
        m_sensorLabel->setText(m_lang->text(u"TForm1.TntLabel6"));
        m_signalField->clear();
        m_setpointField->clear();
        showPowerGauge(QString());
        m_zoneAction->setText(m_lang->text(u"Zone_D"));
        return;
    }
    const core::SensorRecord& sensor = m_snapshot->sensors.at(row);
    // The zone item's caption includes the selected sensor's tolerance zone, formatted with the
    // regional settings.
    m_zoneAction->setText(
        SensorListRules::zoneItemCaption(sensor.Dopusk, m_lang->text(u"Zone_D"), m_regional));
    m_sensorLabel->setText(SensorListRules::sensorLabel(sensor));
    const auto owner = m_snapshot->sensors.ownerOf(row, m_snapshot->devices);
    // A sensor whose owning device has a nonzero Lumirex cannot have its scale changed, and no
    // sensor can while polling runs; a sensor without an owning device is not blocked by this.
    const bool ownExponent = owner && m_snapshot->devices.at(*owner).Lumirex != 0;
    // The service zone's state is the command table's (the lock), not the row's.
    m_scaleAction->setEnabled(!polling() && !ownExponent);
    // The fields show the model's texts, so overrides and the blanked values of unchecked rows
    // appear here too.
    const SensorListModel::Shown& shownRow = m_model->shown(row);
    m_signalField->setText(shownRow.signal);
    m_setpointField->setText(shownRow.setpoint);
    showPowerGauge(shownRow.power);
}

void SensorPanel::showPowerGauge(const QString& powerText)
{
    // When PowerGauge::of cannot read the trimmed text, both the gauge and its label are hidden.
    const auto gauge = PowerGauge::of(powerText.trimmed(), m_regional);
    m_gauge->setVisible(gauge.has_value());
    m_gaugeLabel->setVisible(gauge.has_value());
    if (!gauge)
        return;
    m_gaugeLabel->setText(gauge->label());
    m_gauge->setValue(gauge->percent);
    // A cooling gauge uses kCoolingColour, any other uses the palette's tooltip base colour; the
    // colour is set on the chunk through a style sheet.
    const QColor bar =
        gauge->cooling ? kCoolingColour : QApplication::palette().color(QPalette::ToolTipBase);
    m_gauge->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(bar.name()));
}

void SensorPanel::postChange(Change change, bool save, std::function<void()> applied)
{
    const QPointer<SensorPanel> guard(this);
    // An empty file name tells the posted work not to save.
    const QString file = save ? m_configFile : QString();
    // Back on the window's thread, before the snapshot of this edit arrives.
    auto done =
        core::deliverTo<QString>(this, [guard, applied = std::move(applied)](const QString& error) {
            if (applied)
                applied();
            if (!error.isEmpty())
                guard->m_asker.inform(guard, guard->m_lang->text(u"Error"), error,
                                      QMessageBox::Warning);
        });
    m_acquisition.post([change = std::move(change), file,
                        done = std::move(done)](core::Station& station, comm::Bus&) {
        // The change runs on the acquisition thread, against its station.
        change(station);
        QString error;
        if (!file.isEmpty()) {
            // Only the device and sensor tables are saved; settings changed by the posted work are
            // not written here.
            const core::FileResult saved = core::ConfigStore(file).saveDevicesAndSensors(station);
            // A failed save becomes one message: the file name, a blank line, then the error.
            if (!saved.ok)
                error = saved.fileName + QStringLiteral("\n\n") + saved.error;
        }
        // done is called on success too, with an empty error, so applied runs for every delivered
        // change.
        done(error);
    });
}

void SensorPanel::postChecks(const std::vector<int>& rows, bool checked)
{
    // Check changes are not saved to the configuration file; applied counts the model's pending
    // edits down.
    postChange(
        [rows, checked](core::Station& station) {
            core::SensorTable& sensors = station.sensors();
            for (const int row : rows) {
                // Rows that no longer exist when the work runs are skipped.
                if (sensors.isValidIndex(row))
                    sensors.edit(row, [checked](core::SensorRecord& s) { s.Aktiv = checked; });
            }
        },
        false, [this, rows] { m_model->checksApplied(rows); });
}

void SensorPanel::rename(int row, const QString& typed)
{
    // A rename that arrives while polling runs is dropped without a message.
    if (polling())
        return;
    // cleanName may change the typed text; replaced reports this, and the user is told before the
    // cleaned name is posted.
    const SensorListRules::CleanName clean = SensorListRules::cleanName(typed);
    // A formula channel's name is its formula: one that cannot parse is refused as typed.
    const bool formula = m_snapshot && m_snapshot->sensors.isValidIndex(row) &&
                         m_snapshot->sensors.at(row).isFormula();
    if (formula) {
        // The formula is checked with either decimal separator. A failing one shows its error
        // under the typed name, and nothing is posted.
        if (const auto error = FormulaSyntax::errorWithAnySeparator(
                clean.name, m_regional.decimalSeparator(), m_lang->table())) {
            m_asker.inform(this, m_lang->text(u"Error"),
                           clean.name + QStringLiteral("\r\n\r\n") + *error, QMessageBox::Warning);
            return;
        }
    }
    if (clean.replaced)
        m_asker.inform(this, m_lang->text(u"Information"), m_lang->text(u"Ch_zapr"));
    // Renames are saved to the configuration file.
    postChange(
        [row, name = clean.name](core::Station& station) {
            if (station.sensors().isValidIndex(row))
                station.sensors().setName(row, name);
        },
        true);
}

void SensorPanel::headerClicked(int section)
{
    // Acts only on the name header, with marking enabled and a non-empty list.
    if (!m_headerMarking || section != SensorListModel::NameColumn || m_model->rowCount() == 0)
        return;
    const QString beg = m_lang->text(u"Beg");
    const QString question =
        beg + m_lang->text(u"TForm1.MarkAllQuery") + beg + m_lang->text(u"TForm1.Sure");
    const auto answer = m_asker.ask(this, m_lang->text(u"Warning"), core::withLineFeeds(question),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
    if (answer != QMessageBox::Yes)
        return;
    // Example: icon 7 means the click marks all and the icon becomes 27; the next confirmed click
    // clears all and sets 7 again.
    const bool mark = m_model->headerIcon() == kUnmarkedHeaderIcon;
    markAll(mark);
    m_model->setHeaderIcon(mark ? kMarkedHeaderIcon : kUnmarkedHeaderIcon);
}

void SensorPanel::markAll(bool checked)
{
    {
        // Blocked because markAll is itself connected to toggled and would otherwise run again.
        const QSignalBlocker blocker(m_markAllAction);
        m_markAllAction->setChecked(checked);
    }
    showMarkAllCaption();
    // Every row, from 0 to count minus 1.
    std::vector<int> rows(static_cast<std::size_t>(m_model->rowCount()));
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = static_cast<int>(row);
    m_model->requestChecked(rows, checked);
}

void SensorPanel::spreadMark(int row, bool allRows)
{
    if (!m_snapshot || row < 0 || row >= m_model->rowCount())
        return;
    // The clicked row's shown state, including a pending request, is spread to the other rows.
    const bool checked = m_model->shown(row).checked;
    std::vector<int> rows;
    if (allRows) {
        rows.resize(static_cast<std::size_t>(m_model->rowCount()));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int>(i);
    } else {
        // Otherwise only the rows of the clicked row's device are changed.
        rows = SensorListRules::rowsOfSameDevice(m_snapshot->sensors, row);
    }
    m_model->requestChecked(rows, checked);
}

void SensorPanel::changeSetpoint()
{
    if (!m_snapshot || selectedSensor() < 0)
        return;
    // While polling runs the setpoint cannot be changed: the tooltip switches to No_edit and is
    // shown at once below the button.
    if (polling()) {
        m_setpointButton->setToolTip(m_lang->text(u"No_edit"));
        QToolTip::showText(m_setpointButton->mapToGlobal(QPoint(0, m_setpointButton->height())),
                           m_setpointButton->toolTip(), m_setpointButton);
        return;
    }
    m_setpointButton->setToolTip(m_lang->text(u"Sp_new"));
    // With any other data source, nothing is asked of a device.
    if (!devicesAreSource())
        return;
    // The written value is shown with the settings' decimals and significant digits and the
    // regional separator.
    const comm::ValueTextFormat format{m_snapshot->settings.decimals(),
                                       m_snapshot->settings.significantDigits(),
                                       m_regional.decimalSeparator()};
    // A false return, for a sensor with no target or while a command runs, is not reported to the
    // user.
    m_commands->changeSetpoint(*m_snapshot, selectedSensor(), format);
}

void SensorPanel::changeAlarm()
{
    // Needs a snapshot, a selected row and devices as the data source.
    if (m_snapshot && selectedSensor() >= 0 && devicesAreSource())
        m_commands->changeAlarm(*m_snapshot, selectedSensor());
}

void SensorPanel::editToleranceZone()
{
    const int row = selectedSensor();
    if (!m_snapshot || row < 0 || !m_snapshot->sensors.isValidIndex(row))
        return;
    // The zone before the edit becomes the prompt's preset.
    const qint16 before = m_snapshot->sensors.at(row).Dopusk;
    const QString prompt = m_lang->text(u"TForm1.N5.Prompt");
    const auto typed = m_prompts.text(this, m_lang->text(u"Zone_D") + QStringLiteral(" SP ± |dT|"),
                                      prompt, SensorListRules::zonePreset(before, m_regional));
    if (!typed)
        return;
    // zoneFromText turns the typed text into the stored Dopusk value, using the regional format.
    const qint16 dopusk = SensorListRules::zoneFromText(*typed, m_regional);
    // Zone changes are saved to the configuration file.
    postChange(
        [row, dopusk](core::Station& station) {
            if (station.sensors().isValidIndex(row))
                station.sensors().edit(row, [dopusk](core::SensorRecord& s) { s.Dopusk = dopusk; });
        },
        true);
}

void SensorPanel::chooseListFont()
{
    // The dialog starts from the list's current font.
    const auto font = m_prompts.font(this, m_list->font());
    if (!font)
        return;
    const QString family = font->family();
    // At least 1 point, the same floor applyViewSettings uses.
    const int size = std::max(1, font->pointSize());
    const bool bold = font->bold();
    const bool italic = font->italic();
    const bool underline = font->underline();
    const bool strikeOut = font->strikeOut();
    // Captured by value, because the work runs later on the acquisition thread. Nothing is saved
    // to file here; applyViewSettings applies the font once a snapshot carries the new settings.
    postChange(
        [=](core::Station& station) {
            core::Settings& s = station.settings();
            s.set(core::SettingKey::SensorListFontName, family);
            s.set(core::SettingKey::SensorListFontSize, size);
            s.set(core::SettingKey::SensorListBold, bold);
            s.set(core::SettingKey::SensorListItalic, italic);
            s.set(core::SettingKey::SensorListUnderline, underline);
            s.set(core::SettingKey::SensorListStrikeOut, strikeOut);
        },
        false);
}

void SensorPanel::chooseFieldColour(QLineEdit* field, core::SettingKey setting)
{
    const auto colour = m_prompts.colour(this, field->palette().color(QPalette::Text));
    if (!colour)
        return;
    // Stored in the 0x00BBGGRR form that colourOfValue reads back.
    const int value = valueOfColour(*colour);
    postChange([setting, value](core::Station& station) { station.settings().set(setting, value); },
               false);
}

bool SensorPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only double clicks on the two big fields are consumed; every other event goes on to QWidget.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_signalField) {
            chooseFieldColour(m_signalField, core::SettingKey::SignalFieldColour);
            return true;
        }
        if (watched == m_setpointField) {
            chooseFieldColour(m_setpointField, core::SettingKey::SetpointFieldColour);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SensorPanel::emitCommand(SensorCommand command)
{
    // No command is sent without a selected row, for example when the list is empty.
    const int row = selectedSensor();
    if (row >= 0)
        emit sensorCommandRequested(command, row);
}

} // namespace vostrand::acquisition::ui
