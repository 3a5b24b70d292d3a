/*
 * Reads a recorder window's description from an INI document and writes it back. readView fills a
 * RecorderView from the chif, MyList, chart, Title and Propert sections and returns one
 * RecorderRow per SensorN section; readSeriesLooks and readLabels read the SeriesN sections for
 * styles and point labels; make writes the same keys from a RecorderModel. Every read goes through
 * Values, which parses leniently and falls back to defaults, so only contradictory axis limits
 * stop readView. Colours pass through colourOf, and title heights convert between points and
 * pixels at 96 dpi.
 */
#include "recorders/view_companion.h"

#include <algorithm>
#include <cmath>

namespace vostrand::recorders {

namespace {

using core::IniDocument;

const QString kChif = QStringLiteral("chif");
const QString kList = QStringLiteral("MyList");
const QString kChart = QStringLiteral("chart");
const QString kTitle = QStringLiteral("Title");
const QString kOptions = QStringLiteral("Propert");

constexpr int kMeasuredType = 43;
constexpr int kNoIcon = -1;
// The time axis counts days, so the default window is the four hours after context.now.
constexpr double kSixthOfADay = 1.0 / 6.0;
constexpr quint32 kWindowColour = 0xFFFFFF;
constexpr quint32 kButtonFace = 0xF0F0F0;
constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

QString sensorSection(int n)
{
    return QStringLiteral("Sensor%1").arg(n);
}

QString seriesSection(int n)
{
    return QStringLiteral("Series%1").arg(n);
}

// Typed reads of an INI document. Integers are decimal or hexadecimal ("$FF", "0xFF");
// floating values take either decimal separator.
class Values
{
public:
    Values(const IniDocument& ini, const core::RegionalFormat& regional)
        : m_ini(ini)
        , m_regional(regional)
    {}

    // The sign is stripped first and applied after parsing, so "-$10" reads as -16; a magnitude
    // above 0xFFFFFFFF is rejected, which still admits colour codes such as "$FF000005".
    std::optional<qint64> integer(const QString& section, const QString& key) const
    {
        const auto text = m_ini.value(section, key);
        if (!text)
            return std::nullopt;
        QString value = text->trimmed();
        bool negative = false;
        if (value.startsWith(u'-') || value.startsWith(u'+')) {
            negative = value.startsWith(u'-');
            value.remove(0, 1);
        }
        bool ok = false;
        qint64 number = 0;
        if (value.startsWith(u'$'))
            number = value.mid(1).toLongLong(&ok, 16);
        else if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            number = value.mid(2).toLongLong(&ok, 16);
        else
            number = value.toLongLong(&ok, 10);
        if (!ok || number > 0xFFFFFFFFLL)
            return std::nullopt;
        return negative ? -number : number;
    }

    qint64 integer(const QString& section, const QString& key, qint64 fallback) const
    {
        return integer(section, key).value_or(fallback);
    }

    // Out of range means fallback, not clamping: a Height of 0 with low 1 gives the default
    // height.
    int bounded(const QString& section, const QString& key, int fallback, int low, int high) const
    {
        const auto value = integer(section, key);
        return value && *value >= low && *value <= high ? static_cast<int>(*value) : fallback;
    }

    // A number decides first, any nonzero value being true; then the words true and false in any
    // case; anything else, or a missing key, gives the fallback.
    bool boolean(const QString& section, const QString& key, bool fallback) const
    {
        if (const auto number = integer(section, key))
            return *number != 0;
        const auto text = m_ini.value(section, key);
        if (text && text->trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text && text->trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return fallback;
    }

    // Both the regional separator and a comma become '.', so "12,5" and "12.5" both read as 12.5;
    // non-finite results are rejected.
    std::optional<double> real(const QString& section, const QString& key) const
    {
        const auto text = m_ini.value(section, key);
        if (!text)
            return std::nullopt;
        QString value = text->trimmed();
        value.replace(m_regional.decimalSeparator(), QLatin1Char('.'));
        value.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        return number;
    }

    // The fallback is used only when the document returns no value for the key.
    QString text(const QString& section, const QString& key, const QString& fallback = {}) const
    {
        return m_ini.value(section, key).value_or(fallback);
    }

private:
    const IniDocument& m_ini;
    const core::RegionalFormat& m_regional;
};

// Shortest text that reads back as the same double, with the regional separator, e.g. 12.5 becomes
// "12,5" for a comma format; Values::real accepts it again.
QString realText(double value, const core::RegionalFormat& regional)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), regional.decimalSeparator());
    return text;
}

