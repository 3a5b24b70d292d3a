/*
 * Runs the two device commands of the sensor list, the setpoint and the alarm type, as a chain of
 * callbacks. A read job goes to the acquisition thread through the JobRunner, and its finished
 * callback asks the user on the window's thread. The answer becomes a write job, whose callback
 * reports the result by signal. m_asking stays true from the first read until finish(), so busy()
 * also covers the questions between the jobs. Every step that shows a modal message or prompt
 * checks afterwards that this object still exists before touching its members.
 */
#include "acquisition/ui/sensor_device_commands.h"

#include "acquisition/acquisition_thread.h"
#include "acquisition/alarm_type.h"
#include "acquisition/setpoint_write.h"
#include "acquisition/ui/job_runner.h"
#include "comm/bus_job.h"
#include "core/text_table.h"
#include "core/ui/message_asker.h"

#include <QWidget>

namespace vostrand::acquisition::ui {

// The runner is a child of this object, which is a child of the dialog parent, so closing the
// window stops a running job and its end is not delivered.
SensorDeviceCommands::SensorDeviceCommands(AcquisitionThread& acquisition, const core::Lang& lang,
                                           core::ui::MessageAsker& asker,
                                           const SensorPrompts& prompts, QWidget* dialogParent)
    : QObject(dialogParent)
    , m_lang(lang)
    , m_asker(asker)
    , m_prompts(prompts)
    , m_parent(dialogParent)
    , m_runner(new JobRunner(acquisition, this))
{}

SensorDeviceCommands::~SensorDeviceCommands() = default;

bool SensorDeviceCommands::busy() const
{
    // Stays true between the read and the write, while a question is open and no job runs, because
    // only finish() clears m_asking.
    return m_runner->busy() || m_asking;
}

// The job fills the shared result on the acquisition thread, and the finished callback reads it
// once the job has ended. The outcome is ignored: the result's own fields decide what happens
// next.
void SensorDeviceCommands::run(std::shared_ptr<comm::BusJob> job,
                               std::shared_ptr<ChannelRegisterResult> result, Continue next)
{
    m_runner->start(std::move(job),
                    [result, next = std::move(next)](comm::BusJob::Outcome) { next(*result); });
    // Emitted even when busy was already true, so the panel's buttons and cursor are set again for
    // each job of the chain.
    emit busyChanged(true);
}

void SensorDeviceCommands::finish()
{
    // Ends a command. The busy state then falls back to the runner's, which is idle by the time a
    // finished callback runs, so busyChanged normally reports false.
    m_asking = false;
    emit busyChanged(busy());
}

bool SensorDeviceCommands::inform(const QString& text, QMessageBox::Icon icon)
{
    // The modal loop may destroy this object; the QPointer is read after it returns, so callers
    // know whether members may still be touched.
    const QPointer<SensorDeviceCommands> alive(this);
    m_asker.inform(m_parent, m_lang.text(u"Information"), text, icon);
    return !alive.isNull();
}

bool SensorDeviceCommands::portFailed(const ChannelRegisterResult& result)
{
    // Checked first after every job: when the port could not be used, nothing was read or written.
    if (!result.portUnavailable)
        return false;
    // finish() runs only when this object survived the message; otherwise there is nothing left to
    // reset.
    if (inform(core::withLineFeeds(m_lang.text(u"CPort_Mess"))))
        finish();
    return true;
}

bool SensorDeviceCommands::tellFailure(const ChannelRegisterResult& result)
{
    // A device exception gets its own text; any other failure shows the exchange status as its
    // numeric code.
    const QString why = result.exception ? m_lang.text(u"DeviceException")
                                         : m_lang.text(u"ExchangeStatus") +
                                               QString::number(core::toCode(result.status));
    return inform(core::withLineFeeds(m_lang.text(u"NoSaveParam")) + QStringLiteral("\n\n") + why,
                  QMessageBox::Warning);
}

bool SensorDeviceCommands::changeSetpoint(const StationSnapshot& snapshot, int sensorIndex,
                                          const comm::ValueTextFormat& format)
{
    if (busy())
        return false;
    // When ChannelTarget::of finds nothing to address, nothing starts and m_asking stays false.
    auto target = ChannelTarget::of(snapshot.devices, snapshot.sensors, sensorIndex);
    if (!target)
        return false;
    auto result = std::make_shared<ChannelRegisterResult>();
    auto job = ChannelRegisterJobs::read(*target, SetpointWrite::registerBase(*target), result);
    // Set before run(), so busy() is already true when run() emits busyChanged(true).
    m_asking = true;
    run(std::move(job), result,
        [this, target = *target, format](const ChannelRegisterResult& read) {
            setpointRead(target, read, format);
        });
    return true;
}

void SensorDeviceCommands::setpointRead(const ChannelTarget& target,
                                        const ChannelRegisterResult& read,
                                        const comm::ValueTextFormat& format)
{
    if (portFailed(read))
        return;
    // The register value is scaled with target.mas and formatted as the prompt's preset.
    const auto current = SetpointWrite::valueOf(read, target.mas);
    const QString preset = SetpointWrite::presetText(current, format, m_lang.text(u"No_sig"));
    const QPointer<SensorDeviceCommands> alive(this);
    const auto typed =
        m_prompts.text(m_parent, SetpointWrite::caption(target, m_lang.text(u"Set_point")),
                       m_lang.text(u"New_SP"), preset);
    if (!alive)
        return; // the window went while the question was open: nothing is written
    // A cancelled prompt ends the command without writing anything.
    if (!typed) {
        finish();
        return;
    }
    const auto raw = SetpointWrite::rawFor(SetpointWrite::parseTyped(*typed), target.mas);
    // A typed text with no raw register value is refused: setpointRefused tells the panel, the
    // user gets Bad_SP, and nothing is written.
    if (!raw) {
        emit setpointRefused(target.sensorIndex);
        if (inform(m_lang.text(u"Bad_SP")))
            finish();
        return;
    }
    auto result = std::make_shared<ChannelRegisterResult>();
    auto job =
        ChannelRegisterJobs::write(target, SetpointWrite::registerBase(target), *raw, result);
    run(std::move(job), result, [this, target, format](const ChannelRegisterResult& written) {
        if (portFailed(written))
            return;
        // On success, the text shown is the value the device reported back in written.value,
        // formatted with the sensor's decimals, not the text the user typed.
        const bool ok = written.good();
        const QString text =
            ok ? comm::ValueText::fixed(SetpointWrite::valueOfRaw(*written.value, target.mas),
                                        format.decimals, format.significantDigits,
                                        format.decimalSeparator)
               : QString();
        emit setpointWritten(target.sensorIndex, ok, text);
        // A failure is shown as a warning; finish() runs only if this object outlived that
        // message.
        if (ok || tellFailure(written))
            finish();
    });
}

bool SensorDeviceCommands::changeAlarm(const StationSnapshot& snapshot, int sensorIndex)
{
    if (busy())
        return false;
    auto target = ChannelTarget::of(snapshot.devices, snapshot.sensors, sensorIndex);
    if (!target)
        return false;
    auto result = std::make_shared<ChannelRegisterResult>();
    auto job = ChannelRegisterJobs::read(*target, AlarmType::registerBase(*target), result);
    m_asking = true;
    run(std::move(job), result,
        [this, target = *target](const ChannelRegisterResult& read) { alarmRead(target, read); });
    return true;
}

void SensorDeviceCommands::alarmRead(const ChannelTarget& target, const ChannelRegisterResult& read)
{
    if (portFailed(read))
        return;
    const auto current = AlarmType::choiceOf(read);
    // When the current alarm type cannot be read, the command ends after an explanation and no
    // question is asked.
    if (!current) {
        if (inform(core::withLineFeeds(AlarmType::unreadableText(target, m_lang.table()))))
            finish();
        return;
    }
    const QPointer<SensorDeviceCommands> alive(this);
    const auto chosen =
        m_prompts.choice(m_parent, m_lang.text(u"Choose"), m_lang.text(u"TForm1.N28.Caption"),
                         AlarmType::choices(m_lang.table()), *current);
    if (!alive)
        return; // the window went while the question was open: nothing is written
    // A cancelled choice, or a negative index, writes nothing.
    if (!chosen || *chosen < 0) {
        finish();
        return;
    }
    auto result = std::make_shared<ChannelRegisterResult>();
    // The chosen index itself is the raw register value written.
    auto job = ChannelRegisterJobs::write(target, AlarmType::registerBase(target),
                                          static_cast<quint16>(*chosen), result);
    run(std::move(job), result,
        [this, target, choice = *chosen](const ChannelRegisterResult& written) {
            if (portFailed(written))
                return;
            // The power column text is derived from the written result and the choice; no separate
            // failure message is shown here.
            emit alarmWritten(target.sensorIndex,
                              AlarmType::columnText(written, choice, m_lang.table()));
            finish();
        });
}

} // namespace vostrand::acquisition::ui
