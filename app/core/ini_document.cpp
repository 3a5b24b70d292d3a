/*
 * Parses INI bytes into sections and key-value entries, looks values up by case-insensitive names,
 * edits them and writes them back. Each Section keeps its entries in file order beside a
 * lower-case key index, and m_byName indexes sections the same way. Lookups are hashed, while
 * serialise() keeps the original order and spelling. read() bounds the file size before parse().
 * set() forces every name and value onto one line so serialise() can write them back as lines.
 */
#include "core/ini_document.h"

#include <QFile>

namespace vostrand::core {

namespace {

// The mark looked for at the start of the bytes; it is dropped before decoding.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

QString lowered(QStringView text)
{
    return text.toString().toLower();
}

// CR and LF each become a blank, so a\r\nb gives a, two blanks, then b.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

IniDocument IniDocument::parse(QByteArrayView bytes)
{
    // Hand-edited files may come in UTF-8 with its mark; ours are in the code page.
    const QString text = bytes.startsWith(kUtf8Mark)
                             ? QString::fromUtf8(bytes.sliced(kUtf8Mark.size()))
                             : TextCodec::decode(bytes);
    IniDocument document;
    Section* current = nullptr;
    for (const QString& line : TextCodec::splitLines(text)) {
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype end = trimmed.indexOf(u']');
            // end > 1 needs at least one character between the brackets. Text after ] is ignored,
            // and [ Main ] names Main. A repeated header reopens the same section, so its keys
            // merge.
            if (end > 1)
                current = &document.sectionFor(trimmed.sliced(1, end - 1).trimmed().toString());
            else
                current = nullptr; // a damaged header: its keys belong nowhere
            continue;
        }
        // Searched in the untrimmed line, so a line with no = or one starting with = is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!current || equals <= 0)
            continue;
        const QString key = QStringView(line).first(equals).trimmed().toString();
        if (key.isEmpty())
            continue;
        // Everything after the first = is kept, blanks included: the line k = a=b gives key k and
        // value " a=b" with its leading blank.
        const QString value = line.sliced(equals + 1);
        // The first of several spellings of a key counts, as with the readers of such files.
        if (!current->byKey.contains(key.toLower())) {
            current->byKey.insert(key.toLower(), static_cast<int>(current->entries.size()));
            current->entries.emplace_back(key, value);
        }
    }
    return document;
}

// notFound is true only for a missing file; an unreadable or oversized one gives false.
IniFileRead IniDocument::read(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return {FileResult::failure(fileName, QStringLiteral("file not found")), true, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {FileResult::failure(fileName, file.errorString()), false, {}};
    if (file.size() > kMaxFileSize)
        return {FileResult::failure(fileName, QStringLiteral("is too large")), false, {}};
    // The size is checked again after reading at most one byte past the limit, so a file that grew
    // after size() is still refused.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return {FileResult::failure(fileName, file.errorString()), false, {}};
    if (bytes.size() > kMaxFileSize)
        return {FileResult::failure(fileName, QStringLiteral("is too large")), false, {}};
    return {FileResult::success(fileName), false, parse(bytes)};
}

const IniDocument::Section* IniDocument::find(QStringView section) const
{
    const auto found = m_byName.constFind(lowered(section));
    return found == m_byName.constEnd() ? nullptr
                                        : &m_sections[static_cast<std::size_t>(found.value())];
}

// Keeps the first spelling of a name. The returned reference lasts only until the next new section
// is pushed, because push_back may move the vector.
IniDocument::Section& IniDocument::sectionFor(const QString& name)
{
    const QString key = name.toLower();
    const auto found = m_byName.constFind(key);
    if (found != m_byName.constEnd())
        return m_sections[static_cast<std::size_t>(found.value())];
    m_byName.insert(key, static_cast<int>(m_sections.size()));
    m_sections.push_back({name, {}, {}});
    return m_sections.back();
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const Section* found = find(section);
    if (!found)
        return std::nullopt;
    const auto entry = found->byKey.constFind(lowered(key));
    if (entry == found->byKey.constEnd())
        return std::nullopt;
    return found->entries[static_cast<std::size_t>(entry.value())].second;
}

bool IniDocument::hasSection(QStringView section) const
{
    return find(section) != nullptr;
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    for (const Section& section : m_sections)
        names << section.name;
    return names;
}

int IniDocument::valueCount() const
{
    int count = 0;
    for (const Section& section : m_sections)
        count += static_cast<int>(section.entries.size());
    return count;
}

// A key already present keeps its first spelling and takes the new value; section and key names
// are made one-line too.
void IniDocument::set(const QString& section, const QString& key, const QString& value)
{
    Section& target = sectionFor(oneLine(section));
    const QString name = oneLine(key);
    const auto found = target.byKey.constFind(name.toLower());
    if (found != target.byKey.constEnd()) {
        target.entries[static_cast<std::size_t>(found.value())].second = oneLine(value);
        return;
    }
    target.byKey.insert(name.toLower(), static_cast<int>(target.entries.size()));
    target.entries.emplace_back(name, oneLine(value));
}

// Sections and entries come out in insertion order, and each section is followed by an empty line.
// An empty section still gets its header.
QByteArray IniDocument::serialise() const
{
    QStringList lines;
    for (const Section& section : m_sections) {
        lines << QLatin1Char('[') + section.name + QLatin1Char(']');
        for (const auto& [key, value] : section.entries)
            lines << key + QLatin1Char('=') + value;
        lines << QString();
    }
    return TextCodec::joinLines(lines);
}

FileResult IniDocument::write(const QString& fileName) const
{
    return TextCodec::writeBytes(fileName, serialise());
}

} // namespace vostrand::core
