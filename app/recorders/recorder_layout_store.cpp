/*
 * Reads and writes the layout of the stored recorder windows in an INI file through QSettings: a
 * "Child" group lists the recorder numbers as ChildCount and Ch1, Ch2, …, and each recorder has
 * its own group "Child/ch<number>" with its window, list, axes, fonts, rows and labels. Reading
 * goes through GroupValues, which finds names without regard to case and gives null for a missing
 * or unreadable value, so each field keeps its default unless the file has a usable value. Writing
 * goes through GroupWriter, whose lifetime opens and closes one group, and every write ends in
 * finish(), which syncs and turns the QSettings status into a file result.
 */
#include "recorders/recorder_layout_store.h"

#include "core/date_time.h"
#include "core/ini_group.h"
#include "recorders/series_factory.h"
#include "recorders/time_navigation.h"
#include "recorders/view_companion.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QHash>
#include <QSettings>

namespace vostrand::recorders {

namespace {

const QString kChild = QStringLiteral("Child");

// The group of one stored recorder as it is spelled in the file ("ch5" or "Ch5").
QString recorderGroup(QSettings& settings, int number)
{
    // The lower-case spelling is only what is looked for; storedName returns the spelling the file
    // already uses, so a group written as "Ch5" is still found and removed.
    const QString wanted = QStringLiteral("ch") + QString::number(number);
    settings.beginGroup(kChild);
    const QString stored = core::IniGroup::storedName(settings, wanted);
    settings.endGroup();
    return kChild + QLatin1Char('/') + stored;
}

// The values of one group, found without regard to case.
class GroupValues
{
public:
    GroupValues(QSettings& settings, const QString& group)
        : m_values(settings, group)
    {}

    bool isEmpty() const { return m_values.isEmpty(); }

    // Null when the group has no value of that name in any spelling.
    std::optional<QVariant> raw(const QString& name) const { return m_values.raw(name); }

