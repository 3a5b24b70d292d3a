/*
 * Turns the vostrand-sim command line into a SimSetup. parse walks the arguments, takes each
 * option's value either after '=' or from the next argument, and hands device, listener and fault
 * texts to parseDevice, parseListen and parseFault. parseDevice splits "ADDR:CHANNELS" from a
 * comma list of key=value pairs and routes each key through the apply* helpers, which write
 * straight into an InstrumentConfig. After every key is read, it settles the defaults that depend
 * on other keys and runs InstrumentModel::check. The first error stops parsing, and only a run
 * without errors gets the demo devices or listeners filled in.
 */
#include "sim_command_line.h"

#include "instrument_model.h"

#include <array>

#include <QMap>

namespace vostrand::sim {

namespace {

// A small plant: a temperature controller, a program regulator and a vacuum gauge.
const std::array<const char*, 3> kDemoDevices{{
    "1:8:model=Vostrand ТК-08,shape=sine,base=120/250/380/450/520/600/700/850,amplitude=5,"
    "period=120,noise=0.3,pw=35/40/45/50/55/60/65/70,seed=1",
    "2:2:model=Vostrand ПР-02,regtype=3,config=0xE003,shape=ramp,base=20,amplitude=880,"
    "period=600,sp=900/650,pw=75/50,seed=2,time-scale=60",
    "3:1:model=Lumirex ВИТ-2,lumirex=2,unit=8,decimals=0,shape=sine,base=0.005,"
    "amplitude=0.002,period=300,noise=0.0001,seed=3",
}};

// Used only when no --listen is given: one TCP port for each Modbus framing.
const std::array<const char*, 3> kDemoListeners{{
    "tcp:15020:mbtcp",
    "tcp:15021:rtu",
    "tcp:15022:ascii",
}};

// Reads "0x…" (either case) in base 16 and anything else in base 10, so "0xE003" and "-30" are
// both accepted. A signed decimal is how clock= can be negative.
std::optional<qint64> toInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                             ? text.mid(2).toLongLong(&ok, 16)
                             : text.toLongLong(&ok, 10);
    // Unreadable text gives nullopt rather than 0, so callers can tell "0" apart from garbage.
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> toReal(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// "V1/V2/..." with the last value standing for the channels after it.
template <typename Parse>
bool applyList(const QString& text, std::vector<ChannelConfig>& channels, Parse parse)
{
    // The list is split on '/' only; each item is trimmed before it is parsed.
    const QStringList items = text.split(QLatin1Char('/'));
    for (std::size_t channel = 0; channel < channels.size(); ++channel) {
        // Channels past the end of the list reuse its last item. For 8 channels and "120/250",
        // channel 0 gets 120 and channels 1 to 7 get 250. An empty text still yields one empty
        // item, which the parsers below refuse.
        const auto at = std::min<qsizetype>(static_cast<qsizetype>(channel), items.size() - 1);
        // Stops at the first bad item, so the channels before it have already been changed; the
        // caller then fails the whole device anyway.
        if (!parse(items[at].trimmed(), channels[channel]))
            return false;
    }
    return true;
}

// The field is a pointer to member, so unit, type and decimals share one parser. The 64-bit value
// is narrowed to int without a range check.
bool applyIntegerList(const QString& text, std::vector<ChannelConfig>& channels,
                      int ChannelConfig::*field)
{
    return applyList(text, channels, [field](const QString& item, ChannelConfig& channel) {
        const std::optional<qint64> value = toInteger(item);
        if (value)
            channel.*field = static_cast<int>(*value);
        return value.has_value();
    });
}

bool applyShapeList(const QString& key, const QString& text, std::vector<ChannelConfig>& channels)
{
    // Only "shape" takes names (constant, ramp, sine); every other shape key is a real number.
    if (key == QLatin1String("shape")) {
        return applyList(text, channels, [](const QString& item, ChannelConfig& channel) {
            const std::optional<ValueShape::Kind> kind = ValueShape::kindFromName(item);
            if (kind)
                channel.shape.setKind(*kind);
            return kind.has_value();
        });
    }
    // Callers route only the shape keys here, so the final else can only be "pw", the output power
    // in percent.
    return applyList(text, channels, [&key](const QString& item, ChannelConfig& channel) {
        const std::optional<double> value = toReal(item);
        if (!value)
            return false;
        if (key == QLatin1String("base"))
            channel.shape.setBase(*value);
        else if (key == QLatin1String("amplitude"))
            channel.shape.setAmplitude(*value);
        else if (key == QLatin1String("period"))
            channel.shape.setPeriodS(*value);
        else if (key == QLatin1String("noise"))
            channel.shape.setNoise(*value);
        else if (key == QLatin1String("sp"))
            channel.setpoint = *value;
        else
            channel.powerPercent = *value;
        return true;
    });
}

// Returns 0 for a model that is not Lumirex, 2 for a ВИТ gauge, 1 for a ВТ one, and 0 for other
// Lumirex names. The ВИТ test comes first, so a name holding both counts as 2.
int lumirexKindOfModel(const QString& model)
{
    // The same test the program applies to the model text it reads.
    if (!model.contains(QLatin1String("Lumirex")))
        return 0;
    if (model.contains(QStringLiteral("ВИТ")))
        return 2;
    return model.contains(QStringLiteral("ВТ")) ? 1 : 0;
}

// "FILES/RECORDS/STEPMS[/VALUES[/RECORDSIZE]]".
bool applyArchive(const QString& value, ArchiveConfig& archive)
{
    // Every item must be a whole number of at least 1. Example: "2/1440/60000" gives 2 files of
    // 1440 records, one record per 60000 ms.
    const QStringList items = value.split(QLatin1Char('/'));
    std::vector<qint64> numbers;
    for (const QString& item : items) {
        const std::optional<qint64> number = toInteger(item.trimmed());
        if (!number || *number < 1)
            return false;
        numbers.push_back(*number);
    }
    // Allows 3 to 5 numbers, at most 1000 files and at most 1,000,000 records per file.
    if (numbers.size() < 3 || numbers.size() > 5 || numbers[0] > 1000 || numbers[1] > 1000000)
        return false;
    archive.files = static_cast<int>(numbers[0]);
    archive.recordsPerFile = static_cast<int>(numbers[1]);
    archive.stepMs = numbers[2];
    // The optional fourth number, values per channel, is capped at 3 and the optional fifth,
    // record size, at 255. Numbers left out keep the ArchiveConfig defaults.
    if (numbers.size() >= 4 && numbers[3] > 3)
        return false;
    if (numbers.size() >= 4)
        archive.valuesPerChannel = static_cast<int>(numbers[3]);
    if (numbers.size() == 5 && numbers[4] > 255)
        return false;
    if (numbers.size() == 5)
        archive.recordSize = static_cast<int>(numbers[4]);
    return true;
}

// "silent@N", "badtag@F", "length@F", several joined by '/'.
bool applyArchiveFaults(const QString& value, ArchiveFaults& faults)
{
    // Each item is KIND@NUMBER. An item without '@' has an empty number part and is refused. A
    // kind given twice keeps its last number.
    for (const QString& item : value.split(QLatin1Char('/'))) {
        const std::optional<qint64> number = toInteger(item.section(QLatin1Char('@'), 1));
        if (!number || *number < 0 || *number > 1000000)
            return false;
        const QString kind = item.section(QLatin1Char('@'), 0, 0);
        if (kind == QLatin1String("silent"))
            faults.silentAfterReads = static_cast<int>(*number);
        else if (kind == QLatin1String("badtag"))
            faults.badTagFile = static_cast<int>(*number);
        else if (kind == QLatin1String("length"))
            faults.wrongLengthFile = static_cast<int>(*number);
        else
            return false;
    }
    return true;
}

bool applyArchiveKey(const QString& key, const QString& value, InstrumentConfig& config)
{
    // The first archive key of any kind creates the archive config. parseDevice drops it again
    // unless "archive" itself was given.
    ArchiveConfig& archive = config.archive ? *config.archive : config.archive.emplace();
    if (key == QLatin1String("archive"))
        return applyArchive(value, archive);
    if (key == QLatin1String("archive-fault"))
        return applyArchiveFaults(value, archive.faults);
    // Any other key that starts with "archive" is read as an ISO date-time start; an unreadable
    // one fails.
    archive.start = QDateTime::fromString(value, Qt::ISODate);
    return archive.start.isValid();
}

// "ADDR@LIMIT", several joined by '/': the register keeps at most LIMIT.
bool applyClamps(const QString& value, InstrumentConfig& config)
{
    for (const QString& item : value.split(QLatin1Char('/'))) {
        const std::optional<qint64> address = toInteger(item.section(QLatin1Char('@'), 0, 0));
        const std::optional<qint64> limit = toInteger(item.section(QLatin1Char('@'), 1));
        // Needs '@', an address from 0 to 0xFFFF and a limit that fits a signed 16-bit register.
        if (!item.contains(QLatin1Char('@')) || !address || !limit || *address < 0 ||
            *address > 0xFFFF || *limit < -32768 || *limit > 32767)
            return false;
        config.clamps[static_cast<quint16>(*address)] = static_cast<qint16>(*limit);
    }
    return true;
}

// "ADDR/ADDR...": parameter registers, by channel 0's address.
bool applyRegisterSet(const QString& value, std::set<quint16>& registers)
{
    for (const QString& item : value.split(QLatin1Char('/'))) {
        const std::optional<qint64> address = toInteger(item);
        // Addresses are channel 0's, so they must be below 0x0400, the size of one channel's
        // block.
        if (!address || *address < 0 || *address >= 0x0400)
            return false;
        registers.insert(static_cast<quint16>(*address));
    }
    return true;
}

bool applyProgramKey(const QString& key, const QString& value, InstrumentConfig& config)
{
    if (key == QLatin1String("absent"))
        return applyRegisterSet(value, config.absentRegisters);
    if (key == QLatin1String("read-only"))
        return applyRegisterSet(value, config.readOnlyRegisters);
    if (key == QLatin1String("clamp"))
        return applyClamps(value, config);
    // "program=none" is checked before the numeric parse, because "none" is not a number.
    if (key == QLatin1String("program") && value == QLatin1String("none")) {
        config.noProgramWindow = true;
        return true;
    }
    const std::optional<qint64> number = toInteger(value);
    if (!number)
        return false;
    // Ranges: window 0 to 0xFFFF, strict 0 or 1, time scale 1 to 100000, silent-after-writes 0 to
    // 1,000,000. A value out of its range fails the key.
    if (key == QLatin1String("program") && *number >= 0 && *number <= 0xFFFF)
        config.programWindow = static_cast<quint16>(*number);
    else if (key == QLatin1String("program-strict") && (*number == 0 || *number == 1))
        config.refusesUnsupportedSteps = *number == 1;
    else if (key == QLatin1String("time-scale") && *number >= 1 && *number <= 100000)
        config.programTimeScale = static_cast<double>(*number);
    else if (key == QLatin1String("silent-after-writes") && *number >= 0 && *number <= 1000000)
        config.silentAfterWrites = static_cast<int>(*number);
    else
        return false;
    return true;
}

bool applyDeviceKey(const QString& key, const QString& value, InstrumentConfig& config,
                    QMap<QString, QString>& seen)
{
    // Each key is recorded even if it later fails, and a repeated key keeps its last value.
    // parseDevice uses this map to decide the defaults that depend on which keys were present.
    seen.insert(key, value);
    auto& channels = config.channels;
    // A prefix test, so archive, archive-fault and archive-start all take this path.
    if (key.startsWith(QLatin1String("archive")))
        return applyArchiveKey(key, value, config);
    static const QStringList kProgramKeys{"program", "program-strict", "silent-after-writes",
                                          "clamp",   "absent",         "read-only", "time-scale"};
    if (kProgramKeys.contains(key))
        return applyProgramKey(key, value, config);
    if (key == QLatin1String("model")) {
        config.model = value;
        return true;
    }
    if (key == QLatin1String("unit"))
        return applyIntegerList(value, channels, &ChannelConfig::unitCode);
    if (key == QLatin1String("type"))
        return applyIntegerList(value, channels, &ChannelConfig::dataType);
    if (key == QLatin1String("decimals"))
        return applyIntegerList(value, channels, &ChannelConfig::decimals);
    static const QStringList kShapeKeys{"shape", "base", "amplitude", "period",
                                        "noise", "sp",   "pw"};
    if (kShapeKeys.contains(key))
        return applyShapeList(key, value, channels);
    const std::optional<qint64> number = toInteger(value);
    if (!number)
        return false;
    if (key == QLatin1String("lumirex") && *number >= 0 && *number <= 2)
        config.lumirex = static_cast<int>(*number);
    else if (key == QLatin1String("config") && *number >= 0 && *number <= 0xFFFF)
        config.configurationWord = static_cast<quint16>(*number);
    else if (key == QLatin1String("descr") && *number >= 0 && *number <= 0xFFFF)
        config.descriptorSupport = static_cast<quint16>(*number);
    else if (key == QLatin1String("reported") && *number >= 0 && *number <= 0xFFFF)
        config.reportedChannels = static_cast<quint16>(*number);
    else if (key == QLatin1String("seed"))
        config.seed = static_cast<quint64>(*number);
    else if (key == QLatin1String("clock"))
        config.clockOffsetSeconds = *number;
    else if (key != QLatin1String("regtype") || *number < 0 || *number > 3)
        return false;
    return true;
}

QString takeValue(const QStringList& arguments, qsizetype& at)
{
    // "--device=1:8" carries its value after '='; "--device 1:8" takes the next argument and moves
    // `at` past it, so the caller's loop does not read it as an option.
    const QString& argument = arguments[at];
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals >= 0)
        return argument.mid(equals + 1);
    // A value-taking option at the very end gets an empty value, which the option's own parser
    // then refuses.
    if (at + 1 >= arguments.size())
        return {};
    return arguments[++at];
}

} // namespace

std::optional<InstrumentConfig> SimCommandLine::parseDevice(const QString& text, QString& error)
{
    const QStringList head = text.split(QLatin1Char(':'));
    // Fewer than two ':'-separated fields gives nullopt for both numbers. The channel count must
    // be 1 to 64; the address is range-checked only later, by InstrumentModel::check.
    const std::optional<qint64> address = head.size() >= 2 ? toInteger(head[0]) : std::nullopt;
    const std::optional<qint64> channels = head.size() >= 2 ? toInteger(head[1]) : std::nullopt;
    if (!address || !channels || *channels < 1 || *channels > 64) {
        error = QStringLiteral("--device %1: expected ADDR:CHANNELS[:key=value,...]").arg(text);
        return std::nullopt;
    }
    InstrumentConfig config;
    config.address = static_cast<int>(*address);
    config.channels.resize(static_cast<std::size_t>(*channels));
    // The default model name, e.g. "Vostrand ТК-8" for 8 channels, is not a Lumirex name, so
    // lumirex defaults to 0.
    config.model = QStringLiteral("Vostrand ТК-%1").arg(*channels);
    QMap<QString, QString> seen;
    // The pairs start just past "ADDR:CHANNELS:", taken by offset rather than from head[2],
    // because a value may itself hold ':' as an archive-start time does. For "2:2:model=…" the
    // offset is 1+1+2 = 4.
    const qsizetype keysAt = head.size() > 2 ? head[0].size() + head[1].size() + 2 : -1;
    const QStringList pairs =
        keysAt < 0 ? QStringList{} : text.mid(keysAt).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals).trimmed();
        if (equals < 0 || !applyDeviceKey(key, pair.mid(equals + 1), config, seen)) {
            error = QStringLiteral("--device %1: bad key or value \"%2\"").arg(text, pair);
            return std::nullopt;
        }
    }
    // An explicit lumirex= beats the guess from the model text.
    if (!seen.contains(QStringLiteral("lumirex")))
        config.lumirex = lumirexKindOfModel(config.model);
    if (seen.contains(QStringLiteral("regtype"))) {
        const auto type =
            static_cast<quint16>(toInteger(seen.value(QStringLiteral("regtype"))).value_or(0));
        // Clears bits 13 and 14, puts the type there and sets bits 15 and 0. With config=0xE003
        // and regtype=3: 0xE003 & ~0x6000 = 0x8003, then 0x8003 | 0x6000 | 0x8001 = 0xE003.
        config.configurationWord =
            static_cast<quint16>((config.configurationWord & ~0x6000u) | (type << 13) | 0x8001u);
    }
    // Without sp=, each channel's setpoint starts at its own shape base.
    if (!seen.contains(QStringLiteral("sp"))) {
        for (ChannelConfig& channel : config.channels)
            channel.setpoint = channel.shape.base();
    }
    if (config.archive) {
        if (!seen.contains(QStringLiteral("archive")))
            config.archive.reset(); // faults or a start alone make no archive
    }
    // A device with an archive reports descriptor support 0xF001 unless descr= says otherwise.
    if (config.archive) {
        if (!seen.contains(QStringLiteral("descr")))
            config.descriptorSupport = 0xF001;
        // The span is each file's record time in whole seconds (integer division) plus the gap,
        // times 1000 ms, times the number of files. For 2/100/60000 that is (6000 + gap) × 1000 ×
        // 2 ms. The start is then set that far before the current minute.
        if (!config.archive->start.isValid()) {
            // Without a start the archive ends about now.
            const qint64 spanMs = (config.archive->recordsPerFile * config.archive->stepMs / 1000 +
                                   config.archive->gapSeconds) *
                                  1000 * config.archive->files;
            QDateTime now = QDateTime::currentDateTime();
            // Dropping seconds and milliseconds puts the start on a whole minute.
            now.setTime(QTime(now.time().hour(), now.time().minute()));
            config.archive->start = now.addMSecs(-spanMs);
        }
    }
    // Checked only after all defaults are applied, so the check sees the final config.
    if (std::optional<QString> problem = InstrumentModel::check(config)) {
        error = QStringLiteral("--device %1: %2").arg(text, *problem);
        return std::nullopt;
    }
    return config;
}

