#pragma once

#include "recorders/recorder_model.h"

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace vostrand::recorders::ui {

struct RecorderEnvironment;

// A recorder's tables written out: "экспорт в Excel" as an `.xlsx` workbook in the data folder,
// handed to the desktop's default application, and "сохранить *.txt или *.xls" as
// tab-separated text. The writing runs off the user-interface thread on a copy of the points,
// with progress; the outcome comes back as a message or the opened workbook.
class TableOutput : public QObject
{
    Q_OBJECT

public:
    TableOutput(const RecorderModel& model, const RecorderEnvironment& environment,
                QWidget* window);

    // The visible-points table's lines, or all series when `lines` is empty.
    void exportWorkbook(const QStringList& visiblePoints);
    void save(const QStringList& visiblePoints);
    bool busy() const { return m_busy; }

signals:
    // Rows written of `total`; total 0 when the work ended.
    void progress(qint64 done, qint64 total);
    // The work ended: the file, and whether it was written.
    void finished(const QString& path, bool written);

private:
    QString savePath(bool visible);
    void workbookWritten(const QString& path, const QString& failure);
    void textWritten(const QString& path, const QString& failure);
    void noticeTemplateOnce();
    std::function<bool(qint64, qint64)> progressReporter();

    const RecorderModel& m_model;
    const RecorderEnvironment& m_environment;
    QWidget* m_window;
    bool m_busy = false;
};

} // namespace vostrand::recorders::ui
