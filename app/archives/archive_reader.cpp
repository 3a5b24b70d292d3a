/*
 * Lists a text archive's fragments as rows for the dialog, applies the marking rules to a
 * ReaderChoice, and passes the marked indices to ArchiveMerge to build the merged file, or builds
 * one FragmentView per fragment for its own window. The dialog flow is: initialChoice(), then any
 * number of changes through mark() and the ReaderChoice setters, then merge() or view(). Each
 * merge() or view() call builds its own ArchiveMerge over the reader's archive and settings, so no
 * merge state carries over from one call to the next.
 */
#include "archives/archive_reader.h"

#include "archives/fragment_labels.h"
#include "core/units.h"

#include <algorithm>

#include <QFileInfo>

namespace vostrand::archives {

namespace {

// Shown for any field that is absent or cannot be decoded.
const QString kUnknown = QStringLiteral("?");

// Channel count followed by the value kinds per channel. For example, 8 channels with 2 values
// each give "8  Sig,SP". A value count outside 1 to 3 gives the kinds "  ?", and a fragment with
// no channel count gives "?" alone.
QString fieldsOf(const ArchiveFragment& fragment)
{
    if (!fragment.channels)
        return kUnknown;
    static const QString kKinds[] = {QStringLiteral("  Sig"), QStringLiteral("  Sig,SP"),
                                     QStringLiteral("  Sig,SP,Pw")};
    const int values = fragment.valuesPerChannel();
    const QString kinds = values >= 1 && values <= 3 ? kKinds[values - 1] : QStringLiteral("  ?");
    return QString::number(*fragment.channels) + kinds;
}

// Whether `b` is marked together with `a` under `mode`. A fragment without a start time never
// joins a group. Month compares the month number only, so fragments from January of two different
// years fall into one group.
bool sameGroup(const ArchiveFragment& a, const ArchiveFragment& b, MarkingMode mode)
{
    if (!a.start || !b.start)
        return false;
    const QDate x = a.start->date();
    const QDate y = b.start->date();
    switch (mode) {
    // File groups nothing; mark() sets the clicked row by itself.
    case MarkingMode::File:
        return false;
    case MarkingMode::Day:
        return x == y;
    case MarkingMode::Month:
        return x.month() == y.month();
    case MarkingMode::Year:
        return x.year() == y.year();
    }
    return false;
}

} // namespace

int ReaderChoice::markedCount() const
{
    return int(std::count(marked.begin(), marked.end(), true));
}

// Indices in ascending order, which is the fragment order ArchiveMerge::write takes for `marked`.
std::vector<int> ReaderChoice::markedIndices() const
{
    std::vector<int> indices;
    for (std::size_t i = 0; i < marked.size(); ++i)
        if (marked[i])
            indices.push_back(int(i));
    return indices;
}

void ReaderChoice::setMerge(bool on)
{
    merge = on;
    openMerged = on;
    separate = !on;
}

void ReaderChoice::setSeparate(bool on)
{
    separate = on;
    merge = !on;
    openMerged = !on;
}

ArchiveReader::ArchiveReader(TextArchive archive, QString archiveName, QString openedFile,
                             QString dataFolder, MergeSettings settings)
    : m_archive(std::move(archive))
    , m_archiveName(std::move(archiveName))
    , m_openedFile(std::move(openedFile))
    , m_dataFolder(std::move(dataFolder))
    , m_settings(std::move(settings))
{}

QString ArchiveReader::caption() const
{
    if (!m_archiveName.isEmpty())
        return m_settings.texts.text(u"Arch_FromArchive") + m_archiveName;
    return QFileInfo(m_openedFile).fileName() + m_settings.texts.text(u"Arch_CopyOf") +
           m_archive.deviceName;
}

// Start time in the regional format, or "?" when the fragment has none.
QString ArchiveReader::startText(const ArchiveFragment& fragment) const
{
    return fragment.start ? m_settings.regional.formatDateTime(*fragment.start) : kUnknown;
}

std::vector<FragmentRow> ArchiveReader::rows() const
{
    std::vector<FragmentRow> rows;
    rows.reserve(m_archive.fragments.size());
    for (const ArchiveFragment& fragment : m_archive.fragments) {
        // Optional numbers, such as the file number and the step, become "?" when absent.
        const auto number = [](const std::optional<int>& value) {
            return value ? QString::number(*value) : kUnknown;
        };
        // Every fragment gets a row, whatever fails to decode, so row i, marked[i] and
        // fragments[i] always refer to the same fragment.
        const auto records = fragment.recordCount();
        rows.push_back({number(fragment.number), startText(fragment), number(fragment.stepSeconds),
                        fieldsOf(fragment), records ? QString::number(*records) : kUnknown,
                        eventLabel(fragment, m_settings.texts)});
    }
    return rows;
}

ReaderChoice ArchiveReader::initialChoice() const
{
    ReaderChoice choice;
    // Every fragment starts marked. With 10 or fewer fragments, separate windows are on. With 11
    // or more, setSeparate(false) turns merging and opening on.
    choice.marked.assign(m_archive.fragments.size(), true);
    choice.setSeparate(m_archive.fragments.size() <= std::size_t(kSeparateWindowsLimit));
    return choice;
}

void ArchiveReader::mark(ReaderChoice& choice, int row, bool checked, MarkingMode mode) const
{
    const auto& fragments = m_archive.fragments;
    // A row out of range, or a choice sized for a different fragment count, leaves the choice
    // unchanged.
    if (row < 0 || std::size_t(row) >= fragments.size() || choice.marked.size() != fragments.size())
        return;
    choice.marked[std::size_t(row)] = checked;
    // The loop also reaches `row` itself, which sameGroup may not match (for example, in File mode
    // or with no start time); the line above sets it in every case.
    for (std::size_t i = 0; i < fragments.size(); ++i)
        if (sameGroup(fragments[std::size_t(row)], fragments[i], mode))
            choice.marked[i] = checked;
}

QString ArchiveReader::mergedPath() const
{
    // Without a preset name, the opened file's name decides the merged file's name.
    const QString name =
        m_archiveName.isEmpty() ? QFileInfo(m_openedFile).fileName() : m_archiveName;
    return ArchiveMerge::mergedPath(m_dataFolder, name);
}

QString ArchiveReader::unitsText() const
{
    for (const ArchiveFragment& fragment : m_archive.fragments)
        if (!fragment.descriptors.empty())
            return core::Units::text(fragment.descriptors.front().unitCode);
    return {};
}

ArchiveMerge::Outcome ArchiveReader::merge(const ReaderChoice& choice,
                                           const std::optional<RecordInterval>& interval,
                                           const ArchiveMerge::Progress& progress,
                                           const std::stop_token& stop) const
{
    // A fresh merger per call; it refers to m_archive, which lives as long as this reader.
    const ArchiveMerge merger(m_archive, m_settings);
    return merger.write(mergedPath(), choice.markedIndices(), interval, progress, stop);
}

FragmentView ArchiveReader::view(int index, const SensorName& sensorName) const
{
    // `index` addresses m_archive.fragments in the same order that rows() lists them.
    const ArchiveFragment& fragment = m_archive.fragments[std::size_t(index)];
    FragmentView view;
    // A fragment with a failed parameter yields a view with only `skipped` set, so the caller
    // shows that message instead of opening a window.
    if (const auto failed = fragment.failedParameter()) {
        view.skipped = skipMessage(fragment, *failed, m_settings.texts);
        return view;
    }
    const ArchiveMerge merger(m_archive, m_settings);
    const QString number = fragment.number ? QString::number(*fragment.number) : kUnknown;
    view.caption = m_settings.texts.text(u"File") + QLatin1Char(' ') + number +
                   QStringLiteral(" - ") + startText(fragment) + QLatin1Char(' ') +
                   m_archive.deviceName + QLatin1Char(' ') + eventLabel(fragment, m_settings.texts);
    view.unitsText = core::Units::text(fragment.descriptors.front().unitCode);
    const QString device = merger.addressText();
    const int values = fragment.valuesPerChannel();
    static const recorders::SignalKind kKinds[] = {recorders::SignalKind::Measured,
                                                   recorders::SignalKind::Setpoint,
                                                   recorders::SignalKind::Power};
    // Rows go kind by kind so that each series meets the record line's value in its place.
    for (int p = 1; p <= *fragment.channels; ++p) {
        // Addresses take the record lines' form ⟨device⟩.⟨channel⟩, for example "5.3" for channel
        // 3 of device 5. This is the key used to look the sensor up in the main list.
        const QString address = device + QLatin1Char('.') + QString::number(p);
        QString name = sensorName ? sensorName(address) : QString();
        // With no callback, or no sensor at that address, the name falls back to the translated
        // sensor word plus the channel number.
        if (name.isEmpty())
            name = m_settings.texts.text(u"Sens") + QLatin1Char(' ') + QString::number(p);
        // One row per value kind present, at most three. With 4 channels and 2 values each, the
        // rows run channel 1 Sig, channel 1 SP, channel 2 Sig and so on, 8 rows in all.
        for (int kind = 0; kind < std::min(values, 3); ++kind) {
            recorders::RecorderRow row;
            row.caption = name;
            row.address = address;
            row.secondName = name;
            row.icon = recorders::RecorderRow::iconOf(kKinds[kind]);
            view.rows.push_back(row);
        }
    }
    view.lines = merger.fragmentLines(fragment);
    return view;
}

} // namespace vostrand::archives
