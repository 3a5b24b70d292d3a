/*
 * Prints and exports recorder charts and text through Qt's printing classes. drawChart renders a
 * chart at its on-screen size and scales it to fill a page rect. paintChart uses it for one
 * printer page, previewChart for a landscape preview whose margins go back to the caller, and
 * chartsToPdf for one page per chart in a PDF. printText prints a plain text edit after the print
 * dialog is accepted.
 */
#include "recorders/ui/recorder_printer.h"

#include "recorders/ui/recorder_chart.h"

#include <algorithm>

#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace vostrand::recorders::ui {

namespace {

void drawChart(RecorderChart& chart, QCPPainter& painter, const QRectF& page)
{
    // A zero size counts as 1, so the scale below never divides by zero.
    const int width = std::max(chart.width(), 1);
    const int height = std::max(chart.height(), 1);
    painter.save();
    painter.translate(page.topLeft());
    // Stretched to the page, not kept in proportion, as the chart always printed.
    painter.scale(page.width() / width, page.height() / height);
    // The chart renders at its own pixel size; the scale set above stretches that to the page.
    chart.toPainter(&painter, width, height);
    painter.restore();
}

} // namespace

void RecorderPrinter::printText(QPlainTextEdit& text, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // If the dialog is cancelled, nothing is printed.
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer.setDocName(QLatin1String(kTextJob));
    text.print(&printer);
}

void RecorderPrinter::paintChart(RecorderChart& chart, QPrinter& printer)
{
    QCPPainter painter(&printer);
    // Vector output without cached layers, so the chart is redrawn straight into the printer.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic, false);
    // The painter's origin is the corner of the printable area.
    drawChart(chart, painter,
              QRectF(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size()));
}

void RecorderPrinter::previewChart(RecorderChart& chart, QMarginsF& margins, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The preview starts in landscape with the caller's margins, given in millimetres.
    printer.setPageMargins(margins, QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [&chart](QPrinter* target) { paintChart(chart, *target); });
    preview.exec();
    // The margins the user left in the preview are written back, in millimetres.
    margins = printer.pageLayout().margins(QPageLayout::Millimeter);
}

bool RecorderPrinter::chartsToPdf(const std::vector<RecorderChart*>& charts, const QString& path,
                                  const QMarginsF& margins)
{
    // An empty list writes no file and reports false.
    if (charts.empty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(margins, QPageLayout::Millimeter);
    QCPPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    const QRectF page(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    bool first = true;
    for (RecorderChart* chart : charts) {
        // Each chart after the first goes on a new page; if a new page cannot be started, the
        // export stops with false.
        if (!first && !printer.newPage())
            return false;
        first = false;
        drawChart(*chart, painter, page);
    }
    // The result depends on whether the painter finishes the PDF.
    return painter.end();
}

} // namespace vostrand::recorders::ui