// Written as integers so Values::boolean reads them back through its number branch.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The maximum and the minimum of an axis; null when they cannot stand together.
std::optional<AxisRange> limits(const Values& values, const QString& prefix, AxisRange fallback)
{
    // Each bound falls back on its own, e.g. only Minimum=200 with fallback 0..100 yields
    // 200..100, which is rejected and makes readView stop.
    const double min =
        values.real(kChart, prefix + QStringLiteral(".Minimum")).value_or(fallback.min);
    const double max =
        values.real(kChart, prefix + QStringLiteral(".Maximum")).value_or(fallback.max);
    if (max < min)
        return std::nullopt;
    return AxisRange{min, max};
}

bool readFrame(const Values& values, RecorderView& view)
{
    WindowFrame frame;
    // Values outside the ranges fall back to the WindowFrame defaults instead of being clipped.
    frame.height = values.bounded(kChif, QStringLiteral("Height"), WindowFrame::kDefaultHeight, 1,
                                  ViewCompanion::kLargestSide);
    frame.width = values.bounded(kChif, QStringLiteral("Width"), WindowFrame::kDefaultWidth, 1,
                                 ViewCompanion::kLargestSide);
    frame.top = values.bounded(kChif, QStringLiteral("Top"), WindowFrame::kDefaultTop,
                               -ViewCompanion::kLargestSide, ViewCompanion::kLargestSide);
    frame.left = values.bounded(kChif, QStringLiteral("Left"), WindowFrame::kDefaultLeft,
                                -ViewCompanion::kLargestSide, ViewCompanion::kLargestSide);
    // Only WindowState 1 means maximised; other numbers and a missing key do not.
    frame.maximised = values.integer(kChif, QStringLiteral("WindowState"), 0) == 1;
    view.frame = frame;

    view.listWidth =
        values.bounded(kList, QStringLiteral("LisWidtho"), 371, 0, ViewCompanion::kLargestSide);
    view.listHeight =
        values.bounded(kList, QStringLiteral("LisHeight"), 120, 0, ViewCompanion::kLargestSide);
    // RigBot nonzero, the default, puts the list at the bottom sized by its height; zero puts it
    // at the right sized by its width.
    const bool bottom = values.integer(kChart, QStringLiteral("RigBot"), 1) != 0;
    view.placement = {!bottom, bottom ? view.listHeight : view.listWidth, true};
    return true;
}

bool readChart(const Values& values, RecorderView& view, const ViewCompanion::Context& context)
{
    // The defaults are system-colour codes that colourOf turns into the window white and the
    // button face.
    const quint32 chartColour =
        ViewCompanion::colourOf(values.integer(kChart, QStringLiteral("Color"), 0xFF000005LL));
    view.chartColour = chartColour;
    view.gridColour =
        ViewCompanion::colourOf(values.integer(kChart, QStringLiteral("Grid.Color"), 0xFF00000FLL));
    const QString caption = values.text(kChart, QStringLiteral("Caption"));
    // An empty or missing caption keeps the caption the view already had.
    if (!caption.isEmpty())
        view.caption = caption;
    view.leftAxisTitle =
        values.text(kChart, QStringLiteral("LeftAxisTitle"), context.leftAxisTitle);
    view.rightAxisTitle =
        values.text(kChart, QStringLiteral("RightAxisTitle"), context.rightAxisTitle);
    // The file the schematic was drawn from goes with the window's options.
    view.schematicPath = values.text(kChart, QStringLiteral("abmp"), view.schematicPath);

    // Returning false here leaves the fields assigned above in the view.
    const auto left = limits(values, QStringLiteral("LeftAxis"), {0.0, 100.0});
    if (!left)
        return false;
    view.leftAxis = *left;
    const auto right = limits(values, QStringLiteral("RightAxis"), {0.0, 100.0});
    if (!right)
        return false;
    view.rightAxis = *right;
    const auto time =
        limits(values, QStringLiteral("BottomAxis"), {context.now, context.now + kSixthOfADay});
    if (!time)
        return false;
    view.timeAxis = *time;

    // These default to the view's current values; readTitleAndOptions later sets options 0 to
    // kCount - 1 from Propert.
    view.legendShown = values.boolean(kChart, QStringLiteral("Legend.Visible"), view.legendShown);
    view.options.set(WindowOption::LeftLogarithmic,
                     values.boolean(kChart, QStringLiteral("leftlogar"),
                                    view.options.test(WindowOption::LeftLogarithmic)));
    view.options.set(WindowOption::RightLogarithmic,
                     values.boolean(kChart, QStringLiteral("rightlogar"),
                                    view.options.test(WindowOption::RightLogarithmic)));
    // Heights of zero or beyond ±1000 are ignored; the size is converted to points while the other
    // font fields come from the existing title font or a default one.
    if (const auto height = values.integer(kChart, QStringLiteral("Title.FontHeight"));
        height && *height != 0 && std::abs(*height) <= 1000) {
        FontLook font = view.titleFont.value_or(FontLook{});
        font.size = ViewCompanion::pointsOfHeight(static_cast<int>(*height));
        view.titleFont = font;
    }
    return true;
}

