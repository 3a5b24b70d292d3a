/*
 * Brings the parameter pages' read and write jobs to the command line. run rejects both verbs at
 * once, and a missing or unknown page, with kUsage, then dispatches. read and write each find the
 * device in the configured station and build the page's ParameterEditor, refusing a closed page
 * before any bus is opened. read turns the answered values into a profile for out or --out. write
 * loads a profile, runs its plan, and reports each register that could not be read back or read
 * back differently.
 */
#include "shell/parameter_verbs.h"

#include "core/lang.h"
#include "core/station.h"
#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "panel/parameter_editor.h"
#include "panel/parameter_profile.h"
#include "panel/parameter_read.h"
#include "panel/parameter_write.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"
#include "shell/verb_bus.h"
#include "shell/verb_device.h"

#include <QFileInfo>

namespace vostrand::shell {

namespace {

// Options the program verbs already declare; read here by name.
const QString kDevice = QStringLiteral("device");
// QCommandLineParser::isSet on a name that was never added warns and returns false, so these
// options must be on the parser before run.
const QString kOut = QStringLiteral("out");

QString console(const QString& text)
{
    return core::withLineFeeds(text);
}

QString tokenOf(const panel::ParameterWriteItem& item)
{
    // Names an item by its token and a 1-based channel, or "all" for a device-wide item. For
    // example, channel 0 of token T prints as T.1.
    return item.token.toString() + QLatin1Char('.') +
           (item.isDevice() ? QStringLiteral("all") : QString::number(item.channel + 1));
}

} // namespace

ParameterVerbs::ParameterVerbs()
    : m_read(QStringLiteral("read-parameters"),
             QStringLiteral("Read a parameter page (--page) of the device at ADDRESS and write "
                            "its profile file to --out FILE.ini (printed without --out)."),
             QStringLiteral("ADDRESS"))
    , m_write(QStringLiteral("write-parameters"),
              QStringLiteral("Write the parameter profile FILE.ini of --page to the device at "
                             "--device ADDRESS, read every written register back and report "
                             "what differs."),
              QStringLiteral("FILE"))
    , m_page(QStringLiteral("page"),
             QStringLiteral("With --read-parameters or --write-parameters: inputs, regulation, "
                            "alarm or timers."),
             QStringLiteral("PAGE"))
{}

void ParameterVerbs::addOptions(QCommandLineParser& parser) const
{
    parser.addOptions({m_read, m_write, m_page});
}

bool ParameterVerbs::isRequested(const QCommandLineParser& parser) const
{
    return parser.isSet(m_read) || parser.isSet(m_write);
}

int ParameterVerbs::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                        QTextStream& out, QTextStream& err) const
{
    if (parser.isSet(m_read) && parser.isSet(m_write)) {
        err << "vostrandnet: --read-parameters and --write-parameters are two runs" << Qt::endl;
        return ExitStatus::kUsage;
    }
    // pageNamed yields nothing for an empty or unknown name, so this one check covers both an
    // absent and a misspelt --page. read and write then dereference it without checking again.
    if (!panel::ParameterPageTable::pageNamed(parser.value(m_page))) {
        err << "vostrandnet: --page inputs|regulation|alarm|timers is missing" << Qt::endl;
        return ExitStatus::kUsage;
    }
    return parser.isSet(m_read) ? read(parser, location, out, err)
                                : write(parser, location, out, err);
}

