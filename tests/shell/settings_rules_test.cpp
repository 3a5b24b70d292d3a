/*
 * Checks the settings window's rules: the polling period advice estimated from devices, sensors
 * and read options, and the reply wait advice. It also covers the storage period's parsing,
 * stepping and storage choices, and the password lock with its window state. The last cases check
 * small rules for the request log, listen addresses, ports and colours. The helpers build minimal
 * device, sensor, table and settings values, so each case sets only what it tests.
 */
#include "core/device_table.h"
#include "core/sensor_table.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "shell/polling_period_advice.h"
#include "shell/settings_lock.h"
#include "shell/settings_window_rules.h"
#include "shell/storage_period.h"

#include <gtest/gtest.h>

#include <QHostAddress>

namespace vostrand::shell {
namespace {

core::DeviceRecord device(const char* address, qint16 channels = 1, qint16 regtype = 0)
{
    // Only address, channel count and regulator type are set; the other fields keep the record's
    // defaults.
    core::DeviceRecord record;
    record.NetAdress = QString::fromLatin1(address);
    record.Canals = channels;
    record.Regtype = regtype;
    return record;
}

core::SensorRecord sensor(const char* adr, bool active, qint16 can = 0)
{
    core::SensorRecord record;
    record.Adr = QString::fromLatin1(adr);
    record.Aktiv = active;
    record.Can = can;
    return record;
}

core::DeviceTable devices(int count, qint16 channels = 1, qint16 regtype = 0)
{
    // Addresses are the index in two-digit upper-case hex, so 1 gives "01" and 10 gives "0A", and
    // each append is expected to succeed.
    core::DeviceTable table;
    for (int i = 1; i <= count; ++i)
        EXPECT_TRUE(table.append(
            device(qPrintable(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper()),
                   channels, regtype)));
    return table;
}

core::Settings settings(int period, int waitMs, bool sp, bool pw, bool programs = false)
{
    // Settings with an empty path, holding the five keys that these tests vary.
    core::Settings result{QString()};
    result.set(core::SettingKey::PollingPeriod, period);
    result.set(core::SettingKey::ReplyTimeout, waitMs);
    result.set(core::SettingKey::ReadSetpoint, sp);
    result.set(core::SettingKey::ReadPower, pw);
    result.set(core::SettingKey::ReadProgramState, programs);
    return result;
}

TEST(PollingPeriodAdvice, tenDevicesWithSetpointsAtThreeSecondsIsRed)
{
    // An empty sensor table counts every device: 10 × 300 ms is 3 s, doubled to 6 for setpoints,
    // against a period of 3 s.
    const PollingPeriodAdvice advice =
        advisePollingPeriod(devices(10), core::SensorTable{}, settings(3, 300, true, false));
    EXPECT_EQ(advice.estimatedCycleS, 6);
    EXPECT_EQ(advice.field.level, AdviceLevel::Danger);
    EXPECT_EQ(advice.field.hintConstant, QStringLiteral("Atten2"));
    // 86400 seconds a day over a 3 s period.
    EXPECT_EQ(advice.recordsPerDay, 28800);
}

TEST(PollingPeriodAdvice, levelsFollowTheEstimate)
{
    struct Case
    {
        int period;
        bool sp;
        bool pw;
        AdviceLevel level;
        int estimate;
    };
    // 10 devices × 300 ms = 3 s per read kind.
    const Case cases[] = {
        {4, false, false, AdviceLevel::Danger, 3},    // 4.5 > 4
        {5, false, false, AdviceLevel::Attention, 3}, // 6 > 5, 4.5 ≤ 5
        {6, false, false, AdviceLevel::Fine, 3},      // 6 > 6 is false
        {30, true, true, AdviceLevel::Fine, 12},      // doubled twice
        {20, true, true, AdviceLevel::Attention, 12},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh device table.
        const PollingPeriodAdvice advice = advisePollingPeriod(devices(10), core::SensorTable{},
                                                               settings(c.period, 300, c.sp, c.pw));
        EXPECT_EQ(advice.field.level, c.level) << "period " << c.period;
        EXPECT_EQ(advice.estimatedCycleS, c.estimate) << "period " << c.period;
    }
}

TEST(PollingPeriodAdvice, countsOnlyDevicesWithAnActiveSensor)
{
    // Devices 01 and 03 have active sensors, 02's sensor is inactive, and 04 and 05 have none; the
    // two sensors on 03 count that device once.
    core::SensorTable sensors;
    EXPECT_TRUE(sensors.append(sensor("01", true)));
    EXPECT_TRUE(sensors.append(sensor("02", false)));
    EXPECT_TRUE(sensors.append(sensor("03", true)));
    EXPECT_TRUE(sensors.append(sensor("03", true, 1)));
    // Two polled devices × 1000 ms.
    const PollingPeriodAdvice advice =
        advisePollingPeriod(devices(5), sensors, settings(10, 1000, false, false));
    EXPECT_EQ(advice.estimatedCycleS, 2);
    EXPECT_EQ(advice.field.level, AdviceLevel::Fine);
}

TEST(PollingPeriodAdvice, estimateIsAtLeastOneSecondAndProgramChannelsAddTime)
{
    // One device at 100 ms rounds to 0 s, raised to 1.
    EXPECT_EQ(advisePollingPeriod(devices(1), core::SensorTable{}, settings(1, 100, false, false))
                  .estimatedCycleS,
              1);
    // Two program regulators of 8 channels: 16 × 0.1 s on top of round(0.6) = 1 → 2.6 → 3.
    const core::DeviceTable regulators = devices(2, 8, core::DeviceRecord::kProgramRegulator);
    EXPECT_EQ(
        advisePollingPeriod(regulators, core::SensorTable{}, settings(10, 300, false, false, true))
            .estimatedCycleS,
        3);
    // With ReadProgramState off, the program channels add nothing and the estimate falls back to
    // 1.
    EXPECT_EQ(
        advisePollingPeriod(regulators, core::SensorTable{}, settings(10, 300, false, false, false))
            .estimatedCycleS,
        1);
}

TEST(ReplyWaitAdvice, thresholds)
{
    // 300 and 400 ms are fine, 500 gets a warning hint, 200 gets the "Atten" hint and 100 is
    // Danger.
    EXPECT_EQ(adviseReplyWait(300).level, AdviceLevel::Fine);
    EXPECT_EQ(adviseReplyWait(400).level, AdviceLevel::Fine);
    // The hint is a key into TextTable and is turned into text here.
    EXPECT_EQ(core::TextTable().text(adviseReplyWait(500).hintConstant),
              QStringLiteral("Это МНОГО!"));
    EXPECT_EQ(adviseReplyWait(200).hintConstant, QStringLiteral("Atten"));
    EXPECT_EQ(adviseReplyWait(100).level, AdviceLevel::Danger);
}

TEST(StoragePeriod, typedTextRoundsToAMultipleOfThePollingPeriod)
{
    struct Case
    {
        const char* typed;
        std::optional<int> period;
    };
    // With a 10 s polling period, values round down to a multiple (95 gives 90) and never fall
    // below one period (5 and 0 give 10). Blanks around the number are trimmed, and empty,
    // exponent and negative input is rejected. An overflowing number becomes 2147483640, the
    // largest multiple of 10 that fits in an int.
    const Case cases[] = {
        {"95", 90},
        {"5", 10},
        {"0", 10},
        {"10", 10},
        {" 120 ", 120},
        {"", std::nullopt},
        {"1e3", std::nullopt},
        {"-20", std::nullopt},
        {"99999999999999999999", 2147483640},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoragePeriod::parse(QString::fromLatin1(c.typed), 10), c.period) << c.typed;
}

TEST(StoragePeriod, stepsKeysAndShownValue)
{
    // Steps move by one polling period; 95 steps down to 80, so it is taken as 90 first.
    EXPECT_EQ(StoragePeriod::step(90, 1, 10), 100);
    EXPECT_EQ(StoragePeriod::step(10, -1, 10), 10); // never below one period
    EXPECT_EQ(StoragePeriod::step(95, -1, 10), 80);
    // A period of zero is shown as the second argument; any other period is shown as itself.
    EXPECT_EQ(StoragePeriod::shown(0, 3), 3);
    EXPECT_EQ(StoragePeriod::shown(61, 3), 61);
    EXPECT_EQ(StoragePeriod::classify(u'+'), StoragePeriod::Key::Increase);
    EXPECT_EQ(StoragePeriod::classify(u'-'), StoragePeriod::Key::Decrease);
    EXPECT_EQ(StoragePeriod::classify(u'7'), StoragePeriod::Key::Digit);
    EXPECT_EQ(StoragePeriod::classify(u'a'), StoragePeriod::Key::Ignored);
}

// Storage on with no sensor marked stores nothing: the window says so until one is marked.
TEST(StoragePeriod, storageOnWithNoSensorMarkedStoresNothingUntilAllAreMarked)
{
    // Three settings that differ only in whether storage is on and whether current values are
    // added.
    core::Settings on{QString()};
    on.set(core::SettingKey::DatabaseOn, true);
    on.set(core::SettingKey::DatabaseAddCurrent, true);
    core::Settings namesOnly = on;
    namesOnly.set(core::SettingKey::DatabaseAddCurrent, false);
    core::Settings off = on;
    off.set(core::SettingKey::DatabaseOn, false);

    core::SensorTable sensors;
    EXPECT_FALSE(storesNoSensor(on, sensors)); // nothing to mark yet
    EXPECT_TRUE(sensors.append(sensor("01", true, 0)));
    EXPECT_TRUE(sensors.append(sensor("01", true, 1)));
    // With two active sensors not yet marked for storage, the warning holds only while both
    // storage switches are on.
    EXPECT_TRUE(storesNoSensor(on, sensors));
    EXPECT_FALSE(storesNoSensor(namesOnly, sensors));
    EXPECT_FALSE(storesNoSensor(off, sensors));
    // Marks every sensor in the table for storage.
    markAllStored(sensors);
    EXPECT_TRUE(sensors.at(0).AktivBase && sensors.at(1).AktivBase);
    EXPECT_FALSE(storesNoSensor(on, sensors));
}

TEST(StoragePeriod, choicesAreStoredOnlyIntoTheSameSensor)
{
    core::SensorTable sensors;
    EXPECT_TRUE(sensors.append(sensor("01", true, 0)));
    EXPECT_TRUE(sensors.append(sensor("01", true, 1)));
    // Each choice starts at the period passed in, 5, for a sensor whose own period is 0.
    std::vector<StoragePeriodChoice> choices = storagePeriodChoices(sensors, 5);
    ASSERT_EQ(choices.size(), 2U);
    EXPECT_EQ(choices[0].period, 5);
    choices[0].period = 60;
    choices[0].stored = true;
    choices[1].period = 30;
    // The second sensor was replaced while the dialog was open.
    sensors.replace(1, sensor("02", true, 0));
    // A choice applies only to the sensor it was made for, so the replacement keeps period 0 and
    // the second choice is dropped.
    applyStoragePeriods(sensors, choices);
    EXPECT_EQ(sensors.at(0).Period, 60);
    EXPECT_TRUE(sensors.at(0).AktivBase);
    EXPECT_EQ(sensors.at(1).Period, 0);
}

TEST(SettingsLock, passwordIsAskedOnlyWhenSetAndProtectionIsOn)
{
    core::Settings settings{QString()};
    // A fresh configuration has neither a password nor protection.
    EXPECT_FALSE(SettingsLock::passwordRequired(settings));
    settings.set(core::SettingKey::PasswordLockOn, true);
    // Protection that is on without a password still asks for nothing.
    EXPECT_FALSE(SettingsLock::passwordRequired(settings));
    ASSERT_EQ(SettingsLock::confirmNewPassword(settings, QStringLiteral("сезам"),
                                               QStringLiteral("сезам")),
              PasswordChange::Set);
    EXPECT_TRUE(SettingsLock::passwordRequired(settings));
    EXPECT_NE(settings.storedPassword(), QStringLiteral("сезам"));
    EXPECT_FALSE(settings.storedPassword().contains(QStringLiteral("сезам")));
    EXPECT_TRUE(SettingsLock::passwordMatches(settings, QStringLiteral("сезам")));
    // Matching is case-sensitive.
    EXPECT_FALSE(SettingsLock::passwordMatches(settings, QStringLiteral("Сезам")));
    // Protection cannot be switched off any more.
    EXPECT_FALSE(settings.value(core::SettingKey::PasswordLockSwitchable).toBool());
}

TEST(SettingsLock, changingThePassword)
{
    core::Settings settings{QString()};
    settings.set(core::SettingKey::PasswordLockOn, true);
    // No password yet: the old one is not asked.
    EXPECT_EQ(SettingsLock::checkOldPassword(settings, std::nullopt), PasswordChange::Set);
    // An unconfirmed first password clears the protection switch.
    EXPECT_EQ(SettingsLock::confirmNewPassword(settings, QStringLiteral("a"), QStringLiteral("b")),
              PasswordChange::NotConfirmed);
    // Both the switch and the password are left off.
    EXPECT_FALSE(settings.passwordLockOn());
    EXPECT_FALSE(SettingsLock::hasPassword(settings));

    settings.set(core::SettingKey::PasswordLockOn, true);
    // An empty password, even confirmed twice, is refused.
    EXPECT_EQ(SettingsLock::confirmNewPassword(settings, QString(), QString()),
              PasswordChange::NotConfirmed);
    ASSERT_EQ(
        SettingsLock::confirmNewPassword(settings, QStringLiteral("one"), QStringLiteral("one")),
        PasswordChange::Set);
    // Once a password exists, a cancelled old-password prompt gives OldCancelled and a wrong entry
    // gives OldWrong.
    EXPECT_EQ(SettingsLock::checkOldPassword(settings, std::nullopt), PasswordChange::OldCancelled);
    EXPECT_EQ(SettingsLock::checkOldPassword(settings, QStringLiteral("two")),
              PasswordChange::OldWrong);
    EXPECT_EQ(SettingsLock::checkOldPassword(settings, QStringLiteral("one")), PasswordChange::Set);
    // A cancelled repetition keeps the old password and the switch.
    EXPECT_EQ(SettingsLock::confirmNewPassword(settings, QStringLiteral("two"), std::nullopt),
              PasswordChange::NotConfirmed);
    EXPECT_TRUE(SettingsLock::passwordMatches(settings, QStringLiteral("one")));
    EXPECT_TRUE(settings.passwordLockOn());
    // Cancelling the first entry of a new password gives NewCancelled.
    EXPECT_EQ(SettingsLock::confirmNewPassword(settings, std::nullopt, std::nullopt),
              PasswordChange::NewCancelled);
}

TEST(SettingsLock, plainPasswordOfAnOlderConfigurationStillUnlocks)
{
    core::Settings settings{QString()};
    // The password is stored under the plain Password key, as older configurations hold it.
    settings.set(core::SettingKey::Password, QStringLiteral("old"));
    settings.set(core::SettingKey::PasswordLockOn, true);
    EXPECT_TRUE(SettingsLock::passwordMatches(settings, QStringLiteral("old")));
    // An empty entry does not match.
    EXPECT_FALSE(SettingsLock::passwordMatches(settings, QStringLiteral("")));
}

TEST(SettingsLock, lockedWindowKeepsOnlyTheStoragePage)
{
    // When locked, the caption changes and only the storage page stays usable.
    const SettingsWindowLock locked = SettingsLock::windowState(true, core::TextTable());
    EXPECT_EQ(locked.caption, QStringLiteral("Настройки закреплены"));
    EXPECT_TRUE(locked.storagePage);
    EXPECT_FALSE(locked.pollingPage || locked.viewPage || locked.serverPage || locked.dataSource);
    const SettingsWindowLock open = SettingsLock::windowState(false, core::TextTable());
    EXPECT_EQ(open.caption, QStringLiteral("Настройки:"));
    EXPECT_TRUE(open.pollingPage && open.viewPage && open.serverPage && open.dataSource);
}

TEST(SettingsWindowRules, requestLogIsClearedOncePastSevenLines)
{
    // Starts empty; after two batches of four lines the log holds eight.
    QStringList memo;
    appendRequestLog(
        memo, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    appendRequestLog(
        memo, {QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")});
    EXPECT_EQ(memo.size(), 8);
    // With more than seven lines the log is cleared before the new lines are added, so only i and
    // j remain.
    appendRequestLog(memo, {QStringLiteral("i"), QStringLiteral("j")});
    EXPECT_EQ(memo, (QStringList{QStringLiteral("i"), QStringLiteral("j")}));
}

TEST(SettingsWindowRules, sourcesAddressesPortsAndColours)
{
    EXPECT_EQ(replyDelaysEnabled(core::DataSource::Devices), true);
    EXPECT_EQ(replyDelaysEnabled(core::DataSource::Server), false);
    // For no source the delays keep their current state, which nullopt stands for.
    EXPECT_EQ(replyDelaysEnabled(core::DataSource::None), std::nullopt);
    EXPECT_TRUE(serverSourceStopsLocalServer(core::DataSource::Server));
    EXPECT_FALSE(serverSourceStopsLocalServer(core::DataSource::None));

    // No addresses gives the loopback; IPv6 addresses are left out and duplicates are kept once.
    EXPECT_EQ(listenAddresses({}), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(listenAddresses({QHostAddress(QStringLiteral("::1")),
                               QHostAddress(QStringLiteral("192.168.1.5")),
                               QHostAddress(QStringLiteral("192.168.1.5"))}),
              QStringList{QStringLiteral("192.168.1.5")});

    // Valid ports run from 1 to 65535; zero, overflow and non-digits give nullopt.
    EXPECT_EQ(serverPort(QStringLiteral("5000")), quint16{5000});
    EXPECT_EQ(serverPort(QStringLiteral("0")), std::nullopt);
    EXPECT_EQ(serverPort(QStringLiteral("65536")), std::nullopt);
    EXPECT_EQ(serverPort(QStringLiteral("50a")), std::nullopt);

    // The stored value holds red in the lowest byte and blue in the highest, so 0x808000 is red 0,
    // green 0x80 and blue 0x80; storedFromRgb reverses the split.
    const Rgb rgb = rgbFromStored(0x808000);
    EXPECT_EQ(rgb.red, 0x00);
    EXPECT_EQ(rgb.green, 0x80);
    EXPECT_EQ(rgb.blue, 0x80);
    EXPECT_EQ(storedFromRgb(rgb), 0x808000);
}

} // namespace
} // namespace vostrand::shell