void readTitleAndOptions(const Values& values, RecorderView& view)
{
    view.chartTitle.clear();
    // TitCount defaults to one line and is held to 0..1000; a missing Title.TextN key reads as
    // empty text.
    const qint64 lines =
        std::clamp<qint64>(values.integer(kTitle, QStringLiteral("TitCount"), 1), 0, 1000);
    for (qint64 k = 0; k < lines; ++k)
        view.chartTitle << values.text(kTitle, QStringLiteral("Title.Text%1").arg(k));
    // A title of one empty line is no title.
    if (view.chartTitle.size() == 1 && view.chartTitle.front().isEmpty())
        view.chartTitle.clear();
    // A missing CheckN key turns that option off, whatever the view had.
    for (int i = 0; i < WindowOptions::kCount; ++i)
        view.options.setAt(i, values.boolean(kOptions, QStringLiteral("Check%1").arg(i), false));
}

} // namespace

// A high byte of 0xFF marks a system colour whose index is in the low byte; other values keep
// their low 24 bits. Negative stored numbers wrap, e.g. -16777211 becomes 0xFF000005 and decodes
// as the window colour, while 0x0080FF stays as it is.
quint32 ViewCompanion::colourOf(qint64 stored)
{
    const auto bits = static_cast<quint32>(stored);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        switch (bits & 0xFFu) {
        case 5: // window
            return kWindowColour;
        case 8:  // window text
        case 7:  // menu text
        case 18: // button text
            return 0x000000;
        default:
            return kButtonFace;
        }
    }
    return bits & 0xFFFFFFu;
}

// Pixel heights are negative point sizes at 96 dpi, e.g. 10 points gives -round(13.33) = -13.
int ViewCompanion::heightOfPoints(int points)
{
    return -static_cast<int>(std::lround(points * double(kScreenDpi) / kPointsPerInch));
}

// Takes either sign and never returns less than 1, e.g. -13 gives round(9.75) = 10, so 10 points
// round-trips.
int ViewCompanion::pointsOfHeight(int height)
{
    return std::max(
        1, static_cast<int>(std::lround(std::abs(height) * double(kPointsPerInch) / kScreenDpi)));
}

std::vector<RecorderRow> ViewCompanion::readView(const IniDocument& ini, RecorderView& view,
                                                 const Context& context)
{
    // Reals here are parsed with context.regional; readSeriesLooks and readLabels use the Russian
    // format instead.
    const Values values(ini, context.regional);
    // Stays empty when a reader fails, while the view keeps whatever the frame and chart readers
    // had already set.
    std::vector<RecorderRow> rows;
    // The recorder number `tag` is not taken: a file view stays a file view, whatever the
    // file says.
    if (!readFrame(values, view) || !readChart(values, view, context))
        return rows;
    readTitleAndOptions(values, view);
    // DCount is held to 0..kMaxRows, so at most that many SensorN sections are read, numbered from
    // 0.
    const qint64 count =
        std::clamp<qint64>(values.integer(kChart, QStringLiteral("DCount"), 0), 0, kMaxRows);
    rows.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        const QString section = sensorSection(n);
        RecorderRow row;
        row.caption = values.text(section, QStringLiteral("Name"));
        // Missing keys give "?" as address, "°C" as units and an unchecked row; a Type outside the
        // qint16 range gives kNoIcon.
        row.address = values.text(section, QStringLiteral("Adr"), QStringLiteral("?"));
        row.unitsText = values.text(section, QStringLiteral("Edin"), QStringLiteral("°C"));
        row.secondName = values.text(section, QStringLiteral("2Name"));
        row.checked = values.boolean(section, QStringLiteral("Aktiv"), false);
        row.icon = static_cast<qint16>(
            values.bounded(section, QStringLiteral("Type"), kNoIcon, -32768, 32767));
        rows.push_back(row);
    }
    return rows;
}