int ParameterVerbs::read(const QCommandLineParser& parser, const core::ConfigLocation& location,
                         QTextStream& out, QTextStream& err) const
{
    // find receives err, so nothing further is printed here when no device is found.
    const VerbDevice found = VerbDevice::find(parser.value(m_read), location, err);
    if (!found.device)
        return ExitStatus::kFailed;
    const panel::ParameterPage page = *panel::ParameterPageTable::pageNamed(parser.value(m_page));
    const core::Lang lang;
    panel::ParameterEditor editor(page, *found.device, lang.table());
    // A closed editor refuses the page with its own note, before the station's bus is opened.
    if (editor.closed()) {
        err << console(editor.closedNote()) << Qt::endl;
        return ExitStatus::kFailed;
    }
    VerbBus verbBus(*found.station, location.iniFilePath());
    panel::ParameterRead job(page, *found.device);
    const panel::ParameterReadResult& result = job.run(verbBus.bus());
    // Zero answered requests means no link at all. A partial answer still goes on to build a
    // profile from what was read.
    if (result.answered == 0) {
        err << found.device->Name << ": " << console(lang.text(u"PrgNoLink")) << Qt::endl;
        return ExitStatus::kFailed;
    }
    // The profile is built from the editor, so the read values must be loaded into it before
    // profile() is taken.
    editor.showDevice(result.values);
    const core::IniDocument profile = editor.profile();
    if (!parser.isSet(kOut)) {
        // Without --out, the serialised profile goes to out as UTF-8 and is flushed at once, with
        // no summary line. The output is then the profile text alone and can be redirected into a
        // file.
        out << QString::fromUtf8(profile.serialise());
        out.flush();
        return ExitStatus::kOk;
    }
    const core::FileResult saved = profile.write(parser.value(kOut));
    if (!saved.ok) {
        err << "vostrandnet: " << saved.fileName << ": " << saved.error << Qt::endl;
        return ExitStatus::kFailed;
    }
    out << found.device->Name << ": " << result.exchanges << " exchanges, "
        << QFileInfo(saved.fileName).fileName() << Qt::endl;
    return ExitStatus::kOk;
}

int ParameterVerbs::write(const QCommandLineParser& parser, const core::ConfigLocation& location,
                          QTextStream& out, QTextStream& err) const
{
    // --device is checked first, before the profile file is read or the configuration is touched.
    if (!parser.isSet(kDevice)) {
        err << "vostrandnet: --write-parameters FILE --device ADDRESS --page PAGE" << Qt::endl;
        return ExitStatus::kUsage;
    }
    const panel::ParameterPage page = *panel::ParameterPageTable::pageNamed(parser.value(m_page));
    const core::Lang lang;
    // The profile is read before the device is looked up, so an unreadable file fails without
    // loading the station.
    const core::IniFileRead file = core::IniDocument::read(parser.value(m_write));
    if (!file.document) {
        err << "vostrandnet: " << file.result.fileName << ": " << file.result.error << Qt::endl;
        return ExitStatus::kFailed;
    }
    const VerbDevice found = VerbDevice::find(parser.value(kDevice), location, err);
    if (!found.device)
        return ExitStatus::kFailed;
    panel::ParameterEditor editor(page, *found.device, lang.table());
    if (editor.closed()) {
        err << console(editor.closedNote()) << Qt::endl;
        return ExitStatus::kFailed;
    }
    const QString name = QFileInfo(parser.value(m_write)).fileName();
    // A profile the editor will not open is refused with the panel's own sentence, built around
    // the file's name.
    if (!editor.openProfile(*file.document, name)) {
        err << console(lang.text(u"PnlProfFile") + name + lang.text(editor.table().noProfile) +
                       lang.text(u"PnlProfChoose"))
            << Qt::endl;
        return ExitStatus::kFailed;
    }
    const panel::ParameterWritePlan plan = editor.profilePlan();
    VerbBus verbBus(*found.station, location.iniFilePath());
    panel::ParameterWrite job(*found.device, plan, true);
    const panel::ParameterWriteResult& result = job.run(verbBus.bus());
    const panel::ParameterWriteReport report(editor.table(), lang.table());
    // The panel's summary message comes first, trimmed, and the per-register detail lines follow
    // it.
    out << console(report.message(result, plan.channelCount)).trimmed() << Qt::endl;
    // Items with no value in the profile were left out of the plan. They are listed so the output
    // shows what was not written.
    for (const panel::ParameterWriteItem& item : plan.skipped)
        out << tokenOf(item) << ": no value in the profile, not written" << Qt::endl;
    // Only written registers are reported, and only when read-back gave nothing or a different
    // value. Registers that match stay silent.
    for (const panel::ParameterWriteOutcome& outcome : result.outcomes) {
        if (!outcome.written)
            continue;
        if (!outcome.readBack)
            out << tokenOf(outcome.item) << ": written " << outcome.item.value << ", not read back"
                << Qt::endl;
        else if (*outcome.readBack != outcome.item.value)
            out << tokenOf(outcome.item) << ": written " << outcome.item.value << ", read "
                << *outcome.readBack << Qt::endl;
    }
    out << found.device->Name << ": " << result.outcomes.size() << " registers written, "
        << result.exchanges << " exchanges" << Qt::endl;
    // The result is kOk only when allVerified holds. Any other outcome makes the run kFailed.
    return result.allVerified() ? ExitStatus::kOk : ExitStatus::kFailed;
}

} // namespace vostrand::shell
