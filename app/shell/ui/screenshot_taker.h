#pragma once

#include <optional>

#include <QObject>
#include <QString>

class QTextStream;

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::shell::ui {

class MainWindow;

// `--screenshot`: grabs the window after some polling passes, then stops polling and closes
// it. With a second file it then zooms the active recorder with the mouse, as a user would,
// and grabs the window again a few passes later: the zoom stays while points keep coming.
class ScreenshotTaker : public QObject
{
public:
    static constexpr int kPassesAfterZoom = 5;

    ScreenshotTaker(MainWindow& window, acquisition::AcquisitionThread& acquisition, QString file,
                    std::optional<QString> zoomedFile, int passes, QTextStream& out,
                    QTextStream& err);

    bool failed() const { return m_failed; }

private:
    void passShown();
    void takeFirst();
    void takeZoomed();
    bool zoomActiveRecorder();
    void save(const QString& file);
    void finish();

    MainWindow& m_window;
    acquisition::AcquisitionThread& m_acquisition;
    QString m_file;
    std::optional<QString> m_zoomedFile;
    int m_passes;
    QTextStream& m_out;
    QTextStream& m_err;
    int m_seen = 0;
    std::optional<int> m_zoomedAt;
    bool m_finished = false;
    bool m_failed = false;
};

} // namespace vostrand::shell::ui
