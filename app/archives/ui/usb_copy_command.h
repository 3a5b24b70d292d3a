#pragma once

#include "archives/archive_reader.h"
#include "archives/usb_copy.h"
#include "comm/status_panel.h"
#include "core/helper_library.h"
#include "core/regional_format.h"
#include "core/settings.h"

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

class QWidget;

namespace vostrand::core {
class Lang;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::recorders::ui {
class DataFileOpener;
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
        std::function<void(comm::StatusPanel, const QString&)> status;
    };

    explicit UsbCopyCommand(Context context, QObject* parent = nullptr);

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

signals:
    // A merge finished (written or not); for tests and the status bar.
    void merged(const vostrand::archives::ArchiveMerge::Outcome& outcome);

private:
    void open(const QString& path, CopyFilter filter,
              const std::optional<RecordInterval>& interval = std::nullopt);
    void read(TextArchive archive, const QString& archiveName, const QString& openedFile,
              const std::optional<RecordInterval>& interval = std::nullopt);
    void openReaderCsv(const QString& path);
    void showViews(const ArchiveReader& reader, const ReaderChoice& choice);
    void startMerge(std::shared_ptr<const ArchiveReader> reader, ReaderChoice choice,
                    std::optional<RecordInterval> interval);
    void inform(const QString& text) const;
    MergeSettings mergeSettings(const core::Settings& settings) const;

    Context m_context;
    FragmentChooser m_chooser;
};

} // namespace vostrand::archives::ui
