/*
 * Reads a table CSV into numbered record lines for the archive and, optionally, lines for a data
 * file. Each line holds a time field and values, separated by semicolons. `read` drops a
 * byte-order mark and trailing blank lines, takes the address from a '>' header or the folder
 * name, and counts fields from the third line. It feeds every non-empty line to a Reader, which
 * parses the time, spreads close times apart and builds both outputs. `open` reads the file,
 * reports errors and writes the data file; `rows` gives one list row per field.
 */
#include "archives/table_csv.h"

#include "core/date_time.h"
#include "core/text_codec.h"

#include <algorithm>
#include <cmath>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace vostrand::archives {

namespace {

constexpr QLatin1Char kSeparator(';');
constexpr QLatin1Char kBlank(' ');
// Records closer than this to the previous one are spread apart by it.
constexpr qint64 kSpreadMs = 100;
// The line the data file of a table starts with, as the instrument's own software reads it.
constexpr QStringView kDataFileHeader =
    u">01 Стелон-М:; Дата Время; T_X°; T_Y°; Разность_T°; T_хол°; P_КПа";
constexpr QStringView kUnknownAddress = u"A?";

// Only ASCII digits count, at most maxDigits of them; empty text, a sign or a blank gives nothing,
// so "1 " and "+1" fail.
std::optional<int> number(QStringView text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// An address goes into record lines: nothing there may look like a blank or a group mark.
QString cleanAddress(QString address)
{
    for (QChar& c : address)
        if (c.unicode() <= u' ' || c.unicode() >= 0x7F || c == u'^')
            c = u'_';
    // An address that ends up empty becomes "A?".
    return address.isEmpty() ? kUnknownAddress.toString() : address;
}

QString addressOf(const QString& firstLine, const QString& folderName)
{
    // A '>' header gives the two characters after it. Otherwise the folder name's last two
    // characters count when they form an integer without a blank: "DI_05" gives "05", "Data" gives
    // "A?".
    if (firstLine.startsWith(u'>'))
        return cleanAddress(firstLine.mid(1, 2));
    const QString tail = folderName.right(2);
    bool ok = false;
    tail.toInt(&ok);
    return ok && !tail.contains(kBlank) ? cleanAddress(tail) : kUnknownAddress.toString();
}

std::optional<QDate> parseDate(QStringView text, const QString& year)
{
    QList<QStringView> parts = text.split(u'.');
    // A date without a year ("dd.mm") takes the year from the options. Years of one or two digits
    // get 2000 added, so "5.3.24" is 5 March 2024.
    if (parts.size() == 2)
        parts.append(QStringView(year));
    if (parts.size() != 3)
        return std::nullopt;
    const auto day = number(parts[0], 2);
    const auto month = number(parts[1], 2);
    auto yearNumber = number(parts[2].trimmed(), 4);
    if (!day || !month || !yearNumber)
        return std::nullopt;
    if (parts[2].trimmed().size() <= 2)
        *yearNumber += 2000;
    const QDate date(*yearNumber, *month, *day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QTime> parseClock(QStringView text)
{
    const QList<QStringView> parts = text.split(u':');
    // Seconds are optional, so "7:05" is 07:05:00; QTime rejects out-of-range values such as
    // 25:00.
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    const auto hour = number(parts[0], 2);
    const auto minute = number(parts[1], 2);
    const auto second = parts.size() == 3 ? number(parts[2], 2) : std::optional<int>(0);
    if (!hour || !minute || !second)
        return std::nullopt;
    const QTime time(*hour, *minute, *second);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// A value field as the data file keeps it: one token with the regional decimal separator.
QString dataFileToken(QString text, QChar decimalSeparator)
{
    // Both '.' and ',' become the regional separator, and blanks and '^' become '_', so the value
    // stays one token.
    for (QChar& c : text) {
        if (c == u'.' || c == u',')
            c = decimalSeparator;
        else if (c.isSpace() || c == u'^')
            c = u'_';
    }
    return text;
}

QString valueText(double value, QChar decimalSeparator)
{
    // Up to nine significant digits: 21.5 gives "21.5", or "21,5" with a comma separator.
    QString text = QString::number(value, 'g', 9);
    text.replace(u'.', decimalSeparator);
    return text;
}

// The time with its tenths (equal times spread apart), as the record-line reader takes it.
QString recordTimeText(const QDateTime& time, const core::RegionalFormat& regional)
{
    QString text = regional.formatDate(time.date()) + kBlank + regional.formatTime(time.time());
    // Milliseconds appear only when `spread` has added them; the third record of a run ends in
    // ".200".
    if (const int ms = time.time().msec(); ms != 0)
        text += u'.' + QString::number(ms).rightJustified(3, u'0');
    return text;
}

// Turns lines into the table's outputs, keeping the previous raw time and the run length across
// lines for `spread`.
class Reader
{
public:
    Reader(TableCsv::Table& table, const TableCsvOptions& options,
           const core::RegionalFormat& regional)
        : m_table(table)
        , m_options(options)
        , m_regional(regional)
        , m_decimal(regional.decimalSeparator())
    {}

    void line(const QString& text)
    {
        // Every line given counts here, even one whose time does not parse.
        ++m_table.dataLines;
        const QList<QStringView> parts = QStringView(text).split(kSeparator);
        const auto raw = TableCsv::parseTime(parts[0], m_options.year);
        if (!raw)
            return; // a time that does not convert counts as 0: no record
        const QDateTime time = spread(*raw);
        // The data-file line is written before the field check, so lines with another count of
        // fields still reach the data file.
        if (m_options.writeDataFile)
            dataFileLine(parts, time);
        // Record lines need exactly the counted number of values.
        if (parts.size() - 1 != m_table.fields)
            return;
        QString record = QString::number(m_table.records + 1) + kBlank +
                         recordTimeText(time, m_regional) + kBlank;
        for (qsizetype p = 1; p < parts.size(); ++p) {
            const auto value = TableCsv::parseValue(parts[p]);
            record += u'^' + m_table.address + u'.' + QString::number(p) + kBlank +
                      (value ? valueText(*value, m_decimal) : QStringLiteral("X")) + kBlank;
        }
        // The first record's time, in days, is kept as the table's start.
        if (m_table.records++ == 0)
            m_table.firstTime = core::DateTime::toDays(time);
        m_table.lines.push_back(core::TextCodec::encode(record));
    }

private:
    QDateTime spread(double rawDays)
    {
        const QDateTime raw = core::DateTime::toDateTime(rawDays);
        // A raw time less than 100 ms after the previous raw time, or earlier than it, extends the
        // run. Each record is shifted by 100 ms times its place in the run: three records at
        // 12:00:00 become .000, .100 and .200.
        if (m_previous && m_previous->msecsTo(raw) < kSpreadMs)
            ++m_run;
        else
            m_run = 0;
        m_previous = raw;
        return raw.addMSecs(kSpreadMs * m_run);
    }

    void dataFileLine(const QList<QStringView>& parts, const QDateTime& time)
    {
        QString line = QString::number(m_table.dataFileLines.size()) + kBlank +
                       m_regional.formatDate(time.date()) + kBlank +
                       m_regional.formatTime(time.time()) + kBlank;
        for (qsizetype p = 1; p < parts.size(); ++p) {
            const bool last = p + 1 == parts.size();
            const auto value = TableCsv::parseValue(parts[p]);
            QString token = dataFileToken(parts[p].trimmed().toString(), m_decimal);
            // Values that do not parse, or that reach the service zone, are written as X.
            // Data-file lines are numbered from 1, since the header holds index 0.
            if (!value || *value >= m_options.serviceZone || token.isEmpty())
                token = QStringLiteral("X");
            line += QStringLiteral("^01.") + QString::number(p) + kBlank + token;
            if (!last)
                line += kBlank;
        }
        m_table.dataFileLines << line;
    }

    TableCsv::Table& m_table;
    const TableCsvOptions& m_options;
    const core::RegionalFormat& m_regional;
    QChar m_decimal;
    std::optional<QDateTime> m_previous;
    qint64 m_run = 0;
};

} // namespace

std::optional<double> TableCsv::parseTime(QStringView field, const QString& year)
{
    std::optional<QDate> date;
    std::optional<QTime> time;
    // The first blank-separated token with a dot is the date and the first with a colon is the
    // clock; any other token rejects the field.
    for (const QStringView token : field.tokenize(kBlank, Qt::SkipEmptyParts)) {
        if (token.contains(u'.') && !date)
            date = parseDate(token, year);
        else if (token.contains(u':') && !time)
            time = parseClock(token);
        else
            return std::nullopt;
    }
    // A date alone is no record time: such a file is more likely the reader's own CSV.
    if (!date || !time)
        return std::nullopt;
    return core::DateTime::toDays(*date, *time);
}

std::optional<double> TableCsv::parseValue(QStringView field)
{
    QString text = field.trimmed().toString();
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<TableCsv::Table> TableCsv::read(QByteArrayView bytes, const QString& folderName,
                                              const TableCsvOptions& options,
                                              const core::RegionalFormat& regional,
                                              const std::stop_token& stop)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringList lines = core::TextCodec::splitLines(core::TextCodec::decode(bytes));
    // Trailing blank lines are removed so that the field count's fallback line is not blank.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    Table table;
    table.address = addressOf(lines.front(), folderName);
    // A '>' header line holds the address, not a record, so reading starts after it.
    const qsizetype first = lines.front().startsWith(u'>') ? 1 : 0;
    // The field count comes from the third line; a shorter file takes its last line.
    const QString& counted = lines[std::min<qsizetype>(2, lines.size() - 1)];
    // The separators on that line give the number of values: "01.02.24 10:00;1;2;3" gives 3. Zero,
    // or more than kMaxFields, rejects the file.
    table.fields = static_cast<int>(counted.count(kSeparator));
    if (table.fields < 1 || table.fields > kMaxFields)
        return std::nullopt;
    if (options.writeDataFile)
        table.dataFileLines << kDataFileHeader.toString();
    Reader reader(table, options, regional);
    constexpr qsizetype kBatch = 1024;
    for (qsizetype i = first; i < lines.size(); ++i) {
        // The stop is checked once every 1024 lines; a stopped read gives no table, and `open`
        // then reports no error.
        if (i % kBatch == 0 && stop.stop_requested())
            return std::nullopt;
        if (!lines[i].trimmed().isEmpty())
            reader.line(lines[i]);
    }
    // A file without a single record line is not a table.
    if (table.records == 0)
        return std::nullopt;
    return table;
}

TableCsv::Opened TableCsv::open(const QString& path, const TableCsvOptions& options,
                                const core::RegionalFormat& regional, const core::TextTable& texts,
                                const std::stop_token& stop)
{
    Opened opened;
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        opened.error = shown + QStringLiteral(": ") + file.errorString();
        return opened;
    }
    const QByteArray bytes = file.readAll();
    // The name of the file's directory is the fallback for the address.
    opened.table = read(bytes, QFileInfo(path).absoluteDir().dirName(), options, regional, stop);
    if (!opened.table) {
        if (!stop.stop_requested())
            opened.error = texts.text(u"Arch_CsvWrong") + shown + QStringLiteral("\r\r") +
                           texts.text(u"Arch_CsvHint");
        return opened;
    }
    if (options.writeDataFile) {
        opened.dataFile =
            core::TextCodec::writeLines(dataFilePath(path), opened.table->dataFileLines);
        // The data-file lines are dropped once written; opened.dataFile carries the writer's
        // result.
        opened.table->dataFileLines.clear();
    }
    return opened;
}

std::vector<recorders::RecorderRow> TableCsv::rows(const Table& table, const QString& sensorWord)
{
    std::vector<recorders::RecorderRow> rows;
    rows.reserve(static_cast<std::size_t>(table.fields));
    // Fields are numbered from 1, matching the "^address.p" marks of the record lines.
    for (int p = 1; p <= table.fields; ++p) {
        recorders::RecorderRow row;
        row.caption = sensorWord + kBlank + QString::number(p);
        row.address = table.address + u'.' + QString::number(p);
        row.secondName = row.caption;
        row.checked = true;
        row.icon = recorders::RecorderRow::kNeutralIcon;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString TableCsv::dataFilePath(const QString& csvPath)
{
    const QFileInfo info(csvPath);
    const QString base = info.completeBaseName();
    // The data file takes three characters of the base name starting at the third: "T_01a.csv"
    // gives "01a.vst". A base name shorter than three characters is kept whole.
    const QString name = base.size() >= 3 ? base.mid(2, 3) : base;
    return info.dir().filePath(name + QStringLiteral(".vst"));
}

} // namespace vostrand::archives
