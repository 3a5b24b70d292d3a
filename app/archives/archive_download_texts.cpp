/*
 * Fills each download message from the language by a fixed key, replacing the built-in default, so
 * a whole set can be taken once and handed on.
 */
#include "archives/archive_download_texts.h"

#include "core/lang.h"

namespace vostrand::archives {

ArchiveDownloadTexts ArchiveDownloadTexts::from(const core::Lang& lang)
{
    ArchiveDownloadTexts texts;
    texts.fromNotBeforeTo = lang.text(u"ArcFromTo");
    texts.fromNotWritten = lang.text(u"ArcFromNotSet");
    texts.badChannelCount = lang.text(u"ArcChannels");
    texts.error = lang.text(u"ArcError");
    texts.firstRecordSearch = lang.text(u"ArcFirstRec");
    texts.noDirectory = lang.text(u"No_DirCre");
    texts.notAnswering = lang.text(u"ArcNoAnswer");
    texts.progress = lang.text(u"ArcProgress");
    return texts;
}

} // namespace vostrand::archives
