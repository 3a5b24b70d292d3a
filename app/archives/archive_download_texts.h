#pragma once

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::archives {

// The messages of a download, taken from the language once so that they travel to the Bus
// thread and to the headless program. Defaults are the built-in Russian texts.
struct ArchiveDownloadTexts
{
    QString fromNotBeforeTo = QStringLiteral("Время \"От\" должно быть меньше времени \"До\"");
    QString fromNotWritten = QStringLiteral(
        "Ошибка. Время начала интервала не записалось\rВозможно прибор выключен или пропала "
        "связь\rДелаю еще одну попытку.. Нажмите OK");
    QString badChannelCount = QStringLiteral("Ошибка: Получено неверное число каналов от прибора ");
    QString error = QStringLiteral("Ошибка");
    QString firstRecordSearch = QStringLiteral(" поиска первой записи в файле");
    QString noDirectory = QStringLiteral("Не удалось создать папку");
    QString notAnswering = QStringLiteral("не отвечает");
    // The gauge's label: file number, time of its last record read, its records, all records.
    QString progress = QStringLiteral("Файл %1 - %2 - Записей %3 (%4)");

    static ArchiveDownloadTexts from(const core::Lang& lang);
};

} // namespace vostrand::archives
