/*
 * Builds the drawing style of new series from the recorder settings. forRows first numbers the
 * colours of all rows (by position, or counted within each device), then forRow turns each row
 * into a style through make, adding a title suffix by signal kind and the right-axis choice. Every
 * method is static and works only on its arguments, so calls need no order and share no state.
 */
#include "recorders/series_factory.h"

#include "recorders/series_palette.h"

#include <QHash>

namespace vostrand::recorders {

SeriesStyle SeriesFactory::make(const QString& title, bool active, int colourNumber, bool circular,
                                const RecorderSettings& settings)
{
    SeriesStyle style;
    style.title = title;
    style.active = active;
    // A colour number outside the palette is not rejected here; SeriesPalette::colour turns it
    // into its grey.
    style.colour = SeriesPalette::colour(colourNumber);
    style.width = settings.lineWidth;
    // normalWidth starts equal to width so that a highlight can change width and still return to
    // the setting.
    style.normalWidth = settings.lineWidth;
    style.dotted = settings.dottedCurves;
    style.marksVisible = settings.textLabels;
    style.polar = circular;
    return style;
}

SeriesStyle SeriesFactory::forRow(const RecorderRow& row, int colourNumber, bool circular,
                                  const RecorderSettings& settings)
{
    SeriesStyle style = make(titleOf(row), row.checked, colourNumber, circular, settings);
    // A polar series never goes to the right axis, whatever its kind or the settings.
    style.rightAxis = !circular && row.kind() == SignalKind::Power && settings.powerOnRightAxis;
    return style;
}

QString SeriesFactory::titleOf(const RecorderRow& row)
{
    switch (row.kind()) {
    case SignalKind::Setpoint:
        return row.caption + QStringLiteral("/SP");
    case SignalKind::Power:
        return row.caption + QStringLiteral("/P%");
    case SignalKind::Measured:
        break;
    }
    return row.caption;
}

std::vector<int> SeriesFactory::colourNumbers(const std::vector<RecorderRow>& rows, bool perDevice)
{
    std::vector<int> numbers;
    numbers.reserve(rows.size());
    QHash<QString, int> nextOfDevice;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!perDevice) {
            numbers.push_back(static_cast<int>(i));
            continue;
        }
        // The device comes from the address: a row's second name need not hold one.
        int& next = nextOfDevice[rows[i].devicePart()];
        numbers.push_back(next++);
    }
    return numbers;
}

std::vector<SeriesStyle> SeriesFactory::forRows(const std::vector<RecorderRow>& rows, bool circular,
                                                bool perDevice, const RecorderSettings& settings)
{
    const std::vector<int> numbers = colourNumbers(rows, perDevice);
    std::vector<SeriesStyle> styles;
    styles.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        styles.push_back(forRow(rows[i], numbers[i], circular, settings));
    return styles;
}

} // namespace vostrand::recorders