    std::optional<qint64> integer(const QString& name) const
    {
        const auto value = raw(name);
        if (!value)
            return std::nullopt;
        // A QVariant holding a bool would not convert through its text to a number, so it is
        // mapped to 1 or 0 here.
        if (value->typeId() == QMetaType::Bool)
            return value->toBool() ? 1 : 0;
        bool ok = false;
        const qint64 number = value->toString().trimmed().toLongLong(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }

    std::optional<int> bounded(const QString& name, int low, int high) const
    {
        const auto value = integer(name);
        // A value out of range is dropped, not clamped: a Size of 500 with the range 1..400 leaves
        // the default size.
        if (!value || *value < low || *value > high)
            return std::nullopt;
        return static_cast<int>(*value);
    }

    std::optional<bool> boolean(const QString& name) const
    {
        // A number is tried first, so "0", "1" and "2" all read as booleans (nonzero is true);
        // only text that is not a number is compared with "true" and "false".
        if (const auto number = integer(name))
            return *number != 0;
        const auto value = raw(name);
        if (!value)
            return std::nullopt;
        const QString text = value->toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return std::nullopt;
    }

    std::optional<QString> text(const QString& name) const
    {
        const auto value = raw(name);
        // Binary values, such as the times real() writes, are not taken as text.
        if (!value || value->typeId() == QMetaType::QByteArray)
            return std::nullopt;
        // QSettings reads an unquoted INI value with commas as a string list; joining with ", "
        // gives back one text.
        if (value->typeId() == QMetaType::QStringList)
            return value->toStringList().join(QStringLiteral(", "));
        return value->toString();
    }

    std::optional<double> real(const QString& name) const
    {
        const auto value = raw(name);
        if (!value)
            return std::nullopt;
        std::optional<double> number;
        if (value->typeId() == QMetaType::QByteArray) {
            // A byte array is the binary form GroupWriter::real writes; any other value is read as
            // decimal text.
            number = core::DateTime::fromBinary(value->toByteArray());
        } else {
            bool ok = false;
            const double parsed = value->toString().trimmed().toDouble(&ok);
            if (ok)
                number = parsed;
        }
        // Infinities and NaN count as no value, so an axis never gets a non-finite end.
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        return number;
    }

    // Assigns only when the value is present, which is how every reader here keeps the caller's
    // default for a missing key.
    template <typename T> void take(const std::optional<T>& value, T& field) const
    {
        if (value)
            field = *value;
    }

private:
    core::IniGroup m_values;
};

// Writes the values of one group in the order given.
class GroupWriter
{
public:
    GroupWriter(QSettings& settings, const QString& group)
        : m_settings(settings)
    {
        m_settings.beginGroup(group);
    }
    // Closing the group in the destructor ties it to scope: callers end a writer's block before
    // opening another group, or the next group would be nested inside it.
    ~GroupWriter() { m_settings.endGroup(); }
    // A copy would end the same group a second time.
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    void integer(const QString& name, qint64 value)
    {
        // Every integer is stored as an int QVariant.
        m_settings.setValue(name, QVariant(static_cast<int>(value)));
    }
    void boolean(const QString& name, bool value) { integer(name, value ? 1 : 0); }
    void text(const QString& name, const QString& value) { m_settings.setValue(name, value); }
    void real(const QString& name, double value)
    {
        // Stored in the binary form that GroupValues::real reads back from a byte array.
        m_settings.setValue(name, core::DateTime::toBinary(value));
    }
    // Removes the value however its name is spelled in the file.
    void remove(const QString& name)
    {
        // Every key that matches without regard to case is removed, so "ch1" and "Ch1" in the same
        // group both go.
        for (const QString& key : m_settings.childKeys()) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                m_settings.remove(key);
        }
    }

private:
    QSettings& m_settings;
};

core::FileResult finish(QSettings& settings, const QString& fileName)
{
    // The status is only final after sync writes the file; AccessError becomes "cannot be
    // written", any other error "has a format error".
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return core::FileResult::failure(fileName, settings.status() == QSettings::AccessError
                                                       ? QStringLiteral("cannot be written")
                                                       : QStringLiteral("has a format error"));
    return core::FileResult::success(fileName);
}

FontLook readFont(const GroupValues& values, const QString& prefix)
{
    // Keys not present keep FontLook's defaults; a size outside 1..400 is ignored.
    FontLook font;
    values.take(values.text(prefix + QStringLiteral(".FontName")), font.name);
    if (const auto size = values.bounded(prefix + QStringLiteral(".Size"), 1, 400))
        font.size = *size;
    if (const auto colour = values.integer(prefix + QStringLiteral(".Color")))
        font.colour = ViewCompanion::colourOf(*colour);
    values.take(values.boolean(prefix + QStringLiteral(".fsBold")), font.bold);
    values.take(values.boolean(prefix + QStringLiteral(".fsItalic")), font.italic);
    values.take(values.boolean(prefix + QStringLiteral(".fsUnderline")), font.underline);
    values.take(values.boolean(prefix + QStringLiteral(".fsStrikeOut")), font.strikeOut);
    return font;
}

void writeFont(GroupWriter& group, const QString& prefix, const std::optional<FontLook>& font)
{
    // A font the view never set writes no keys at all, so reading it back gives the defaults
    // again.
    if (!font)
        return;
    group.text(prefix + QStringLiteral(".FontName"), font->name);
    group.integer(prefix + QStringLiteral(".Size"), font->size);
    group.integer(prefix + QStringLiteral(".Color"), font->colour);
    group.boolean(prefix + QStringLiteral(".fsBold"), font->bold);
    group.boolean(prefix + QStringLiteral(".fsItalic"), font->italic);
    group.boolean(prefix + QStringLiteral(".fsUnderline"), font->underline);
    group.boolean(prefix + QStringLiteral(".fsStrikeOut"), font->strikeOut);
}

// An axis from its stored maximum and minimum; the defaults when they cannot stand together.
AxisRange axisOf(const GroupValues& values, const QString& prefix, AxisRange fallback)
{
    // Each end falls back on its own. With fallback {0, 100}: a stored maximum of 5 alone gives
    // {0, 5}; a stored minimum of 150 alone gives min 150 over max 100, so the whole fallback {0,
    // 100} is used. Equal ends are kept.
    const double max = values.real(prefix + QStringLiteral(".Maximum")).value_or(fallback.max);
    const double min = values.real(prefix + QStringLiteral(".Minimum")).value_or(fallback.min);
    return max >= min ? AxisRange{min, max} : fallback;
}

void readWindow(const GroupValues& values, RecorderView& view)
{
    // The frame is set only when the file has at least one of the four keys; any key missing then
    // keeps WindowFrame's default.
    if (values.raw(QStringLiteral("Height")) || values.raw(QStringLiteral("Width")) ||
        values.raw(QStringLiteral("Top")) || values.raw(QStringLiteral("Left"))) {
        WindowFrame frame;
        const int side = ViewCompanion::kLargestSide;
        values.take(values.bounded(QStringLiteral("Height"), 1, side), frame.height);
        values.take(values.bounded(QStringLiteral("Width"), 1, side), frame.width);
        values.take(values.bounded(QStringLiteral("Top"), -side, side), frame.top);
        values.take(values.bounded(QStringLiteral("Left"), -side, side), frame.left);
        // Only the stored state 1 counts as maximised; any other value or none is a normal window.
        frame.maximised = values.integer(QStringLiteral("WindowState")).value_or(0) == 1;
        view.frame = frame;
    }
    // The list sizes are reset to their defaults first, so a stored value below 0 or above
    // kLargestSide leaves the default, not the view's earlier size.
    view.listWidth = ListPlacement::kRightWidth;
    view.listHeight = ListPlacement::kBottomHeight;
    values.take(values.bounded(QStringLiteral("LisWidtho"), 0, ViewCompanion::kLargestSide),
                view.listWidth);
    view.listWidth = std::max(view.listWidth, 1); // a list of width 0 is given width 1
    values.take(values.bounded(QStringLiteral("LisHeight"), 0, ViewCompanion::kLargestSide),
                view.listHeight);
    for (int c = 0; c < 3; ++c)
        values.take(values.bounded(QStringLiteral("MyCol%1Wd").arg(c), 0, 10000),
                    view.listColumnWidths[static_cast<std::size_t>(c)]);
    values.take(values.boolean(QStringLiteral("ViewColumn")), view.listColumnHeaders);
    // Without a RigBot key the list goes to the bottom; the placement's size is the list's height
    // at the bottom and its width on the right.
    const bool bottom = values.integer(QStringLiteral("RigBot")).value_or(1) != 0;
    view.placement = {!bottom, bottom ? view.listHeight : view.listWidth, true};

    if (const auto colour = values.integer(QStringLiteral("Color")))
        view.chartColour = ViewCompanion::colourOf(*colour);
    if (const auto colour = values.integer(QStringLiteral("Grid.Color")))
        view.gridColour = ViewCompanion::colourOf(*colour);
    values.take(values.text(QStringLiteral("Caption")), view.caption);
    values.take(values.text(QStringLiteral("LeftAxisTitle")), view.leftAxisTitle);
    values.take(values.text(QStringLiteral("RightAxisTitle")), view.rightAxisTitle);
    view.chartTitle.clear();
    // A missing title line is skipped, so chartTitle can end up shorter than TitCount.
    const int lines = values.bounded(QStringLiteral("TitCount"), 0, 1000).value_or(0);
    for (int k = 0; k < lines; ++k) {
        if (const auto line = values.text(QStringLiteral("Title.Text%1").arg(k)))
            view.chartTitle << *line;
    }
    view.titleFont = readFont(values, QStringLiteral("Title"));
    view.listFont = readFont(values, QStringLiteral("MyList"));
    view.axesFont = readFont(values, QStringLiteral("Axes"));
    const bool chartEnabled = values.boolean(QStringLiteral("Chart1.Enabled")).value_or(true);
    const bool listEnabled = values.boolean(QStringLiteral("MyListView.Enabled")).value_or(true);
    // Either part stored as disabled locks the view; writeRecorder writes both flags from the one
    // lock.
    view.locked = !chartEnabled || !listEnabled;
    view.schematicPath = values.text(QStringLiteral("abmp")).value_or(QString());
    // Only the options present in the file are changed; the others keep what load set before, such
    // as ShowCurrentValues.
    for (int i = 0; i < WindowOptions::kCount; ++i) {
        if (const auto on = values.boolean(QStringLiteral("Check%1").arg(i)))
            view.options.setAt(i, *on);
    }
}

void readRows(const GroupValues& values, RecorderModel& model,
              const RecorderLayoutStore::Context& context)
{
    // The Schematic option must already be read from the window keys, which is why load calls
    // readWindow before readRows.
    const bool schematic = model.view().options.test(WindowOption::Schematic);
    // A DCount outside 0..kMaxRows counts as no rows at all.
    const int count =
        values.bounded(QStringLiteral("DCount"), 0, ViewCompanion::kMaxRows).value_or(0);
    std::vector<RecorderRow> rows;
    std::vector<SeriesStyle> styles;
    rows.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        RecorderRow row;
        if (schematic)
            row.schematicAt = QPoint(
                values.bounded(QStringLiteral("LaLeft%1").arg(n), -100000, 100000).value_or(0),
                values.bounded(QStringLiteral("LaTop%1").arg(n), -100000, 100000).value_or(0));
        values.take(values.text(QStringLiteral("Adr%1").arg(n)), row.address);
        values.take(values.text(QStringLiteral("Name%1").arg(n)), row.caption);
        // The second name starts as the stored caption; only the caption is read from the file.
        row.secondName = row.caption;
        values.take(values.boolean(QStringLiteral("Aktiv%1").arg(n)), row.checked);
        if (const auto type = values.bounded(QStringLiteral("Type%1").arg(n), -32768, 32767))
            row.icon = static_cast<qint16>(*type);
        // The factory's style for the row is the base; the stored colour, dotting, width and axis
        // override it one by one.
        SeriesStyle style = SeriesFactory::forRow(row, n, false, context.settings);
        if (const auto colour = values.integer(QStringLiteral("Color%1").arg(n)))
            style.colour = ViewCompanion::colourOf(*colour);
        style.dotted = values.integer(QStringLiteral("Style%1").arg(n)).value_or(0) != 0;
        // A stored width sets both the current and the normal width, and writeRecorder saves the
        // normal one.
        if (const auto width = values.bounded(QStringLiteral("Width%1").arg(n), 1, 200)) {
            style.width = *width;
            style.normalWidth = *width;
        }
        if (const auto axis = values.integer(QStringLiteral("Axis%1").arg(n)))
            style.rightAxis = *axis != 0;
        rows.push_back(std::move(row));
        styles.push_back(std::move(style));
    }
    // The rows are set before the labels, since pending labels are given per row number.
    model.setRows(std::move(rows), std::move(styles));
    for (int n = 0; n < count; ++n) {
        const int labels = values
                               .bounded(QStringLiteral("LCount%1").arg(n), 0,
                                        static_cast<int>(ViewCompanion::kMaxLabels))
                               .value_or(0);
        std::vector<PointLabel> found;
        for (int k = 0; k < labels; ++k) {
            const auto text = values.text(QStringLiteral("LabelTxt%1.%2").arg(n).arg(k));
            // A label without text, or with empty text, is dropped; one without an index is put at
            // index 0.
            if (!text || text->isEmpty())
                continue;
            const qint64 index =
                values.integer(QStringLiteral("LabelInd%1.%2").arg(n).arg(k)).value_or(0);
            found.push_back({index, *text});
        }
        model.setPendingLabels(n, std::move(found));
    }
}

void writeRecorder(GroupWriter& group, const RecorderModel& model)
{
    const RecorderView& view = model.view();
    // A view without a frame writes WindowFrame's defaults.
    const WindowFrame frame = view.frame.value_or(WindowFrame{});
    // Written as "tag" while load reads "Tag"; GroupValues matches without regard to case, so both
    // find it.
    group.integer(QStringLiteral("tag"), model.number());
    group.integer(QStringLiteral("Height"), frame.height);
    group.integer(QStringLiteral("Width"), frame.width);
    group.integer(QStringLiteral("Top"), frame.top);
    group.integer(QStringLiteral("Left"), frame.left);
    group.integer(QStringLiteral("WindowState"), frame.maximised ? 1 : 0);
    // Width 0 is written as 1, as readWindow reads it.
    group.integer(QStringLiteral("LisWidtho"), std::max(view.listWidth, 1));
    group.integer(QStringLiteral("LisHeight"), view.listHeight);
    for (int c = 0; c < 3; ++c)
        group.integer(QStringLiteral("MyCol%1Wd").arg(c),
                      view.listColumnWidths[static_cast<std::size_t>(c)]);
    group.boolean(QStringLiteral("ViewColumn"), view.listColumnHeaders);
    // Written as 0 for a list on the right and 1 for one at the bottom, the reverse of the right
    // flag, as readWindow reads it.
    group.integer(QStringLiteral("RigBot"), view.placement.right ? 0 : 1);
    group.boolean(QStringLiteral("autoscroll"), view.autoscroll);
    group.real(QStringLiteral("BottomAxis.Minimum"), view.timeAxis.min);
    group.real(QStringLiteral("BottomAxis.Maximum"), view.timeAxis.max);
    group.integer(QStringLiteral("Color"), view.chartColour);
    group.integer(QStringLiteral("Grid.Color"), view.gridColour);
    group.text(QStringLiteral("Caption"), view.caption);
    group.text(QStringLiteral("LeftAxisTitle"), view.leftAxisTitle);
    group.text(QStringLiteral("RightAxisTitle"), view.rightAxisTitle);
    group.integer(QStringLiteral("TitCount"), view.chartTitle.size());
    for (qsizetype k = 0; k < view.chartTitle.size(); ++k)
        group.text(QStringLiteral("Title.Text%1").arg(k), view.chartTitle[k]);
    writeFont(group, QStringLiteral("Title"), view.titleFont);
    group.text(QStringLiteral("abmp"), view.schematicPath);
    writeFont(group, QStringLiteral("MyList"), view.listFont);
    writeFont(group, QStringLiteral("Axes"), view.axesFont);
    group.boolean(QStringLiteral("Chart1.Enabled"), !view.locked);
    group.boolean(QStringLiteral("MyListView.Enabled"), !view.locked);
    group.real(QStringLiteral("LeftAxis.Minimum"), view.leftAxis.min);
    group.real(QStringLiteral("LeftAxis.Maximum"), view.leftAxis.max);
    group.real(QStringLiteral("RightAxis.Minimum"), view.rightAxis.min);
    group.real(QStringLiteral("RightAxis.Maximum"), view.rightAxis.max);
    group.real(QStringLiteral("dt"), view.timeAxis.width());
    group.integer(QStringLiteral("DCount"), model.rowCount());
    const bool schematic = view.options.test(WindowOption::Schematic);
    for (int n = 0; n < model.rowCount(); ++n) {
        const RecorderRow& row = model.row(n);
        if (schematic) {
            const QPoint at = row.schematicAt.value_or(QPoint());
            group.integer(QStringLiteral("LaLeft%1").arg(n), at.x());
            group.integer(QStringLiteral("LaTop%1").arg(n), at.y());
        }
        group.text(QStringLiteral("Adr%1").arg(n), row.address);
        group.text(QStringLiteral("Name%1").arg(n), row.caption);
        group.boolean(QStringLiteral("Aktiv%1").arg(n), row.checked);
        group.integer(QStringLiteral("Type%1").arg(n), row.icon);
        // Colours, widths, dotting, axes and labels of a circular view are not written, so loading
        // it gives the factory styles and no labels.
        if (view.circular)
            continue; // circular mode keeps no series looks
        const SeriesStyle& style = model.style(n);
        group.integer(QStringLiteral("Color%1").arg(n), style.colour);
        group.integer(QStringLiteral("Width%1").arg(n), style.normalWidth);
        group.integer(QStringLiteral("Style%1").arg(n), style.dotted ? 1 : 0);
        group.integer(QStringLiteral("Axis%1").arg(n), style.rightAxis ? 1 : 0);
        const std::vector<PointLabel> labels = model.labelsOf(n);
        group.integer(QStringLiteral("LCount%1").arg(n), static_cast<qint64>(labels.size()));
        for (std::size_t k = 0; k < labels.size(); ++k) {
            group.integer(QStringLiteral("LabelInd%1.%2").arg(n).arg(k), labels[k].index);
            group.text(QStringLiteral("LabelTxt%1.%2").arg(n).arg(k), labels[k].text);
        }
    }
    for (int i = 0; i < WindowOptions::kCount; ++i)
        group.boolean(QStringLiteral("Check%1").arg(i), view.options.at(i));
}

} // namespace

