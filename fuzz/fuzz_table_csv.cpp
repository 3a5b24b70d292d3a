// Any bytes as a "Таблица" CSV file: a table it gives has as many rows as value fields, and
// every record line reads back through the file views' own line reader with a time (tenths
// included) and the table's address in each group.
#include "archives/table_csv.h"
#include "fuzz_input.h"
#include "recorders/record_line_parser.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vostrand;
    fuzzing::FuzzInput in(data, size);
    archives::TableCsvOptions options;
    options.writeDataFile = in.flag();
    options.year = in.text(4);
    const QString folder = in.text(8);
    const core::RegionalFormat regional =
        in.flag() ? core::RegionalFormat::russian() : core::RegionalFormat::dotDecimal();
    const auto table = archives::TableCsv::read(in.rest(), folder, options, regional);
    if (!table)
        return 0;
    FUZZ_CHECK(table->fields >= 1 && table->fields <= archives::TableCsv::kMaxFields);
    FUZZ_CHECK(table->records == qint64(table->lines.size()) && table->records > 0);
    FUZZ_CHECK(!table->address.contains(QLatin1Char(' ')) &&
               !table->address.contains(QLatin1Char('^')));
    const auto rows = archives::TableCsv::rows(*table, QStringLiteral("Датчик"));
    FUZZ_CHECK(int(rows.size()) == table->fields);
    const recorders::RecordLineParser parser(recorders::RecorderFill::targetsOf(rows), regional);
    std::vector<float> values(rows.size());
    for (std::size_t i = 0; i < table->lines.size(); ++i) {
        const QByteArray& line = table->lines[i];
        FUZZ_CHECK(line.startsWith(QByteArray::number(qulonglong(i + 1)) + ' '));
        FUZZ_CHECK(line.count('^') == table->fields);
        const auto time = parser.time(line);
        FUZZ_CHECK(time && std::isfinite(*time));
        if (i == 0)
            FUZZ_CHECK(std::abs(*time - table->firstTime) * 86400.0 < 1e-3);
        parser.values(line, values);
    }
    if (options.writeDataFile) {
        FUZZ_CHECK(!table->dataFileLines.isEmpty() && table->dataFileLines.front().startsWith('>'));
        for (const QString& line : table->dataFileLines)
            FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    }
    return 0;
}
