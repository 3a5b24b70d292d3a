// Any bytes as a language file "*.lng" (UTF-8, a BOM allowed). A file that loads has a
// trimmed, non-empty name and lower-case constant names, and written back in the file's own
// form (texts escaped) it loads as the same language.
#include "core/language_file.h"
#include "fuzz_input.h"
#include "temp_folder.h"

namespace {

using namespace vostrand;
using core::LanguageFile;

QString written(const LanguageFile& file)
{
    QString text = QStringLiteral("[Language]\r\nName=") + file.name + QStringLiteral("\r\nId=") +
                   QString::number(file.id) + QStringLiteral("\r\n\r\n[Constants]\r\n");
    for (auto it = file.texts.cbegin(); it != file.texts.cend(); ++it)
        text += it.key() + u'=' + LanguageFile::escape(it.value()) + QStringLiteral("\r\n");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const vostrand::testing::TempFolder folder;
    const QString path = QString::fromStdString((folder / "input.lng").string());
    fuzzing::FuzzInput in(data, size);
    vostrand::testing::writeFileBytes(path.toStdString(), in.rest().toStdString());

    QString error;
    const auto file = LanguageFile::load(path, &error);
    FUZZ_CHECK(file.has_value() != !error.isEmpty());
    if (!file)
        return 0;
    FUZZ_CHECK(!file->name.isEmpty() && file->name == file->name.trimmed());
    for (auto it = file->texts.cbegin(); it != file->texts.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty() && it.key() == LanguageFile::key(it.key()));
        FUZZ_CHECK(LanguageFile::unescape(LanguageFile::escape(it.value())) == it.value());
    }

    const auto again = LanguageFile::parse(written(*file), path);
    FUZZ_CHECK(again && again->name == file->name && again->id == file->id &&
               again->texts == file->texts);
    return 0;
}