// Pairs series n with row n up to the shorter vector; active copies the row's check and the drawn
// width starts at the stored normal width. A missing Color reads as 1, which colourOf keeps as
// 0x000001.
void ViewCompanion::readSeriesLooks(const IniDocument& ini, const std::vector<RecorderRow>& rows,
                                    std::vector<SeriesStyle>& styles)
{
    const Values values(ini, core::RegionalFormat::russian());
    const std::size_t count = std::min(rows.size(), styles.size());
    for (std::size_t n = 0; n < count; ++n) {
        const QString section = seriesSection(static_cast<int>(n));
        SeriesStyle& style = styles[n];
        style.active = rows[n].checked;
        style.normalWidth = values.bounded(section, QStringLiteral("Width"), 1, 1, 200);
        style.width = style.normalWidth;
        style.marksSize = values.bounded(section, QStringLiteral("MarksSize"), 8, 1, 200);
        style.colour = colourOf(values.integer(section, QStringLiteral("Color"), 1));
        style.title = values.text(section, QStringLiteral("Title"),
                                  QStringLiteral("Series ") + QString::number(n));
        style.dotted = values.integer(section, QStringLiteral("Style"), 0) != 0;
        style.rightAxis = values.integer(section, QStringLiteral("Axis"), 0) != 0;
    }
}

std::vector<std::vector<PointLabel>> ViewCompanion::readLabels(const IniDocument& ini,
                                                               int seriesCount)
{
    const Values values(ini, core::RegionalFormat::russian());
    // One vector per series even when its section is missing, so the result can be indexed by
    // series number.
    std::vector<std::vector<PointLabel>> labels(static_cast<std::size_t>(std::max(seriesCount, 0)));
    // kMaxLabels caps the labels of all series together; each LCount is clamped to what remains.
    qint64 budget = kMaxLabels;
    for (int n = 0; n < seriesCount && budget > 0; ++n) {
        const QString section = seriesSection(n);
        if (!ini.hasSection(section))
            continue;
        const qint64 count =
            std::clamp<qint64>(values.integer(section, QStringLiteral("LCount"), 0), 0, budget);
        // The budget drops by LCount, not by the labels kept, so entries with empty text or a
        // negative index still use it up.
        budget -= count;
        auto& series = labels[static_cast<std::size_t>(n)];
        for (qint64 k = 0; k < count; ++k) {
            const QString text = values.text(section, QStringLiteral("LabelTxt%1").arg(k));
            const qint64 index = values.integer(section, QStringLiteral("LabelInd%1").arg(k), 0);
            if (!text.isEmpty() && index >= 0)
                series.push_back({index, text});
        }
    }
    return labels;
}

