/*
 * Refreshes the run state of one channel or of every channel as a state machine that makes at most
 * one bus request per step(). The phases go in this order: an optional probe, then for each
 * channel Run, Status, Temperature and Power, and last a Program pass that runs a nested
 * ProgramRead for each channel that needs one. The current channel, the phase and the records in
 * m_result are shared by all the phase methods, and nextChannel() or stepProgram() moves the
 * channel on. run() steps to the end on the caller's thread, while makeJob() hands the same steps
 * to a Long Bus job. abort() takes effect at the next step.
 */
#include "panel/run_refresh.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "panel/run_questions.h"

namespace vostrand::panel {

namespace {

// Number of words read in one request starting at MStatus0221 for a channel.
constexpr int kStatusBlock = 7;

// The first word of a read, or null when the read gave no words at all.
std::optional<quint16> first(const std::optional<std::vector<quint16>>& values)
{
    return values ? std::optional((*values)[0]) : std::nullopt;
}

} // namespace

RunRefresh::RunRefresh(RunRefreshRequest request)
    : m_request(std::move(request))
    , m_link(m_request.device)
{
    // The records are updated in place in the result, so channels that are not refreshed come back
    // unchanged.
    m_result.channels = m_request.channels;
    const int channels = static_cast<int>(m_result.channels.size());
    // Range of channels: with `only` set, just that channel; otherwise all of them. With 4
    // channels and no `only` this gives 0..3; with `only` = 2 it gives 2..2.
    m_channel = m_request.only.value_or(0);
    m_last = m_request.only ? *m_request.only : channels - 1;
    m_phase = m_request.probe ? Phase::Probe : Phase::Run;
    // An `only` out of range, or an empty channel list (channel 0 against a last channel of −1),
    // skips the probe and the reads. The Program pass then finds no channel and finishes without
    // any request.
    if (m_channel < 0 || m_channel > m_last || m_last >= channels)
        m_phase = Phase::Program;
}

std::shared_ptr<comm::BusJob> RunRefresh::makeJob(std::shared_ptr<RunRefresh> self)
{
    auto job =
        std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("program refresh"));
    // The lambda holds a shared copy of `self`, so the refresh lives as long as the job that steps
    // it.
    job->addLoop([self](comm::Bus& bus) { return self->step(bus); });
    return job;
}

const RunRefreshResult& RunRefresh::run(comm::Bus& bus)
{
    // Synchronous use: every step runs here until step() reports the end.
    while (step(bus)) {
    }
    return m_result;
}

bool RunRefresh::step(comm::Bus& bus)
{
    // Once finished, later steps make no request and keep the result as it is.
    if (m_finished.load())
        return false;
    // The port is not checked in the Program pass, because there the nested ProgramRead makes the
    // requests, and a pass with nothing left to read must still finish without the bus.
    if (m_abort.load() || (m_phase != Phase::Program && !m_link.portReady(bus))) {
        // An abort ends the refresh without touching `answered` or the message; only a port that
        // is not ready is reported as no link.
        if (!m_abort.load()) {
            m_result.answered = false;
            m_result.message = m_request.texts.text(u"PrgNoLink");
        }
        finish();
        return false;
    }
    switch (m_phase) {
    case Phase::Probe:
        probe(bus);
        break;
    case Phase::Run:
        readRun(bus);
        break;
    case Phase::Status:
        readStatus(bus);
        break;
    case Phase::Temperature:
        record().temperature = readOne(bus, core::RegisterMap::MTrz0170);
        m_phase = Phase::Power;
        break;
    case Phase::Power:
        record().power = readOne(bus, core::RegisterMap::MPwrz0172);
        nextChannel();
        break;
    case Phase::Program:
        stepProgram(bus);
        break;
    }
    // The count is brought up to date after every step, so result() read while the job runs shows
    // the requests made so far.
    m_result.exchanges = m_link.exchanges() + m_programExchanges;
    return !m_finished.load();
}