RecorderLayoutStore::RecorderLayoutStore(QString configFile)
    : m_configFile(std::move(configFile))
{}

std::vector<int> RecorderLayoutStore::storedNumbers() const
{
    QSettings settings(m_configFile, QSettings::IniFormat);
    const GroupValues values(settings, kChild);
    // A count above kMaxStored is cut to it; a missing or negative count lists nothing.
    const qint64 count =
        std::min<qint64>(values.integer(QStringLiteral("ChildCount")).value_or(0), kMaxStored);
    std::vector<int> numbers;
    for (qint64 k = 1; k <= count; ++k) {
        const auto number = values.bounded(QStringLiteral("Ch%1").arg(k), 0, 1'000'000);
        // An entry that is missing or out of range still takes its place as 0, so the k-th number
        // stays at index k - 1.
        numbers.push_back(number.value_or(0));
    }
    return numbers;
}

std::unique_ptr<RecorderModel> RecorderLayoutStore::load(int number, const Context& context) const
{
    QSettings settings(m_configFile, QSettings::IniFormat);
    const GroupValues values(settings, recorderGroup(settings, number));
    // A recorder whose group is absent or empty is not loaded.
    if (values.isEmpty())
        return nullptr;
    const int tag = values.bounded(QStringLiteral("Tag"), 0, 1'000'000).value_or(0);
    auto model = std::make_unique<RecorderModel>(tag);
    RecorderView& view = model->view();
    // The defaults from the settings are set first, so readWindow only replaces those the file
    // stores.
    view.caption = context.texts.text(u"Plotter") + QLatin1Char(' ') + QString::number(tag);
    view.chartColour = context.settings.windowColour;
    view.gridColour = context.settings.gridColour;
    view.leftAxisTitle = context.settings.leftAxisTitle;
    view.rightAxisTitle = context.settings.rightAxisTitle;
    view.options.set(WindowOption::ShowCurrentValues, true);
    readWindow(values, view);
    readRows(values, *model, context);
    view.leftAxis = axisOf(values, QStringLiteral("LeftAxis"), {0.0, 100.0});
    view.rightAxis = axisOf(values, QStringLiteral("RightAxis"), {0.0, 100.0});
    values.take(values.boolean(QStringLiteral("autoscroll")), view.autoscroll);
    // Without stored ends the time axis starts from the current time and the configured number of
    // hours.
    view.timeAxis = axisOf(values, QStringLiteral("BottomAxis"),
                           TimeNavigation::initial(context.now, context.settings.timeAxisHours));
    view.timePanelShown = true;
    return model;
}