IniDocument ViewCompanion::make(const RecorderModel& model, const QString& caption,
                                const core::RegionalFormat& regional)
{
    const RecorderView& view = model.view();
    IniDocument ini;
    const auto integer = [&ini](const QString& section, const QString& key, qint64 value) {
        ini.set(section, key, QString::number(value));
    };
    const auto real = [&ini, &regional](const QString& key, double value) {
        ini.set(kChart, key, realText(value, regional));
    };
    // A view without a frame writes the WindowFrame defaults.
    const WindowFrame frame = view.frame.value_or(WindowFrame{});
    integer(kChif, QStringLiteral("tag"), 0);
    integer(kChif, QStringLiteral("Height"), frame.height);
    integer(kChif, QStringLiteral("Width"), frame.width);
    integer(kChif, QStringLiteral("Top"), frame.top);
    integer(kChif, QStringLiteral("Left"), frame.left);
    integer(kChif, QStringLiteral("WindowState"), frame.maximised ? 1 : 0);
    integer(kList, QStringLiteral("LisWidtho"), view.listWidth);
    integer(kList, QStringLiteral("LisHeight"), view.listHeight);
    // The inverse of readFrame: 0 for a list at the right, 1 for one at the bottom.
    integer(kChart, QStringLiteral("RigBot"), view.placement.right ? 0 : 1);
    integer(kChart, QStringLiteral("Color"), view.chartColour);
    integer(kChart, QStringLiteral("Grid.Color"), view.gridColour);
    // The caption comes from the argument, not from view.caption.
    ini.set(kChart, QStringLiteral("Caption"), caption);
    ini.set(kChart, QStringLiteral("LeftAxisTitle"), view.leftAxisTitle);
    ini.set(kChart, QStringLiteral("RightAxisTitle"), view.rightAxisTitle);
    ini.set(kChart, QStringLiteral("abmp"), view.schematicPath);
    real(QStringLiteral("LeftAxis.Minimum"), view.leftAxis.min);
    real(QStringLiteral("LeftAxis.Maximum"), view.leftAxis.max);
    real(QStringLiteral("RightAxis.Minimum"), view.rightAxis.min);
    real(QStringLiteral("RightAxis.Maximum"), view.rightAxis.max);
    real(QStringLiteral("BottomAxis.Minimum"), view.timeAxis.min);
    real(QStringLiteral("BottomAxis.Maximum"), view.timeAxis.max);
    integer(kChart, QStringLiteral("DCount"), model.rowCount());
    ini.set(kChart, QStringLiteral("Legend.Visible"), flag(view.legendShown));
    ini.set(kChart, QStringLiteral("leftlogar"),
            flag(view.options.test(WindowOption::LeftLogarithmic)));
    ini.set(kChart, QStringLiteral("rightlogar"),
            flag(view.options.test(WindowOption::RightLogarithmic)));
    // Without a title font, 10 points is written, which is -13.
    integer(kChart, QStringLiteral("Title.FontHeight"),
            heightOfPoints(view.titleFont ? view.titleFont->size : 10));
    // An empty title writes TitCount 0, which readTitleAndOptions reads back as no lines.
    integer(kTitle, QStringLiteral("TitCount"), view.chartTitle.size());
    for (qsizetype k = 0; k < view.chartTitle.size(); ++k)
        ini.set(kTitle, QStringLiteral("Title.Text%1").arg(k), view.chartTitle[k]);

    for (int n = 0; n < model.rowCount(); ++n) {
        const RecorderRow& row = model.row(n);
        const QString sensor = sensorSection(n);
        ini.set(sensor, QStringLiteral("Name"), row.caption);
        ini.set(sensor, QStringLiteral("Adr"), row.address);
        ini.set(sensor, QStringLiteral("Edin"), row.unitsText);
        ini.set(sensor, QStringLiteral("2Name"), row.secondName);
        ini.set(sensor, QStringLiteral("Aktiv"), flag(row.checked));
        // Measured rows store 43 as their Type instead of their icon.
        integer(sensor, QStringLiteral("Type"),
                row.kind() == SignalKind::Measured ? kMeasuredType : row.icon);

        const SeriesStyle& style = model.style(n);
        const QString series = seriesSection(n);
        ini.set(series, QStringLiteral("Title"), style.title);
        integer(series, QStringLiteral("Color"), style.colour);
        integer(series, QStringLiteral("Width"), style.normalWidth);
        integer(series, QStringLiteral("MarksSize"), style.marksSize);
        integer(series, QStringLiteral("Style"), style.dotted ? 1 : 0);
        integer(series, QStringLiteral("Axis"), style.rightAxis ? 1 : 0);
        // Labels are written densely from index 0, the numbering readLabels walks with LabelIndK
        // and LabelTxtK.
        const std::vector<PointLabel> labels = model.labelsOf(n);
        integer(series, QStringLiteral("LCount"), static_cast<qint64>(labels.size()));
        for (std::size_t k = 0; k < labels.size(); ++k) {
            integer(series, QStringLiteral("LabelInd%1").arg(k), labels[k].index);
            ini.set(series, QStringLiteral("LabelTxt%1").arg(k), labels[k].text);
        }
    }
    for (int i = 0; i < WindowOptions::kCount; ++i)
        ini.set(kOptions, QStringLiteral("Check%1").arg(i), flag(view.options.at(i)));
    return ini;
}

} // namespace vostrand::recorders
