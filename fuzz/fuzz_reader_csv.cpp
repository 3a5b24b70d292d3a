// Any bytes as a hardware reader's CSV table: every line it gives is a record line of device
// 1 numbered from 1, with no line end or blank inside a token, so that the data file reads
// back with as many groups as the CSV line had values.
#include "archives/reader_csv.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vostrand;
    fuzzing::FuzzInput in(data, size);
    const auto converted = archives::ReaderCsv::convert(in.rest());
    for (qsizetype i = 0; i < converted.lines.size(); ++i) {
        const QString& line = converted.lines[i];
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        FUZZ_CHECK(line.endsWith(QLatin1Char(' ')));
        const QStringList tokens = line.split(QLatin1Char(' '));
        FUZZ_CHECK(tokens.front() == QString::number(i + 1));
        // number, date, time, then "^1.k" and a value per field, and the empty end.
        FUZZ_CHECK(tokens.size() >= 6 && tokens.size() % 2 == 0);
        for (qsizetype k = 3; k + 1 < tokens.size(); k += 2) {
            FUZZ_CHECK(tokens[k] == QStringLiteral("^1.") + QString::number((k - 1) / 2));
            FUZZ_CHECK(!tokens[k + 1].isEmpty() && !tokens[k + 1].contains(QLatin1Char('^')));
        }
    }
    return 0;
}
