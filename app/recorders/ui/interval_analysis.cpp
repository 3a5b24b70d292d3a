/*
 * Turns two Ctrl+clicks into an interval report. mark keeps the first click as pending; the second
 * clears it and calls analyse. analyse places both ends among the finite points of the second
 * click's series, computes statistics and a spectrum, writes the spectrum file and its companion
 * to the data folder, and shows the report. All messages go through the environment's asker;
 * without one, warnings and the report are skipped. The chart's marks are cleared after every
 * analyse, whatever its outcome.
 */
#include "recorders/ui/interval_analysis.h"

#include "core/ui/message_asker.h"
#include "recorders/interval_report.h"
#include "recorders/spectrum_file.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_environment.h"

#include <algorithm>
#include <cmath>

#include <QDir>

namespace vostrand::recorders::ui {

IntervalAnalysis::IntervalAnalysis(const RecorderModel& model, RecorderChart& chart,
                                   const RecorderEnvironment& environment, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_chart(chart)
    , m_environment(environment)
    , m_window(window)
{}

// Rows are collected in ascending store order, and the lower_bound on rows in analyse relies on
// that.
IntervalAnalysis::Points IntervalAnalysis::pointsOf(const RecorderModel& model, int series)
{
    Points points;
    const SeriesStore& store = model.store();
    if (series < 0 || series >= store.seriesCount())
        return points;
    const SeriesColumn& column = store.column(series);
    for (qint64 row = 0; row < store.rows(); ++row) {
        const float value = column.value(row);
        if (!std::isfinite(value))
            continue; // no point, or a null point: a break in the line, not a value
        points.times.push_back(store.time(row));
        points.values.push_back(value);
        points.rows.push_back(row);
    }
    return points;
}

void IntervalAnalysis::tell(const QString& message)
{
    if (m_environment.asker)
        m_environment.asker->inform(m_window, m_environment.text(u"Warning"), message,
                                    QMessageBox::Warning);
}

void IntervalAnalysis::showHelp()
{
    if (m_environment.asker)
        m_environment.asker->inform(m_window, QString(),
                                    m_environment.text(u"TChildForm.StatHelp"));
}

void IntervalAnalysis::mark(int series, qint64 row)
{
    // Circular views refuse statistics; any pending mark stays as it was.
    if (m_model.view().circular) {
        tell(m_environment.text(u"TChildForm.StatCircular"));
        return;
    }
    const SeriesStore& store = m_model.store();
    // A click outside the store, or on a point with no finite value, is ignored without a message,
    // and a pending mark is kept.
    if (series < 0 || series >= store.seriesCount() || row < 0 || row >= store.rows() ||
        !std::isfinite(store.column(series).value(row)))
        return;
    // The index stays −1 until analyse finds the mark's place among the numeric points.
    Pending now{series, row, {store.time(row), store.column(series).value(row), -1}};
    m_chart.drawMark(series, row);
    if (!m_pending) {
        m_pending = now;
        return;
    }
    const Pending first = *m_pending;
    // The pending mark is cleared before analysing, so an early return in analyse leaves no
    // half-made pair.
    m_pending.reset();
    analyse(first, now);
    m_chart.clearMarks();
}

void IntervalAnalysis::analyse(const Pending& first, const Pending& second)
{
    // Both ends on the curve of the second click: a first mark on another curve counts by its
    // time.
    const Points points = pointsOf(m_model, second.series);
    // On the same series, the result is the row's position among the numeric rows; this is exact
    // because the clicked value was finite. On another series, it is the first point at or after
    // the time, clamped to the last one; for example, times {1,2,3} and time 5 give 3, which is
    // clamped to 2.
    const auto indexOf = [&points](double time, qint64 row, bool sameSeries) {
        if (sameSeries) {
            const auto found = std::lower_bound(points.rows.begin(), points.rows.end(), row);
            return static_cast<qint64>(found - points.rows.begin());
        }
        const auto found = std::lower_bound(points.times.begin(), points.times.end(), time);
        return std::min(static_cast<qint64>(found - points.times.begin()),
                        static_cast<qint64>(points.times.size()) - 1);
    };
    IntervalMark a = first.mark;
    IntervalMark b = second.mark;
    a.index = indexOf(a.x, first.row, first.series == second.series);
    // The second click always lies on the series being analysed.
    b.index = indexOf(b.x, second.row, true);

    const IntervalStatistics::Result statistics =
        IntervalStatistics::compute(points.times, points.values, a, b);
    // Every statistics problem gives the same one-point warning, and nothing is drawn.
    if (statistics.problem != IntervalStatistics::Problem::None) {
        tell(m_environment.text(u"TChildForm.StatOnePoint"));
        return;
    }
    // Converts point indexes back to store rows, which the chart draws by.
    const auto rowOf = [&points](qint64 index) {
        return points.rows[static_cast<std::size_t>(index)];
    };
    m_chart.drawInterval(second.series, rowOf(statistics.first), rowOf(statistics.last));

    // The spectrum covers statistics.count points, starting at statistics.first.
    const SpectrumFile::Spectrum spectrum =
        SpectrumFile::compute(points.times, points.values, statistics.first, statistics.count);
    IntervalReport::Input input;
    input.first = a;
    input.second = b;
    input.statistics = statistics;
    input.caption = m_model.view().caption;
    input.axisMinimum = m_model.view().timeAxis.min;
    input.axisWidth = m_model.view().timeAxis.width();
    input.begin = m_environment.text(u"Beg");
    input.texts = m_environment.table();
    input.separator = m_environment.regional.decimalSeparator();

    QString spectrumPath;
    // With a zero step or too few points, the report carries the reason instead of a spectrum, and
    // no file is written.
    if (spectrum.problem == SpectrumFile::Problem::ZeroStep) {
        input.noSpectrum = m_environment.text(u"TChildForm.StatNoStep");
    } else if (spectrum.problem == SpectrumFile::Problem::TooFewPoints) {
        input.noSpectrum = m_environment.text(u"TChildForm.StatFewPoints");
    } else {
        const QString folder = m_environment.settings.dataFolder;
        const SpectrumFile::Written written =
            SpectrumFile::write(folder, spectrum, input.caption, m_environment.regional);
        // Uses the spectrum's result if it failed, otherwise the companion's; the next check tells
        // whether that one failed too.
        const core::FileResult& failed =
            !written.spectrum.ok ? written.spectrum : written.companion;
        if (!failed.ok) {
            // The spectrum without its view companion cannot be opened as one: say which file
            // failed and stop, as before.
            const QString message = !written.spectrum.ok
                                        ? m_environment.text(u"TChildForm.StatNoSpectrum")
                                        : m_environment.text(u"TChildForm.StatNoCompanion");
            if (m_environment.asker)
                m_environment.asker->inform(m_window, m_environment.text(u"Warning"),
                                            message + QDir::toNativeSeparators(failed.fileName) +
                                                QStringLiteral("\r\n") + failed.error,
                                            QMessageBox::Critical);
            return;
        }
        // A pointer to the local spectrum; it stays valid only because IntervalReport::text is
        // called before analyse returns.
        input.spectrum = &spectrum;
        spectrumPath = written.spectrum.fileName;
    }

    // Without an asker, the spectrum files are still written, but nothing is shown.
    if (!m_environment.asker)
        return;
    const QString caption =
        m_environment.text(u"Beg") + m_environment.text(u"TChildForm.StatCaption");
    const QString text = IntervalReport::text(input);
    // Without a spectrum file, there is only an information box; otherwise a Yes/No box offers to
    // open the file.
    if (spectrumPath.isEmpty()) {
        m_environment.asker->inform(m_window, caption, text);
        return;
    }
    const auto answer = m_environment.asker->ask(
        m_window, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Information);
    // Opening needs both Yes and an openDataFile hook; without the hook, Yes does nothing.
    if (answer == QMessageBox::Yes && m_environment.openDataFile)
        m_environment.openDataFile(spectrumPath);
}

} // namespace vostrand::recorders::ui