void RunRefresh::probe(comm::Bus& bus)
{
    const RunQuestions questions(m_request.texts);
    // A device without program control is refused from its record alone, before any request is
    // made.
    if (const auto refused = questions.noControl(m_request.device)) {
        m_result.answered = false;
        m_result.message = *refused;
        finish();
        return;
    }
    // The probe always reads channel 0, whatever the range is; no reply or no value ends the whole
    // refresh with noLink's text.
    const qint16 number =
        ChannelRunStatus::word(first(m_link.read(bus, core::RegisterMap::MPrN017B, 0)));
    if (!ChannelRunStatus::available(number)) {
        m_result.answered = false;
        m_result.message = questions.noLink(m_request.device);
        finish();
        return;
    }
    // The probe passed, so the first channel of the range is read next.
    m_phase = Phase::Run;
}

qint16 RunRefresh::readOne(comm::Bus& bus, core::RegisterMap::Entry entry)
{
    return ChannelRunStatus::word(first(m_link.read(bus, entry, m_channel)));
}

void RunRefresh::readRun(comm::Bus& bus)
{
    // The run word is kept in m_run because readStatus() passes it to take() together with the
    // status block at the next step.
    m_run = first(m_link.read(bus, core::RegisterMap::MRun0180, m_channel));
    if (!ChannelRunStatus::available(ChannelRunStatus::word(m_run))) {
        // The channel takes no part: its other words are not asked for.
        record().take(m_run, std::nullopt, m_request.minutesSince);
        nextChannel();
        return;
    }
    m_phase = Phase::Status;
}

void RunRefresh::readStatus(comm::Bus& bus)
{
    // One request reads the whole status block for the channel; it is combined with the run word
    // from the previous step.
    record().take(m_run, m_link.read(bus, core::RegisterMap::MStatus0221, m_channel, kStatusBlock),
                  m_request.minutesSince);
    m_phase = Phase::Temperature;
}

void RunRefresh::nextChannel()
{
    ++m_channel;
    // After the last channel the channel index goes back to the start of the range, so the Program
    // pass walks the same channels.
    m_phase = m_channel > m_last ? Phase::Program : Phase::Run;
    if (m_phase == Phase::Program)
        m_channel = m_request.only.value_or(0);
}

void RunRefresh::startProgramRead()
{
    const ChannelRunStatus& status = record();
    ProgramReadRequest request;
    request.device = m_request.device;
    request.number = *status.programNumber();
    request.texts = m_request.texts;
    request.runningProgram = true;
    request.channel = m_channel;
    // The temperature is stored in tenths and passed in degrees: 253 gives 25.3. It is passed only
    // when the sensor answered and is below the broken-sensor mark.
    if (ChannelRunStatus::available(status.temperature) &&
        status.temperature < ChannelRunStatus::kBrokenSensor)
        request.temperature = status.temperature / 10.0;
    m_programRead = std::make_unique<ProgramRead>(request);
}

void RunRefresh::stepProgram(comm::Bus& bus)
{
    // A new ProgramRead is started only when none is running; one that is running is stepped again
    // at the next step.
    if (!m_programRead) {
        // The next channel in range whose program is to be read; none: done.
        while (m_channel <= m_last && m_channel < int(m_result.channels.size()) &&
               !(record().takesPart() && record().needsProgram()))
            ++m_channel;
        if (m_channel > m_last || m_channel >= int(m_result.channels.size())) {
            finish();
            return;
        }
        startProgramRead();
    }
    // While the nested read still has requests to make, it takes this step and the channel stays
    // where it is.
    if (m_programRead->step(bus))
        return;
    const ProgramReadResult& read = m_programRead->result();
    // The nested read's requests are added to this refresh's count, and its messages are appended
    // to the result.
    m_programExchanges += read.exchanges;
    m_result.messages << read.messages;
    ChannelRunStatus& status = record();
    status.program = read.program;
    status.programStart = m_programRead->request().temperature;
    // A failed read is tried again at the next refresh.
    status.programRead = read.completed() ? status.programNumber() : std::nullopt;
    // With the read dropped and the channel moved on, the next step looks for the next channel
    // that needs a program.
    m_programRead.reset();
    ++m_channel;
}

void RunRefresh::finish()
{
    // The final count is written here too, because an end through probe() or abort returns before
    // step() updates it.
    m_result.exchanges = m_link.exchanges() + m_programExchanges;
    m_finished.store(true);
}

} // namespace vostrand::panel
