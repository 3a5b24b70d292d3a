// Any bytes as the current data table file the polling continues after a restart: loaded into
// the data-line list, one record line added, written back to the same file (appended when the
// file is in the list's own form, rewritten otherwise) and loaded again. The file must then
// hold exactly the list's lines, each ended by CR LF, and read back as the same lines.
#include "acquisition/data_line_list.h"
#include "core/regional_format.h"
#include "fuzz_input.h"
#include "temp_folder.h"

namespace {

using namespace vostrand;
using acquisition::DataLineList;

QByteArray fileBytesOf(const DataLineList& list)
{
    QByteArray bytes;
    for (int i = 0; i < list.count(); ++i)
        bytes += list.lineBytes(i).toByteArray() + "\r\n";
    return bytes;
}

bool sameLines(const DataLineList& a, const DataLineList& b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (a.lineBytes(i) != b.lineBytes(i))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const vostrand::testing::TempFolder folder;
    fuzzing::FuzzInput in(data, size);
    const QString newLine = in.text(64);
    const acquisition::DataFilePaths paths{QString::fromStdString(folder.path().string()),
                                           QStringLiteral("day")};
    const QString fileName = paths.dataFile();
    vostrand::testing::writeFileBytes(fileName.toStdString(), in.rest().toStdString());

    DataLineList list;
    FUZZ_CHECK(list.load(fileName).result.ok);
    list.lastLineTime(core::RegionalFormat::russian());
    list.append(newLine);
    FUZZ_CHECK(list.count() >= 1 && !list.lineBytes(list.count() - 1).contains('\n') &&
               !list.lineBytes(list.count() - 1).contains('\r'));
    FUZZ_CHECK(list.hasUnwrittenLines());
    FUZZ_CHECK(list.write(paths, {}).ok());
    FUZZ_CHECK(!list.hasUnwrittenLines());

    FUZZ_CHECK(QByteArray::fromStdString(
                   vostrand::testing::readFileBytes(fileName.toStdString())) == fileBytesOf(list));
    DataLineList reloaded;
    FUZZ_CHECK(reloaded.load(fileName).result.ok && sameLines(reloaded, list));
    return 0;
}
