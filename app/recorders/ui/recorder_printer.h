#pragma once

#include <vector>

#include <QMarginsF>
#include <QString>

class QPlainTextEdit;
class QPrinter;
class QWidget;

namespace vostrand::recorders::ui {

class RecorderChart;

// "печатать ": the text table through the print dialog, the chart through a print preview
// whose margins are kept for the next one, and charts straight into a PDF file. The chart is
// drawn as vectors and stretched to the printable page.
class RecorderPrinter
{
public:
    static constexpr const char* kTextJob = "Sampl";

    static void printText(QPlainTextEdit& text, QWidget* parent);
    // `margins` (millimetres) go to the preview's page and come back as the user left them.
    static void previewChart(RecorderChart& chart, QMarginsF& margins, QWidget* parent);
    // One page per chart; false when the file could not be written.
    static bool chartsToPdf(const std::vector<RecorderChart*>& charts, const QString& path,
                            const QMarginsF& margins = {});
    // The chart on the printer's current page.
    static void paintChart(RecorderChart& chart, QPrinter& printer);
};

} // namespace vostrand::recorders::ui
