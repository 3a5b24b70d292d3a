/*
 * Converts setpoint program steps to and from an INI document. The document holds a "count"
 * section with "step_count", then one section per step named by its index ("0", "1", …) with
 * eleven keys. Floats are written with the regional decimal separator and read back with either a
 * comma or a dot. Reading keeps at most `SetpointProgram::kMaxSteps` steps and turns missing or
 * unparsable values into `ProgramFile::kMissing`; `truncationMessage` reports when steps were cut.
 */
#include "panel/program_file.h"

#include <QFileInfo>

namespace vostrand::panel {

namespace {

const QString kCountSection = QStringLiteral("count");
const QString kCountKey = QStringLiteral("step_count");

// A missing key or non-integer text gives `missing`. The text is trimmed first, so " 12 " reads as
// 12.
int integerOf(const core::IniDocument& document, const QString& section, QStringView key,
              int missing)
{
    const std::optional<QString> text = document.value(section, key);
    if (!text)
        return missing;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : missing;
}

// The comma is turned into a dot before parsing, so "1,5" reads as 1.5 whatever the regional
// format.
float floatOf(const core::IniDocument& document, const QString& section, QStringView key)
{
    const std::optional<QString> text = document.value(section, key);
    if (!text)
        return float(ProgramFile::kMissing);
    QString normal = text->trimmed();
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.toDouble(&ok);
    return ok ? static_cast<float>(value) : float(ProgramFile::kMissing);
}

} // namespace

// Empty unless truncated. Otherwise it holds the bare file name, the declared step count and the
// number of steps kept.
QString ProgramFileRead::truncationMessage(const core::TextTable& texts) const
{
    if (!truncated())
        return {};
    return texts.text(u"PrgFileTooLong")
        .arg(QFileInfo(result.fileName).fileName())
        .arg(declaredSteps)
        .arg(steps.size());
}

// Fifteen significant digits of the widened float: 0.1f writes as 0.100000001490116, or
// 0,100000001490116 with a comma separator.
QString ProgramFile::floatText(float value, QChar decimalSeparator)
{
    QString text = QString::number(double(value), 'g', 15);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

core::IniDocument ProgramFile::toDocument(const std::vector<ProgramStep>& steps,
                                          const core::RegionalFormat& regional)
{
    core::IniDocument document;
    document.set(kCountSection, kCountKey, QString::number(steps.size()));
    const QChar separator = regional.decimalSeparator();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const ProgramStep& step = steps[index];
        const QString section = QString::number(index);
        const auto put = [&](const char* key, const QString& value) {
            document.set(section, QString::fromLatin1(key), value);
        };
        put("ty", QString::number(step.ty));
        put("ti_v_n_pw", QString::number(step.ti_v_n_pw));
        put("tim", floatText(step.tim, separator));
        put("t0", floatText(step.t0, separator));
        put("sp", QString::number(step.sp));
        put("nextif", QString::number(step.nextif));
        put("localpid", QString::number(step.localpid));
        put("kp", QString::number(step.kp));
        put("ki", QString::number(step.ki));
        put("kd", QString::number(step.kd));
        put("kpw", QString::number(step.kpw));
    }
    return document;
}

// The result is success even when keys or sections are missing. An absent step section yields a
// step built entirely from `kMissing`.
ProgramFileRead ProgramFile::fromDocument(const core::IniDocument& document,
                                          const QString& fileName)
{
    ProgramFileRead read;
    read.result = core::FileResult::success(fileName);
    // A negative `step_count` such as -3 reads as 0 steps, and a missing or unparsable one also
    // gives 0.
    read.declaredSteps = std::max(0, integerOf(document, kCountSection, kCountKey, 0));
    const int kept = std::min(read.declaredSteps, SetpointProgram::kMaxSteps);
    for (int index = 0; index < kept; ++index) {
        const QString section = QString::number(index);
        const auto integer = [&](QStringView key) {
            return integerOf(document, section, key, kMissing);
        };
        ProgramStep step;
        step.ty = static_cast<quint16>(integer(u"ty"));
        step.ti_v_n_pw = static_cast<quint16>(integer(u"ti_v_n_pw"));
        step.tim = floatOf(document, section, u"tim");
        step.t0 = floatOf(document, section, u"t0");
        step.sp = static_cast<qint16>(integer(u"sp"));
        step.nextif = static_cast<qint16>(integer(u"nextif"));
        step.localpid = static_cast<qint16>(integer(u"localpid"));
        step.kp = static_cast<qint16>(integer(u"kp"));
        step.ki = static_cast<qint16>(integer(u"ki"));
        step.kd = static_cast<qint16>(integer(u"kd"));
        step.kpw = static_cast<qint16>(integer(u"kpw"));
        read.steps.push_back(step);
    }
    return read;
}

core::FileResult ProgramFile::write(const QString& fileName, const std::vector<ProgramStep>& steps,
                                    const core::RegionalFormat& regional)
{
    return toDocument(steps, regional).write(fileName);
}

// When the file cannot be read, only its result is returned, with no steps and no declared count.
ProgramFileRead ProgramFile::read(const QString& fileName)
{
    const core::IniFileRead file = core::IniDocument::read(fileName);
    if (!file.document) {
        ProgramFileRead failed;
        failed.result = file.result;
        return failed;
    }
    return fromDocument(*file.document, fileName);
}

} // namespace vostrand::panel
