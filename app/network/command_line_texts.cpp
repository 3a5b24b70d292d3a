/*
 * Fills the six texts from the language; the braced order must match the order of the members.
 */
#include "network/command_line_texts.h"

#include "core/lang.h"

namespace vostrand::network {

CommandLineTexts CommandLineTexts::from(const core::Lang& lang)
{
    return {lang.text(u"No_Make"),  lang.text(u"No_Lrc"),    lang.text(u"No_interpret"),
            lang.text(u"Read_for"), lang.text(u"Write_for"), lang.text(u"Err2")};
}

} // namespace vostrand::network
