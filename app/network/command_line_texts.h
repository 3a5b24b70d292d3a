#pragma once

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::network {

// The translatable texts of the command line, taken from the language once so that they can
// travel to the thread that runs the commands.
struct CommandLineTexts
{
    QString noMake = QStringLiteral("Нет ответа на команду");          // `No_Make`
    QString noLrc = QStringLiteral("Неверная контр. сумма");           // `No_Lrc`
    QString noInterpret = QStringLiteral("ответ не интерпретируется"); // `No_interpret`
    QString readFor = QStringLiteral("Чтение с");                      // `Read_for`
    QString writeFor = QStringLiteral("Запись в");                     // `Write_for`
    QString err2 = QStringLiteral("Ошибка в одном из значений");       // `Err2`

    static CommandLineTexts from(const core::Lang& lang);
};

} // namespace vostrand::network
