/*
 * Runs a program write as a queue of requests, and step() sends one request per call: first the
 * writes, then a read-back. The constructor fills the queue with the slot select, then each sent
 * step's index and fields, with each per-channel field followed by its copies. Once that queue
 * drains, startVerification rebuilds it from the steps recorded in writtenSteps. Each reply sets
 * flags (m_stepReplied, m_exception, m_stopAfterStep) that stepDone and finish consult. finish
 * stores the end, the exchange count and the report, then sets m_finished. run() drives step() to
 * the end on the calling thread, while makeJob lets a bus job call step() in a loop.
 */
#include "panel/program_write.h"

#include "comm/bus.h"
#include "comm/bus_job.h"

namespace vostrand::panel {

namespace {

constexpr int kFirstField = ProgramWindowLink::kType; // P+2
// Fields 2..10 are the nine fields written per step, matching the nine registers that kFields
// reads back in one block.
constexpr int kLastField = 10;                        // P+10

// "1–6, 8" from step indices counted from 0.
QString stepRanges(const std::vector<int>& steps)
{
    QStringList parts;
    for (std::size_t at = 0; at < steps.size();) {
        std::size_t end = at;
        // Extends the run while the indices are consecutive; e.g. {0, 1, 2, 5} gives "1–3, 6". The
        // input must be ascending, which holds because writtenSteps is filled in step order.
        while (end + 1 < steps.size() && steps[end + 1] == steps[end] + 1)
            ++end;
        parts << (end == at ? QString::number(steps[at] + 1)
                            : QString::number(steps[at] + 1) + QChar(0x2013) +
                                  QString::number(steps[end] + 1));
        at = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

ProgramWrite::ProgramWrite(ProgramWriteRequest request)
    : m_request(std::move(request))
    , m_sent(ProgramTransferPlan::stepsToSend(m_request.program, m_request.device,
                                              m_request.substitution))
    , m_link(m_request.device)
{
    // Steps cut by stepsToSend are counted here: e.g. 15 steps on a 10-step device gives 5.
    m_result.notWritten = m_request.program.stepCount() - static_cast<int>(m_sent.size());
    // The slot is sent counted from 0, so number 1 selects program 0.
    m_queue.push_back({Request::Kind::SelectProgram, -1, ProgramWindowLink::kProgram, 0,
                       static_cast<quint16>(m_request.number - 1), 0});
    const int copies = channelCopies();
    for (int index = 0; index < static_cast<int>(m_sent.size()); ++index) {
        m_queue.push_back({Request::Kind::SelectStep, index, ProgramWindowLink::kStep, 0,
                           static_cast<quint16>(index), 0});
        // Each step's fields go out in order, and each per-channel field is followed at once by
        // its copies to channels 1..copies. This keeps all requests of one step contiguous in the
        // queue, which the last-of-step test in runWriteRequest relies on.
        for (int field = kFirstField; field <= kLastField; ++field) {
            const quint16 value = fieldValue(m_sent[index], field);
            m_queue.push_back({Request::Kind::Field, index, field, 0, value, 0});
            if (!ProgramWindowLink::perChannel(field))
                continue;
            for (int channel = 1; channel <= copies; ++channel)
                m_queue.push_back({Request::Kind::Field, index, field, channel, value, 0});
        }
    }
}

std::shared_ptr<comm::BusJob> ProgramWrite::makeJob(std::shared_ptr<ProgramWrite> self)
{
    auto job =
        std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("program write"));
    // The lambda holds the shared pointer, so the write stays alive as long as the job may still
    // call step.
    job->addLoop([self](comm::Bus& bus) { return self->step(bus); });
    return job;
}

const ProgramWriteResult& ProgramWrite::run(comm::Bus& bus)
{
    while (step(bus)) {
    }
    return m_result;
}

int ProgramWrite::plannedExchanges(const ProgramWriteRequest& request)
{
    const int steps = static_cast<int>(
        ProgramTransferPlan::stepsToSend(request.program, request.device, request.substitution)
            .size());
    const int copies =
        request.allChannels && request.device.Canals >= 2 ? request.device.Canals - 1 : 0;
    // Per step: the index, nine fields, and six per-channel fields (3, 4, 7–10) for each extra
    // channel. Read-back per step: the index, one nine-field read, and two reads per extra
    // channel. E.g. 10 steps with 3 channels (2 copies) gives 1 + 10×22 + 10×6 = 281.
    return 1 + steps * (1 + 9 + 6 * copies) + steps * (2 + 2 * copies);
}

int ProgramWrite::channelCopies() const
{
    const int channels = m_request.device.Canals;
    // Copies go only to the channels after the first, so allChannels false or a single-channel
    // device gets none.
    return m_request.allChannels && channels >= 2 ? channels - 1 : 0;
}

QString ProgramWrite::fieldName(int field)
{
    // Indexed from field 2, so kNames[0] is the type field.
    static const char* const kNames[] = {"ty", "ti_v_n_pw", "sp", "nextif", "localpid",
                                         "kp", "ki",        "kd", "kpw"};
    if (field < kFirstField || field > kLastField)
        return QStringLiteral("?");
    return QString::fromLatin1(kNames[field - kFirstField]);
}

quint16 ProgramWrite::fieldValue(const ProgramStep& step, int field)
{
    switch (field) {
    case 2:
        return step.ty;
    case 3:
        return step.ti_v_n_pw;
    case 4:
        // Signed step values are stored as their 16-bit register pattern; shown() restores the
        // sign for the report.
        return static_cast<quint16>(step.sp);
    case 5:
        return static_cast<quint16>(step.nextif);
    case 6:
        return static_cast<quint16>(step.localpid);
    case 7:
        return static_cast<quint16>(step.kp);
    case 8:
        return static_cast<quint16>(step.ki);
    case 9:
        return static_cast<quint16>(step.kd);
    case 10:
        return static_cast<quint16>(step.kpw);
    default:
        return 0;
    }
}

// E.g. the register value 0xFFFF shows as 65535 in field 3 and as -1 in the setpoint field 4.
int ProgramWrite::shown(int field, quint16 value)
{
    // The type and the rate/time/power field are unsigned, the others signed.
    return field <= 3 ? int(value) : int(static_cast<qint16>(value));
}

bool ProgramWrite::step(comm::Bus& bus)
{
    // The order of checks on every call: a finished write stays finished, a device without a
    // window ends with its refusal text, and an abort ends the write before the next request.
    if (m_finished.load())
        return false;
    if (!ProgramTransferPlan::hasProgramWindow(m_request.device)) {
        // NoWindow keeps this refusal text as the report, because finish does not overwrite the
        // report for that end.
        m_result.report =
            ProgramTransferPlan(m_request.texts).writeRefusal(m_request.device).value_or(QString());
        finish(ProgramWriteEnd::NoWindow);
        return false;
    }
    if (m_abort.load()) {
        finish(ProgramWriteEnd::Aborted);
        return false;
    }
    if (!m_link.portReady(bus)) {
        // A port that will not open counts as PortUnavailable only before the first request; after
        // that it is Failed.
        finish(m_next == 0 ? ProgramWriteEnd::PortUnavailable : ProgramWriteEnd::Failed);
        return false;
    }
    // An empty queue sends nothing on this call. It either starts the read-back, returning true
    // unless that finished at once, or ends the read-back.
    if (m_next >= m_queue.size()) {
        if (m_verifying)
            finish(m_exception ? ProgramWriteEnd::Failed : ProgramWriteEnd::Written);
        else
            startVerification();
        return !m_finished.load();
    }
    // m_next advances before the request runs, so the handlers can test or trim the rest of the
    // queue from it.
    const Request request = m_queue[m_next++];
    if (m_verifying)
        runVerifyRequest(bus, request);
    else
        runWriteRequest(bus, request);
    m_result.exchanges = m_link.exchanges();
    return !m_finished.load();
}

void ProgramWrite::runWriteRequest(comm::Bus& bus, const Request& request)
{
    // The step counts as replied until one of its requests fails; each step's index request resets
    // this flag.
    if (request.kind == Request::Kind::SelectStep)
        m_stepReplied = true;
    const WindowReply reply = m_link.write(bus, request.field, request.channel, request.value);
    if (request.kind == Request::Kind::SelectProgram) {
        // No reply to the slot select ends the write as NoLink, with a message naming the device.
        // An exception ends it as Failed. A good reply falls through to the step requests.
        if (reply == WindowReply::None) {
            const core::TextTable& texts = m_request.texts;
            m_numberMessage = texts.text(u"PrgNoLinkWrite") + m_request.device.Name +
                              QLatin1Char('\r') + texts.text(u"PrgNoLinkWrite2");
            finish(ProgramWriteEnd::NoLink);
        } else if (reply == WindowReply::Exception) {
            m_numberMessage = m_request.texts.text(u"PrgException");
            m_exception = true;
            finish(ProgramWriteEnd::Failed);
        }
        return;
    }
    if (reply == WindowReply::None) {
        // The device may have taken the request or not: nothing after it is sent, and the
        // step is not counted as written.
        m_stepReplied = false;
        m_result.exchanges = m_link.exchanges();
        finish(ProgramWriteEnd::Failed);
        return;
    }
    // An exception still lets the rest of this step's requests be sent. m_stopAfterStep then makes
    // stepDone cut the queue after them, and the step is not recorded as written.
    if (reply == WindowReply::Exception) {
        m_stepReplied = false;
        m_exception = true;
        m_stopAfterStep = true;
        m_refusedStep = request.step;
    }
    // A request is the step's last when the next one belongs to another step or the queue is
    // exhausted.
    const bool lastOfStep = m_next >= m_queue.size() || m_queue[m_next].step != request.step;
    if (lastOfStep)
        stepDone(request.step);
}

void ProgramWrite::stepDone(int step)
{
    if (m_stepReplied)
        m_result.writtenSteps.push_back(step);
    if (m_stopAfterStep) {
        // The rest of the program is not sent; the steps written so far are read back.
        m_queue.resize(m_next);
    }
}

void ProgramWrite::startVerification()
{
    // An exception before any step was fully written leaves nothing to read back.
    if (m_exception && m_result.writtenSteps.empty()) {
        finish(ProgramWriteEnd::Failed);
        return;
    }
    m_verifying = true;
    m_result.verificationRan = true;
    m_queue.clear();
    m_next = 0;
    const int copies = channelCopies();
    // Each written step is selected again and its nine fields are read in one block. For each
    // extra channel, the two per-channel groups are read: field 3 with count 2, and field 7 with
    // count 4.
    for (const int index : m_result.writtenSteps) {
        m_queue.push_back({Request::Kind::VerifySelect, index, ProgramWindowLink::kStep, 0,
                           static_cast<quint16>(index), 0});
        m_queue.push_back(
            {Request::Kind::VerifyRead, index, kFirstField, 0, 0, ProgramWindowLink::kFields});
        for (int channel = 1; channel <= copies; ++channel) {
            m_queue.push_back({Request::Kind::VerifyRead, index, 3, channel, 0, 2});
            m_queue.push_back({Request::Kind::VerifyRead, index, 7, channel, 0, 4});
        }
    }
    // With no written steps and no exception, e.g. an empty program, the write ends as Written
    // with no read-back requests.
    if (m_queue.empty())
        finish(m_exception ? ProgramWriteEnd::Failed : ProgramWriteEnd::Written);
}

void ProgramWrite::runVerifyRequest(comm::Bus& bus, const Request& request)
{
    const auto unread = [this, &request] {
        m_result.unread.emplace_back(request.step, request.channel);
        // Whatever else was to be read back of this step is skipped.
        while (m_next < m_queue.size() && m_queue[m_next].step == request.step)
            ++m_next;
    };
    if (request.kind == Request::Kind::VerifySelect) {
        const WindowReply reply = m_link.write(bus, request.field, 0, request.value);
        // Any reply other than Good marks the step unread. Only a missing reply ends the
        // read-back; an exception moves on to the next step.
        if (reply != WindowReply::Good)
            unread();
        if (reply == WindowReply::None)
            finish(m_exception ? ProgramWriteEnd::Failed : ProgramWriteEnd::Written);
        return;
    }
    const WindowRead read = m_link.read(bus, request.field, request.channel, request.count);
    if (read.reply != WindowReply::Good) {
        unread();
        if (read.reply == WindowReply::None)
            finish(m_exception ? ProgramWriteEnd::Failed : ProgramWriteEnd::Written);
        return;
    }
    compare(request, read.values);
}

void ProgramWrite::compare(const Request& request, const std::vector<quint16>& values)
{
    // values[at] holds field request.field + at: e.g. a read at field 7 with count 4 compares kp,
    // ki, kd and kpw.
    const ProgramStep& sent = m_sent[static_cast<std::size_t>(request.step)];
    for (int at = 0; at < static_cast<int>(values.size()); ++at) {
        const int field = request.field + at;
        const quint16 expected = fieldValue(sent, field);
        if (values[at] == expected)
            continue;
        m_result.differences.push_back({request.step, request.channel, fieldName(field),
                                        shown(field, expected), shown(field, values[at])});
    }
}

void ProgramWrite::finish(ProgramWriteEnd end)
{
    m_result.end = end;
    m_result.exchanges = m_link.exchanges();
    if (end != ProgramWriteEnd::NoWindow)
        m_result.report = report();
    // Set last, once the end, the exchange count and the report are all filled in.
    m_finished.store(true);
}

QString ProgramWrite::report() const
{
    const core::TextTable& texts = m_request.texts;
    const ProgramWriteEnd end = m_result.end;
    // NoLink and PortUnavailable report only their message. Every other end lists the written
    // steps and any cut steps, then the outcome, then the read-back findings.
    if (end == ProgramWriteEnd::NoLink)
        return m_numberMessage;
    if (end == ProgramWriteEnd::PortUnavailable)
        return texts.text(u"PrgNoLink");
    QString text;
    if (!m_numberMessage.isEmpty())
        text += m_numberMessage + QLatin1Char('\r');
    const QString count = QString::number(m_request.program.stepCount());
    for (const int index : m_result.writtenSteps)
        text += texts.text(u"PrgStep") + QLatin1Char(' ') + QString::number(index + 1) +
                texts.text(u"PrgStepOf") + count + texts.text(u"PrgStepWritten");
    if (m_result.notWritten > 0)
        text +=
            texts.text(u"PrgNotWritten") + QString::number(m_result.notWritten) + QLatin1Char('\r');
    if (end == ProgramWriteEnd::Written) {
        text += QLatin1Char('\r') + texts.text(u"PrgProgram") + m_request.title +
                texts.text(u"PrgWritten") + texts.text(u"PrgAsNumber") +
                QString::number(m_request.number);
    } else {
        if (m_refusedStep >= 0)
            text += texts.text(u"PrgRefusedSteps").arg(m_refusedStep + 1) + QLatin1Char('\r');
        // E.g. writtenSteps {0, 1, 2} appears as "1–3" in the PrgWrittenSteps text.
        text += QLatin1Char('\r') + texts.text(u"PrgWriteError") + QLatin1Char('\r') +
                (m_result.writtenSteps.empty()
                     ? texts.text(u"PrgNoStepWritten")
                     : texts.text(u"PrgWrittenSteps").arg(stepRanges(m_result.writtenSteps)));
    }
    // Read-back lines are added only when verification started; a write that ended earlier is
    // reported without them.
    if (!m_result.verificationRan)
        return text;
    if (m_result.verified())
        return text + QLatin1Char('\r') + texts.text(u"PrgVerifyOk");
    // Steps and channels are stored from 0 and shown from 1.
    for (const FieldDifference& difference : m_result.differences)
        text += QLatin1Char('\r') + texts.text(u"PrgVerifyDiff")
                                        .arg(difference.step + 1)
                                        .arg(difference.channel + 1)
                                        .arg(difference.field)
                                        .arg(difference.written)
                                        .arg(difference.read);
    for (const auto& [index, channel] : m_result.unread)
        text += QLatin1Char('\r') + texts.text(u"PrgVerifyUnread").arg(index + 1).arg(channel + 1);
    return text;
}

} // namespace vostrand::panel