std::optional<EndpointSpec> SimCommandLine::parseListen(const QString& text, QString& error)
{
    EndpointSpec spec;
    // "pty:" needs a link name after it; everything after the prefix is taken as that link, ':'
    // included.
    if (text.startsWith(QLatin1String("pty:")) && text.size() > 4) {
        spec.kind = EndpointSpec::Kind::Pty;
        spec.link = text.mid(4);
        return spec;
    }
    // Three parts are tcp:PORT:FRAMING and four are tcp:HOST:PORT:FRAMING. The port is always the
    // part before last, e.g. 15020 in "tcp:15020:mbtcp".
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() == 4)
        spec.host = parts[1];
    // -1 for a missing or unreadable port: kept out of std::optional, which GCC's -O2
    // flow analysis misreads as used uninitialised.
    const qint64 port = parts.size() >= 3 ? toInteger(parts[parts.size() - 2]).value_or(-1) : -1;
    const QString framing = parts.last();
    static const QMap<QString, FrameSplitter::Mode> kModes{
        {"mbtcp", FrameSplitter::Mode::Mbap},
        {"rtu", FrameSplitter::Mode::Rtu},
        {"ascii", FrameSplitter::Mode::AsciiLines},
    };
    const bool shaped =
        (parts.size() == 3 || parts.size() == 4) && parts[0] == QLatin1String("tcp");
    // Port 0 passes; the usage text says it picks a free port.
    if (!shaped || port < 0 || port > 65535 || !kModes.contains(framing)) {
        error = QStringLiteral("--listen %1: expected tcp:[HOST:]PORT:mbtcp|rtu|ascii or pty:LINK")
                    .arg(text);
        return std::nullopt;
    }
    spec.port = static_cast<quint16>(port);
    spec.mode = kModes.value(framing);
    spec.framingName = framing;
    return spec;
}

