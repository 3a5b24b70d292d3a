// Any text as a record line of a data table file, read in several regional settings: the
// record number, the date-time and the values of a sensor group. A date-time read from a
// line reads back the same once written in the line's format; a group gives at most three
// blank-free tokens of at most 20 characters, and a number for each that reads as one.
#include "acquisition/data_line_reader.h"
#include "core/text_codec.h"
#include "fuzz_input.h"

#include <array>
#include <cmath>

namespace {

using namespace vostrand;
using acquisition::DataLineReader;

// The settings the files are written in here, and some with other dates and times: month
// first, AM/PM, another separator.
const std::array<DataLineReader, 5>& readers()
{
    static const std::array<DataLineReader, 5> all = {
        DataLineReader(core::RegionalFormat::russian()),
        DataLineReader(core::RegionalFormat::dotDecimal()),
        DataLineReader(*core::RegionalFormat::fromLocaleName(QStringLiteral("en_US"))),
        DataLineReader(*core::RegionalFormat::fromLocaleName(QStringLiteral("de_DE"))),
        DataLineReader(*core::RegionalFormat::fromLocaleName(QStringLiteral("sv_SE"))),
    };
    return all;
}

void checkDateTime(const DataLineReader& reader, const QString& line)
{
    const auto dateTime = reader.dateTime(line);
    if (!dateTime)
        return;
    FUZZ_CHECK(dateTime->isValid());
    const QString written = QStringLiteral("1 ") + reader.regional().formatDateTime(*dateTime);
    FUZZ_CHECK(reader.dateTime(written) == dateTime);
}

void checkValues(const DataLineReader& reader, const QString& line, const QString& address)
{
    const auto texts = DataLineReader::valueTexts(line, address);
    const auto values = reader.values(line, address);
    FUZZ_CHECK(texts.has_value() == values.has_value());
    if (!texts)
        return;
    FUZZ_CHECK(texts->size() <= DataLineReader::kMaxValueTokens && values->size() == texts->size());
    for (qsizetype i = 0; i < texts->size(); ++i) {
        const QString& token = texts->at(i);
        FUZZ_CHECK(!token.isEmpty() && token.size() <= DataLineReader::kMaxTokenLength &&
                   !token.contains(u' ') && !token.startsWith(u'^'));
        const auto& value = values->at(i);
        FUZZ_CHECK(!value || std::isfinite(*value));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    const DataLineReader& reader = readers()[static_cast<std::size_t>(in.choice(5))];
    const QString address = core::TextCodec::decode(in.bytes(8));
    const QString line = core::TextCodec::decode(in.rest());

    if (const auto number = DataLineReader::recordNumber(line))
        FUZZ_CHECK(*number >= 0);
    checkDateTime(reader, line);
    checkValues(reader, line, address);
    return 0;
}
