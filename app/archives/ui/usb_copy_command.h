#pragma once

#include "archives/archive_reader.h"
#include "archives/table_csv.h"
#include "archives/usb_copy.h"
#include "core/helper_library.h"
#include "core/regional_format.h"
#include "core/settings.h"
#include "core/status_kind.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::recorders::ui {
class DataFileOpener;
class RecorderWindow;
class RecorderWindows;
} // namespace vostrand::recorders::ui

namespace vostrand::archives::ui {

// The copy command (`csvUSB1Click`) and the container-folder command
// (`TntToolButton6Click`), ending in the archive reader's dialog: merged data file, separate
// file views, or both. Merging runs off the user-interface thread.
class UsbCopyCommand : public QObject
{
    Q_OBJECT

public:
    struct Context
    {
        QWidget* parent = nullptr;
        const core::Lang* lang = nullptr;
        core::ui::MessageAsker* asker = nullptr;
        recorders::ui::RecorderWindows* windows = nullptr;
        recorders::ui::DataFileOpener* opener = nullptr;
        core::RegionalFormat regional = core::RegionalFormat::russian();
        std::function<core::Settings()> settings;
        std::function<std::unique_ptr<core::HelperLibrary>()> bindLibrary;
        std::function<void(core::StatusKind, const QString&)> status;
        // "из csv создавать vst файл" and "год в csv файлах" of the settings window (they are
        // not stored); the defaults without it.
        std::function<TableCsvOptions()> tableOptions;
    };

    explicit UsbCopyCommand(Context context, QObject* parent = nullptr);
    // Merges still running are stopped: their files stay as they were.
    ~UsbCopyCommand() override;

    // Who picks the fragments: the fragment dialog unless set (tests answer for it).
    using FragmentChooser = std::function<std::optional<ReaderChoice>(const ArchiveReader&)>;
    void setFragmentChooser(FragmentChooser chooser) { m_chooser = std::move(chooser); }

    // The open dialog with the four filters; the folder and filter are remembered.
    void openWithDialog();
    // A file named on the command line or handed over: its kind from its extension.
    void openPreset(const QString& path);
    // The folder browser, the collection into All_DI, the conversion and the reader.
    void openContainerFolder();
    // A text archive just downloaded from a device: the reader merges only the records of the
    // interval asked for.
    void openDownloaded(const QString& path, const RecordInterval& interval);

    // The filters of the open dialog, in their order.
    QStringList filters() const;

    // "Прервать" of every merge still running: its file is left as it was before.
    void cancelMerges();
    int runningMerges() const { return static_cast<int>(m_merges.size()); }

signals:
    // A merge finished (written, failed or cancelled); for tests and the status bar.
    void merged(const vostrand::archives::ArchiveMerge::Outcome& outcome);
    // A "Таблица" CSV file gave its view (filled later), or `message` was told instead.
    void tableOpened(vostrand::recorders::ui::RecorderWindow* window);
    void tableFailed(const QString& path, const QString& message);

private:
    void open(const QString& path, CopyFilter filter,
              const std::optional<RecordInterval>& interval = std::nullopt);
    void read(TextArchive archive, const QString& archiveName, const QString& openedFile,
              const std::optional<RecordInterval>& interval = std::nullopt);
    void openReaderCsv(const QString& path);
    void openTable(const QString& path);
    void showTable(const QString& path, TableCsv::Opened opened, int timeAxisHours);
    QProgressDialog* mergeProgress(const QString& mergedPath, std::stop_source stop);
    void mergeDone(const ArchiveReader& reader, const ReaderChoice& choice,
                   const ArchiveMerge::Outcome& outcome, qint64 elapsedMs);
    void showViews(const ArchiveReader& reader, const ReaderChoice& choice);
    void startMerge(std::shared_ptr<const ArchiveReader> reader, ReaderChoice choice,
                    std::optional<RecordInterval> interval);
    void inform(const QString& text) const;
    MergeSettings mergeSettings(const core::Settings& settings) const;

    Context m_context;
    FragmentChooser m_chooser;
    struct RunningMerge
    {
        int id = 0;
        std::stop_source stop;
        QPointer<QProgressDialog> dialog;
    };
    std::vector<RunningMerge> m_merges;
    int m_lastMergeId = 0;
};

} // namespace vostrand::archives::ui
