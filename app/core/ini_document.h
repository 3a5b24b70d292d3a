#pragma once

#include "core/text_codec.h"

#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vostrand::core {

// An INI text as the side files of the data files keep it (view companions, labels files):
// "[section]" lines and "key=value" lines in Windows-1251 with CR LF. Section and key names
// compare without regard to case; values are kept as written, blanks included. Lines of any
// other form are skipped, so a damaged file still gives what it holds.
struct IniFileRead;

class IniDocument
{
public:
    // Larger files are refused: side files are a few kilobytes.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    static IniDocument parse(QByteArrayView bytes);
    static IniFileRead read(const QString& fileName);

    // The value, or null when the section or the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;
    bool hasSection(QStringView section) const;
    QStringList sectionNames() const;
    int valueCount() const;

    // Adds or replaces; a line end in a value becomes a blank (it would end the value).
    void set(const QString& section, const QString& key, const QString& value);

    QByteArray serialise() const;
    // Replaces the file atomically: a failed write leaves the old file.
    FileResult write(const QString& fileName) const;

private:
    struct Section
    {
        QString name;
        std::vector<std::pair<QString, QString>> entries;
        QHash<QString, int> byKey; // lower-case key -> entry
    };

    const Section* find(QStringView section) const;
    Section& sectionFor(const QString& name);

    std::vector<Section> m_sections;
    QHash<QString, int> m_byName; // lower-case section -> index
};

// A read INI file, or why there is none.
struct IniFileRead
{
    FileResult result;
    bool notFound = false;
    std::optional<IniDocument> document;
};

} // namespace vostrand::core