std::optional<std::pair<int, Fault>> SimCommandLine::parseFault(const QString& text, QString& error)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // The address is not range-checked here.
    const std::optional<qint64> address = toInteger(parts[0]);
    Fault fault;
    bool good = address.has_value() && (parts.size() == 2 || parts.size() == 3);
    if (good) {
        QString kind = parts[1];
        // "exception=" is 10 characters long, so mid(10) is the code. The code must be 1 to 0x7F.
        // The kind is reduced to "exception" so the name table can match it.
        if (kind.startsWith(QLatin1String("exception="))) {
            const std::optional<qint64> code = toInteger(kind.mid(10));
            good = code && *code >= 1 && *code <= 0x7F;
            // The fallback only keeps the field defined; `good` is already false whenever the code
            // was unreadable.
            fault.exceptionCode = static_cast<quint8>(code.value_or(4));
            kind = QStringLiteral("exception");
        }
        const std::optional<FaultKind> parsed = FaultPlan::kindFromName(kind);
        good = good && parsed.has_value();
        fault.kind = parsed.value_or(FaultKind::NoReply);
    }
    // The probability is changed only when a third part is given, and it must lie between 0 and 1.
    if (good && parts.size() == 3) {
        const std::optional<double> probability = toReal(parts[2]);
        good = probability && *probability >= 0.0 && *probability <= 1.0;
        fault.probability = probability.value_or(1.0);
    }
    if (!good) {
        error = QStringLiteral("--fault %1: expected ADDR:KIND[:PROBABILITY], KIND one of "
                               "no-reply late-reply bad-checksum exception[=CODE] garbage "
                               "partial disconnect")
                    .arg(text);
        return std::nullopt;
    }
    return std::pair{static_cast<int>(*address), fault};
}

