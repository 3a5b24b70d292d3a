#pragma once

#include "core/settings.h"

#include <QString>
#include <QtGlobal>

namespace vostrand::recorders {

// What the recorder windows read from the settings, read in one place. Colours are 0x00BBGGRR
// colour values.
struct RecorderSettings
{
    int significantDigits = 5; // "Символов в результате"
    int decimals = 1;          // "Знаков после запятой в результате"
    int gapMinutes = 100; // "Не соединять точки при интервале dt больше (мин)"
    int timeAxisHours = 4; // "Интервал оси времени новых окон (час)"
    quint32 windowColour = 0xFFFFFF;
    quint32 gridColour = 0xF0F0F0;
    QString leftAxisTitle = QStringLiteral("°C");
    QString rightAxisTitle = QStringLiteral("%");
    bool powerOnRightAxis = true; // "Ось для мощности" = "Правая"
    bool dottedCurves = false;    // "Вид кривых" = "Пунктир"
    int lineWidth = 1;            // "Толщина 1"
    int highlightWidth = 4;       // "Толщина 2"
    int minorTicks = 3;           // "Мелкие штрихи оси t"
    bool minorGrid = false;       // "линии мелкой сетки чертить"
    // Program options.
    bool coloursPerDevice = false; // "общий набор цветов для каждого прибора при открытии *.vst"
    bool addVertically = true; // "графические окна добавлять по вертикали"
    bool loadPreviousLines = true; // "добавлять предыдущие при пуске (суточные-месячные файлы)"
    bool textLabels = true; // "текстовые метки на графиках из *.vst и события из архивов"
    // "Закрепить настройки" of the main window: no window settings, no moving of lists.
    bool settingsLocked = false;
    // Export to a workbook: "выводить заголовоки таблиц ", "Начинать со строки" and the
    // template path, which a written workbook cannot take.
    bool exportHeaders = true;
    int exportStartRow = 1;
    QString exportTemplate = QStringLiteral("TrShablon.xlt");
    QString dataFolder;     // where the picture and file dialogs start
    QString dataFileFolder; // `Vst_reader`: the folder of the last opened data file

    static RecorderSettings from(const core::Settings& settings);
};

} // namespace vostrand::recorders