core::FileResult RecorderLayoutStore::save(const std::vector<const RecorderModel*>& recorders) const
{
    QSettings settings(m_configFile, QSettings::IniFormat);
    // Clearing the whole Child group first leaves no group of a recorder that is no longer in the
    // list.
    settings.remove(kChild);
    {
        GroupWriter group(settings, kChild);
        group.integer(QStringLiteral("ChildCount"), static_cast<qint64>(recorders.size()));
        for (std::size_t k = 0; k < recorders.size(); ++k)
            group.integer(QStringLiteral("Ch%1").arg(k + 1), recorders[k]->number());
    }
    for (const RecorderModel* recorder : recorders) {
        // Opened only after the list's writer has closed the Child group, so this path is not
        // nested under it.
        GroupWriter group(settings,
                          kChild + QStringLiteral("/ch") + QString::number(recorder->number()));
        writeRecorder(group, *recorder);
    }
    return finish(settings, m_configFile);
}

core::FileResult RecorderLayoutStore::forget(int number) const
{
    // The list is read as storedNumbers reads it, so entries stored as 0 or out of range come back
    // as 0.
    std::vector<int> numbers = storedNumbers();
    const auto found = std::find(numbers.begin(), numbers.end(), number);
    if (found == numbers.end())
        return core::FileResult::success(m_configFile); // never stored: nothing to forget
    // The list closes up: a lowered count over the old list would drop the last recorder.
    numbers.erase(found);
    QSettings settings(m_configFile, QSettings::IniFormat);
    // The group's stored spelling is looked up before the list is changed.
    const QString group = recorderGroup(settings, number);
    {
        GroupWriter writer(settings, kChild);
        // One more than the shortened list, which is the old count: e.g. forgetting 7 from [3, 7,
        // 9] removes Ch1 to Ch3, then writes ChildCount 2, Ch1 = 3 and Ch2 = 9.
        for (std::size_t k = 0; k <= numbers.size(); ++k)
            writer.remove(QStringLiteral("Ch%1").arg(k + 1));
        writer.integer(QStringLiteral("ChildCount"), static_cast<qint64>(numbers.size()));
        for (std::size_t k = 0; k < numbers.size(); ++k)
            writer.integer(QStringLiteral("Ch%1").arg(k + 1), numbers[k]);
    }
    // The recorder's own group is removed after the list's writer has closed the Child group.
    settings.remove(group);
    return finish(settings, m_configFile);
}

QByteArray RecorderLayoutStore::groupText() const
{
    QFile file(m_configFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The header is searched as bytes and must be spelled exactly "[Child]"; a file that cannot be
    // opened or lacks it gives an empty result.
    const qsizetype start = bytes.indexOf("[" + kChild.toLatin1() + "]");
    if (start < 0)
        return {};
    const qsizetype next = bytes.indexOf("\n[", start + 1);
    // The group runs to the newline just before the next header and includes that newline; without
    // a next header it runs to the file's end.
    QByteArray group = bytes.mid(start, next < 0 ? -1 : next - start + 1);
    // The blank lines between groups belong to no group.
    while (group.endsWith("\n\n") || group.endsWith("\r\n\r\n"))
        group.chop(group.endsWith("\r\n\r\n") ? 2 : 1);
    return group;
}

} // namespace vostrand::recorders