SimCommandLineResult SimCommandLine::parse(const QStringList& arguments)
{
    SimSetup setup;
    QString error;
    // The loop ends at the first error, so later arguments are not examined.
    for (qsizetype at = 0; at < arguments.size() && error.isEmpty(); ++at) {
        // The option name is the text before any '=', so "--seed=7" matches "--seed".
        const QString option = arguments[at].section(QLatin1Char('='), 0, 0);
        // Help takes no value and does not consume the next argument.
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            setup.help = true;
            continue;
        }
        const QString value = takeValue(arguments, at);
        if (option == QLatin1String("--device")) {
            if (const auto device = parseDevice(value, error))
                setup.instruments.push_back(*device);
        } else if (option == QLatin1String("--listen")) {
            if (const auto endpoint = parseListen(value, error))
                setup.endpoints.push_back(*endpoint);
        } else if (option == QLatin1String("--fault")) {
            if (const auto fault = parseFault(value, error))
                setup.faults.push_back(*fault);
        } else if (option == QLatin1String("--write-archive")) {
            // An empty folder sets the error; the loop then stops, so the assignment that follows
            // has no effect.
            if (value.isEmpty())
                error = QStringLiteral("--write-archive: expected a folder");
            setup.archiveCopies = value;
        } else if (option == QLatin1String("--request-log")) {
            if (value.isEmpty())
                error = QStringLiteral("--request-log: expected a file name");
            setup.requestLog = value;
        } else if (option == QLatin1String("--late-ms") || option == QLatin1String("--seed")) {
            const std::optional<qint64> number = toInteger(value);
            if (!number || *number < 0 || *number > 3600000)
                error = QStringLiteral("%1: expected a number, got \"%2\"").arg(option, value);
            else if (option == QLatin1String("--late-ms"))
                setup.lateReplyMs = static_cast<int>(*number);
            else
                setup.faultSeed = static_cast<quint64>(*number);
        } else {
            // An unknown option has already had a value taken by takeValue above, but the error
            // ends parsing anyway.
            error = QStringLiteral("unknown option \"%1\"").arg(arguments[at]);
        }
    }
    // On error no setup is returned at all, not even a partial one.
    if (!error.isEmpty())
        return {std::nullopt, error};
    // The demo plant and the demo listeners are each used only when the user gave none of that
    // kind, so giving --device alone still gets the default listeners.
    if (setup.instruments.empty()) {
        for (const char* text : kDemoDevices)
            setup.instruments.push_back(*parseDevice(QString::fromUtf8(text), error));
    }
    if (setup.endpoints.empty()) {
        for (const char* text : kDemoListeners)
            setup.endpoints.push_back(*parseListen(QString::fromUtf8(text), error));
    }
    return {setup, {}};
}

