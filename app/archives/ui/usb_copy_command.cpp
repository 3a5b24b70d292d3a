#include "archives/ui/usb_copy_command.h"

#include "archives/container_folder.h"
#include "archives/reader_csv.h"
#include "archives/ui/archive_fragment_dialog.h"
#include "core/background_job.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/sensor_address.h"
#include "core/ui/message_asker.h"
#include "recorders/recorder_station.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/recorder_windows.h"

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace vostrand::archives::ui {

namespace {

QString archivesFolder(const core::Settings& settings)
{
    return QDir(settings.dataFolder()).filePath(QStringLiteral("Archives"));
}

} // namespace

UsbCopyCommand::UsbCopyCommand(Context context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{}

QStringList UsbCopyCommand::filters() const
{
    const core::Lang& lang = *m_context.lang;
    return {lang.text(u"File_VSA") + QStringLiteral(" *.vsa (*.vsa)"),
            lang.text(u"File_VSB") + QStringLiteral(" *.vsb (*.vsb)"),
            lang.text(u"File_CSV") + QStringLiteral(" *.csv (*.csv)"),
            lang.text(u"File_CSV_from_ArhCK") + QStringLiteral(" *.csv (*.csv)")};
}

void UsbCopyCommand::inform(const QString& text) const
{
    m_context.asker->inform(m_context.parent, QStringLiteral("VostrandNet"), text);
}

MergeSettings UsbCopyCommand::mergeSettings(const core::Settings& settings) const
{
    MergeSettings merge;
    merge.regional = m_context.regional;
    merge.serviceZone = settings.serviceZone();
    merge.writeLabels = settings.value(core::SettingKey::LabelsAndEvents).toBool();
    merge.texts = ArchiveReaderTexts::fromLang(*m_context.lang);
    return merge;
}

void UsbCopyCommand::openWithDialog()
{
    m_context.status(comm::StatusPanel::Messages, QString());
    const core::Settings settings = m_context.settings();
    const QString remembered = settings.value(core::SettingKey::ArchiveCopyFolder).toString();
    const QString start = QFileInfo(remembered).isDir() ? remembered : archivesFolder(settings);
    const QStringList filters = this->filters();
    const int index = std::clamp(settings.value(core::SettingKey::ArchiveCopyFilter).toInt(), 1, 4);
    QString selected = filters[index - 1];
    const QString chosen = QFileDialog::getOpenFileName(
        m_context.parent, m_context.lang->text(u"TForm1.csvUSB1.Caption"), start,
        filters.join(QStringLiteral(";;")), &selected);
    if (chosen.isEmpty())
        return;
    const int chosenIndex = std::max(int(filters.indexOf(selected)), 0) + 1;
    auto& station = m_context.windows->station();
    station.setSetting(core::SettingKey::ArchiveCopyFolder,
                       QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
    station.setSetting(core::SettingKey::ArchiveCopyFilter, chosenIndex);
    open(chosen, *UsbCopy::filterOfIndex(chosenIndex));
}

void UsbCopyCommand::openPreset(const QString& path)
{
    if (const auto filter = UsbCopy::filterOf(path))
        open(path, *filter);
}

void UsbCopyCommand::openDownloaded(const QString& path, const RecordInterval& interval)
{
    open(path, CopyFilter::TextArchive, interval);
}

void UsbCopyCommand::open(const QString& path, CopyFilter filter,
                          const std::optional<RecordInterval>& interval)
{
    const ArchiveReaderTexts texts = ArchiveReaderTexts::fromLang(*m_context.lang);
    LoadedArchive loaded;
    switch (filter) {
    case CopyFilter::TextArchive:
        loaded = UsbCopy::loadTextArchive(path);
        break;
    case CopyFilter::BinaryArchive: {
        const auto library = m_context.bindLibrary();
        loaded = UsbCopy::convertBinary(*library, path, texts);
        break;
    }
    case CopyFilter::Table:
        // The table view of a CSV file is not built yet; say so instead of misreading it.
        inform(m_context.lang->text(u"Arch_NoTable") + QDir::toNativeSeparators(path));
        return;
    case CopyFilter::ReaderCsv:
        openReaderCsv(path);
        return;
    }
    if (!loaded.archive) {
        inform(loaded.error);
        return;
    }
    read(std::move(*loaded.archive), QString(), path, interval);
}

void UsbCopyCommand::openReaderCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        inform(QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
        return;
    }
    const auto converted = ReaderCsv::convert(file.readAll());
    const ArchiveReaderTexts texts = ArchiveReaderTexts::fromLang(*m_context.lang);
    if (converted.lines.isEmpty()) {
        inform(texts.wrongCsv + QDir::toNativeSeparators(path));
        return;
    }
    const QString target = ReaderCsv::dataFilePath(path);
    const auto written = core::TextCodec::writeLines(target, converted.lines);
    if (!written.ok) {
        inform(QDir::toNativeSeparators(target) + QStringLiteral(": ") + written.error);
        return;
    }
    m_context.opener->open(target, recorders::ui::DataFileOpener::Mode::Dialog);
}

void UsbCopyCommand::openContainerFolder()
{
    const core::Lang& lang = *m_context.lang;
    const core::Settings settings = m_context.settings();
    const ArchiveReaderTexts texts = ArchiveReaderTexts::fromLang(lang);
    const QString remembered = settings.value(core::SettingKey::ArchiveCopyFolder).toString();
    const QString folder = QFileDialog::getExistingDirectory(
        m_context.parent, lang.text(u"Arch_SelectFolder"),
        QFileInfo(remembered).isDir() ? remembered : settings.dataFolder());
    if (folder.isEmpty())
        return;
    const auto collected = ContainerFolder::collect(folder, settings.dataFolder(), texts);
    if (collected.error) {
        inform(*collected.error);
        return;
    }
    auto& station = m_context.windows->station();
    station.setSetting(core::SettingKey::ArchiveCopyFolder, QDir::toNativeSeparators(folder));
    station.setSetting(core::SettingKey::ArchiveCopyFilter,
                       settings.value(core::SettingKey::ArchiveCopyFilter));
    const auto library = m_context.bindLibrary();
    auto converted =
        ContainerFolder::convert(*library, collected.workFolder, settings.dataFolder(),
                                 settings.keepMergedArchive(), m_context.regional, texts);
    if (!converted.loaded.archive) {
        inform(converted.loaded.error);
        return;
    }
    if (!converted.warning.isEmpty())
        inform(converted.warning);
    read(std::move(*converted.loaded.archive), converted.archiveName, folder);
}

void UsbCopyCommand::read(TextArchive archive, const QString& archiveName,
                          const QString& openedFile, const std::optional<RecordInterval>& interval)
{
    const core::Settings settings = m_context.settings();
    auto reader =
        std::make_shared<const ArchiveReader>(std::move(archive), archiveName, openedFile,
                                              settings.dataFolder(), mergeSettings(settings));
    m_context.status(comm::StatusPanel::Messages,
                     m_context.lang->text(u"TOKRightDlg8.Folder") + QLatin1Char(' ') +
                         QDir::toNativeSeparators(archivesFolder(settings)));
    const auto choice =
        m_chooser ? m_chooser(*reader)
                  : ArchiveFragmentDialog::run(*reader, *m_context.lang, m_context.parent);
    if (!choice)
        return;
    if (choice->merge && !choice->openMerged && !choice->separate)
        inform(reader->settings().texts.notShown);
    if (choice->separate)
        showViews(*reader, *choice);
    if (choice->merge)
        startMerge(reader, *choice, interval);
}

void UsbCopyCommand::showViews(const ArchiveReader& reader, const ReaderChoice& choice)
{
    const auto snapshot = m_context.windows->snapshot();
    const auto sensorName = [&snapshot](const QString& address) -> QString {
        if (!snapshot)
            return {};
        for (const core::SensorRecord& sensor : snapshot->sensors.records())
            if (core::SensorAddress::textOf(sensor) == address)
                return sensor.Name;
        return {};
    };
    QStringList skipped;
    for (const int index : choice.markedIndices()) {
        FragmentView view = reader.view(index, sensorName);
        if (!view.skipped.isEmpty()) {
            skipped << view.skipped;
            continue;
        }
        m_context.windows->openFileView(std::move(view.rows), std::move(view.lines), view.caption);
    }
    if (!skipped.isEmpty() && !choice.merge)
        inform(skipped.join(QStringLiteral("\r\n")));
}

void UsbCopyCommand::startMerge(std::shared_ptr<const ArchiveReader> reader, ReaderChoice choice,
                                std::optional<RecordInterval> interval)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QString progressText = m_context.lang->text(u"Arch_Progress");
    auto status = m_context.status;
    const auto progress = core::deliverTo<int>(this, [status, progressText](int percent) {
        status(comm::StatusPanel::Activity,
               progressText + QString::number(percent) + QStringLiteral(" %)"));
    });
    const auto done = core::deliverTo<std::shared_ptr<ArchiveMerge::Outcome>>(
        this, [this, reader, choice, clock](std::shared_ptr<ArchiveMerge::Outcome> outcome) {
            m_context.status(comm::StatusPanel::Activity, QString());
            m_context.status(comm::StatusPanel::Records,
                             QStringLiteral(" t ") +
                                 QString::number(double(clock->elapsed()) / 1000.0, 'f', 1) +
                                 QStringLiteral(" c"));
            QStringList messages = outcome->skipped;
            if (!outcome->file.ok)
                messages << QDir::toNativeSeparators(outcome->file.fileName) +
                                QStringLiteral(": ") + outcome->file.error;
            if (outcome->labels && !outcome->labels->ok)
                messages << QDir::toNativeSeparators(outcome->labels->fileName) +
                                QStringLiteral(": ") + outcome->labels->error;
            if (!messages.isEmpty())
                inform(messages.join(QStringLiteral("\r\n")));
            if (outcome->file.ok && choice.openMerged && outcome->lines > 0)
                m_context.opener->open(outcome->file.fileName,
                                       recorders::ui::DataFileOpener::Mode::Dialog);
            emit merged(*outcome);
        });
    core::startInBackground([reader, choice, interval, progress, done] {
        auto outcome = std::make_shared<ArchiveMerge::Outcome>(
            reader->merge(choice, interval, [&progress](int percent) { progress(percent); }));
        done(std::move(outcome));
    });
}

} // namespace vostrand::archives::ui
