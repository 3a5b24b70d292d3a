#pragma once

#include <array>

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::archives {

struct ArchiveFragment;

// The translatable texts of the archive reader and the copy commands. Defaults are what the
// built-in table gives, so the rooms below the windows and the tests need no language table.
struct ArchiveReaderTexts
{
    QString file = QStringLiteral("Файл");                             // `File`
    QString parameterError = QStringLiteral(" - ошибка в параметре "); // `Arch_ParErr`
    QString skipped = QStringLiteral(". Файл пропущен");               // `Arch_Skipped`
    std::array<QString, 4> events = {
        QStringLiteral("не определено"),     // `Arch_Event0`
        QStringLiteral("включение питания"), // `Arch_Event1`
        QStringLiteral("коррекция часов"),   // `Arch_Event2`
        QStringLiteral("настройка архива"),  // `Arch_Event3`
    };
    QString conversionError =
        QStringLiteral("ошибка преобразования в *.VSA формат"); // `Arch_ConvErr`
    QString copyOf = QStringLiteral(" - копия архива из ");     // `Arch_CopyOf`
    QString fromArchive = QStringLiteral(" Из архива ");        // `Arch_FromArchive`
    QString notShown =
        QStringLiteral("Объединенный файл *.vst будет создан, но не показан"); // `Arch_NotShown`
    QString sensor = QStringLiteral("Датчик");                                 // `Sens`
    QString wrongCsv = QStringLiteral("Ошибочный формат файла ");              // `Arch_CsvWrong`
    QString wrongCsvHint =
        QStringLiteral("если файл получен аппаратным считывателем, то повторите,\r"
                       "выбрав тип \"Копия архива с аппаратного считывателя\""); // `Arch_CsvHint`
    QString noVsbFiles = QStringLiteral("В директории ");                        // `Arch_InFolder`
    QString noVsbFilesEnd = QStringLiteral(" нет *.vsb-файлов");                 // `Arch_NoVsb`
    QString noVsbFolders =
        QStringLiteral(" не найдены папки с *.vsb-файлами\r"
                       "и файлов *.vsb  на первом уровне вложения тоже нет"); // `Arch_NoVsbFolders`

    // The label of a fragment's event: its event text, else the text of its code, else "?".
    QString eventLabel(const ArchiveFragment& fragment) const;
    // "Файл " + number + " - ошибка в параметре " + parameter + ". Файл пропущен".
    QString skipMessage(const ArchiveFragment& fragment, const QString& parameter) const;

    static ArchiveReaderTexts fromLang(const core::Lang& lang);
};

} // namespace vostrand::archives