QString SimCommandLine::usage()
{
    return QStringLiteral(
        "usage: vostrand-sim [options]\n"
        "  --listen tcp:[HOST:]PORT:FRAMING   FRAMING mbtcp|rtu|ascii; PORT 0 picks a free port\n"
        "  --listen pty:LINK                  a pseudo-terminal (ASCII, RTU, maker's protocol),\n"
        "                                     LINK a symbolic link to its device\n"
        "  --device ADDR:CHANNELS[:key=value,...]\n"
        "      model=NAME unit=U1/U2.. type=T1/T2.. (16 = 16-bit float) decimals=D1/D2..\n"
        "      lumirex=0|1|2 config=0xHHHH regtype=N descr=0xF000|0xF001|0\n"
        "      reported=N (0x0130 reports N channels instead of CHANNELS)\n"
        "      clock=SECONDS (the clock at 0x0140 runs that far ahead; negative: behind)\n"
        "      shape=constant|ramp|sine base= amplitude= period= noise= sp= pw= seed=\n"
        "      (per-channel lists: the last value stands for the channels after it)\n"
        "      archive=FILES/RECORDS/STEPMS[/VALUES[/RECORDSIZE]] a file archive in memory\n"
        "      archive-start=YYYY-MM-DDTHH:MM:SS (default: the archive ends now)\n"
        "      archive-fault=silent@READS|badtag@FILE|length@FILE (joined by /)\n"
        "      program=0xHHHH|none  the program window (default 0x0160 on a program\n"
        "      regulator, regtype=3); its layout (programs, step types) from config=\n"
        "      program-strict=1     refuse (exception) step types the layout lacks\n"
        "      time-scale=N         programs run N times faster than the clock (0x0180)\n"
        "      silent-after-writes=N  answer nothing after N writes\n"
        "      clamp=0xADDR@LIMIT   the register keeps at most LIMIT (joined by /)\n"
        "      absent=0xADDR/..     parameter registers the device lacks (exception on\n"
        "                           every channel); read-only=0xADDR/.. refuse writes\n"
        "  --fault ADDR:KIND[:PROBABILITY]    KIND no-reply|late-reply|bad-checksum|\n"
        "                                     exception[=CODE]|garbage|partial|disconnect\n"
        "  --late-ms N                        delay of late replies (default 2000)\n"
        "  --seed N                           seed of the fault draws (default 1)\n"
        "  --write-archive DIR                write each archive as a USB reader's copy,\n"
        "                                     DIR/DI_ADDR/0001.vsb ... and dev_info.vsi, then "
        "exit\n"
        "  --request-log FILE                 append every request received to FILE, one\n"
        "                                     line each: framing, then the frame\n"
        "Without --device: instruments 1 (8 channels), 2 (program regulator, 2 channels),\n"
        "3 (Lumirex gauge). Without --listen: tcp:15020:mbtcp tcp:15021:rtu tcp:15022:ascii.\n");
}

} // namespace vostrand::sim
