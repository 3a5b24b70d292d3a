#pragma once

#include "core/text_codec.h"
#include "core/text_table.h"
#include "recorders/recorder_model.h"
#include "recorders/recorder_settings.h"

#include <memory>
#include <vector>

#include <QString>

namespace vostrand::recorders {

// The layouts of the live recorders in the configuration's group "Child": `ChildCount` and
// `Ch`k list the stored recorders in the order they are made again; each recorder's values
// (window, list, fonts, axes, rows, series looks, labels, options) live in "Child/ch" + its
// number. Integers and booleans are 32-bit values, date-times and limits 8-byte doubles, as
// in the rest of the configuration; value names compare without regard to case.
class RecorderLayoutStore
{
public:
    // The table of recorder numbers the restore keeps.
    static constexpr int kMaxStored = 255;

    // What a restored recorder takes from the program besides its stored values.
    struct Context
    {
        RecorderSettings settings;
        core::TextTable texts{}; // of the default caption
        double now = 0.0;
    };

    explicit RecorderLayoutStore(QString configFile);

    // `Ch`1 … `Ch`count (0 for a missing entry); empty without the group or with a count of
    // 0 or less. At most kMaxStored entries.
    std::vector<int> storedNumbers() const;
    // Recorder `number` as stored, made as the restore makes it (caption, rows, series, axes,
    // options, labels waiting for the points); null when its key is missing. Circular mode is
    // not stored: a restored recorder draws lines.
    std::unique_ptr<RecorderModel> load(int number, const Context& context) const;
    // Rewrites the group from these live recorders, `Ch`1 being the first.
    core::FileResult save(const std::vector<const RecorderModel*>& recorders) const;
    // Takes the recorder out of the `Ch` list (the rest close up, `ChildCount` one lower) and
    // deletes its key; a number not in the list changes nothing.
    core::FileResult forget(int number) const;

    // The values of the group "Child" as the file holds them, for comparing runs.
    QByteArray groupText() const;

private:
    QString m_configFile;
};

} // namespace vostrand::recorders
