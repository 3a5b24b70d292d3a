#pragma once

#include "core/setting_key.h"

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

namespace vostrand::core {

// How a setting is stored: integers as 32-bit values, booleans as 0/1, texts as strings,
// date-times and other 8-byte values as the bytes of a double.
enum class SettingType
{
    Integer,
    Boolean,
    String,
    Double,
};

// One persisted setting: the control's persisted name, its type, default and range.
struct SettingDefinition
{
    SettingKey key;
    QString name; // persisted name, e.g. "SpinEdit4G.Value"
    SettingType type;
    // Integer settings hold int, Boolean bool, String QString, Double double.
    QVariant defaultValue;
    // Integers only; a missing bound means the 32-bit limit.
    std::optional<qint64> minimum;
    std::optional<qint64> maximum;
    // Paths below the user's documents folder: when the folder is known the default is
    // documents folder + "/" + this, otherwise `defaultValue`. Empty for other settings.
    QString belowDocuments;
    // The object name of the settings window's control, when it is not the persisted name up
    // to its first dot ("SpinEdit4G" for "SpinEdit4G.Value").
    QString control = {};

    QString controlName() const;
};

// The outcome of setting a value: whether it was taken, and why not or how it was changed.
struct SettingChange
{
    bool accepted = false;
    bool clamped = false;
    QString message;
};

// Where the polling takes its data from (`RS_or_TCP`).
enum class DataSource
{
    None = -1, // no source chosen at the first start: files only
    Devices = 0,
    Server = 1,
};

// Every setting of the settings window and the main window, each kept under its persisted
// name with its default and range. GUI-free; readable accessors for code.
class Settings
{
public:
    // `documentsFolder` seeds the defaults that live below the user's documents folder; empty
    // when the folder is unknown (those defaults then stay as the window shows them).
    explicit Settings(const QString& documentsFolder);

    // In the order of SettingKey.
    static const std::vector<SettingDefinition>& definitions();
    static const SettingDefinition& definition(SettingKey key);
    // By persisted name, compared without regard to case (the configuration file and the
    // command line); null when unknown.
    static const SettingDefinition* find(QStringView name);

    QVariant value(SettingKey key) const;
    // The default of this instance (paths resolved against the documents folder).
    QVariant defaultValue(SettingKey key) const;
    // True once a value has been taken for the setting: the window position has no fixed
    // default and is placed by the main window unless one was stored.
    bool hasBeenSet(SettingKey key) const;

    // Converts the value to the setting's type and brings integers into range (clamped).
    // Accepts what a configuration store hands over: numbers, booleans, texts ("5", "true"),
    // and for Double settings also the 8 raw little-endian bytes of a double (QByteArray) or
    // a QTime (as a day fraction). A value that cannot be converted is refused, old value kept.
    SettingChange set(SettingKey key, const QVariant& value);
    // For the command line: parses `text` for the setting's type; refuses unparsable text and
    // values out of range (nothing is changed then). Booleans take true/false, 1/0, yes/no,
    // on/off; doubles a dot or a comma.
    SettingChange setFromText(SettingKey key, const QString& text);
    // The value as the command line prints it: "true"/"false", decimal integers, doubles with
    // enough digits to read back the same value, strings as they are.
    QString text(SettingKey key) const;

    // The same by persisted name, for the configuration file and the command line; unknown
    // names are refused (or give a null value / empty text).
    QVariant valueByName(QStringView name) const;
    SettingChange setByName(QStringView name, const QVariant& value);
    SettingChange setFromTextByName(QStringView name, const QString& text);
    QString textByName(QStringView name) const;

    // Password helpers for `Parole`: a salted SHA-256 stored as "sha256$<salt hex>$<digest hex>".
    static QString hashPassword(const QString& password);
    // Also accepts a plain-text password kept by an older configuration (exact comparison).
    static bool passwordMatches(const QString& stored, const QString& attempt);

    // Polling.
    int pollingPeriodS() const { return intValue(SettingKey::PollingPeriod); }
    int diskWritePeriodS() const { return intValue(SettingKey::DiskWritePeriod); }
    int replyTimeoutMs() const { return intValue(SettingKey::ReplyTimeout); }
    int delayAfterReplyMs() const { return intValue(SettingKey::DelayAfterReply); }
    int failedPollLimit() const
    {
        return intValue(SettingKey::FailedPollLimit);
    } // 0: never switch off
    int serviceZone() const { return intValue(SettingKey::ServiceZone); }
    bool readSetpoint() const { return boolValue(SettingKey::ReadSetpoint); }
    bool readPower() const { return boolValue(SettingKey::ReadPower); }
    bool readProgramState() const { return boolValue(SettingKey::ReadProgramState); }
    bool autoRun() const { return boolValue(SettingKey::AutoRun); }
    DataSource dataSource() const
    {
        return static_cast<DataSource>(intValue(SettingKey::DataSource));
    }
    QString serialPortName() const { return stringValue(SettingKey::SerialPort); }
    std::optional<qint32> serialBaudRate() const;

    // Storage.
    bool writeDataFiles() const { return boolValue(SettingKey::WriteDataFiles); }
    QString dataFolder() const { return stringValue(SettingKey::DataFolder); }
    int filePeriodIndex() const { return intValue(SettingKey::FilePeriod); }
    QTime newFileStartTime() const; // time of day of `StFilTime`
    bool askFileNameEachRun() const { return boolValue(SettingKey::AskFileNameEachRun); }
    bool monthSubfolders() const { return boolValue(SettingKey::MonthSubfolders); }
    bool databaseOn() const { return boolValue(SettingKey::DatabaseOn); }
    QString databaseFile() const { return stringValue(SettingKey::DatabaseFile); }
    bool databaseAddCurrent() const { return boolValue(SettingKey::DatabaseAddCurrent); }
    bool keepMergedArchive() const { return boolValue(SettingKey::KeepMergedArchive); }
    bool correctDeviceClocks() const { return boolValue(SettingKey::CorrectDeviceClocks); }
    bool logArchiveLoads() const { return boolValue(SettingKey::LogArchiveLoads); }

    // View.
    int significantDigits() const { return intValue(SettingKey::SignificantDigits); }
    int decimals() const { return intValue(SettingKey::Decimals); }
    int languageIndex() const { return intValue(SettingKey::Language); }
    int gapMinutes() const { return intValue(SettingKey::GapMinutes); }
    int timeAxisHours() const { return intValue(SettingKey::TimeAxisHours); }
    bool recordersVertical() const { return boolValue(SettingKey::RecordersVertical); }

    // Server, client and other.
    bool tcpServerOn() const { return boolValue(SettingKey::ServerOn); }
    std::optional<quint16> tcpServerPort() const { return portValue(SettingKey::ServerPort); }
    QString tcpServerAddress() const { return stringValue(SettingKey::ServerAddress); }
    QString clientServerIp() const { return stringValue(SettingKey::SourceServerAddress); }
    std::optional<quint16> clientServerPort() const
    {
        return portValue(SettingKey::SourceServerPort);
    }
    QString exportTemplate() const { return stringValue(SettingKey::ExportTemplate); }
    bool exportHeaders() const { return boolValue(SettingKey::ExportHeaders); }
    int exportStartRow() const { return intValue(SettingKey::ExportStartRow); }
    bool settingsLocked() const { return boolValue(SettingKey::SettingsLocked); }
    bool passwordLockOn() const { return boolValue(SettingKey::PasswordLockOn); }
    QString storedPassword() const { return stringValue(SettingKey::Password); }
    std::optional<int> settingsWindowTop() const
    {
        return storedInt(SettingKey::SettingsWindowTop);
    }
    std::optional<int> settingsWindowLeft() const
    {
        return storedInt(SettingKey::SettingsWindowLeft);
    }

    // Publishing to an MQTT broker.
    bool publishOn() const { return boolValue(SettingKey::PublishOn); }
    QString publishUrl() const { return stringValue(SettingKey::PublishUrl); }
    QString publishCaFile() const { return stringValue(SettingKey::PublishCaFile); }
    QString publishClientId() const { return stringValue(SettingKey::PublishClientId); }
    QString publishUser() const { return stringValue(SettingKey::PublishUser); }
    int publishQos() const { return intValue(SettingKey::PublishQos); }
    QString publishPrefix() const { return stringValue(SettingKey::PublishPrefix); }
    int publishQueue() const { return intValue(SettingKey::PublishQueue); }
    bool publishSetpoint() const { return boolValue(SettingKey::PublishSetpoint); }
    bool publishPower() const { return boolValue(SettingKey::PublishPower); }

private:
    static std::size_t indexOf(SettingKey key) { return static_cast<std::size_t>(key); }
    int intValue(SettingKey key) const;
    bool boolValue(SettingKey key) const;
    QString stringValue(SettingKey key) const;
    std::optional<quint16> portValue(SettingKey key) const;
    std::optional<int> storedInt(SettingKey key) const;
    SettingChange store(std::size_t index, const QVariant& converted, bool clamped);

    std::vector<QVariant> m_values;   // parallel to definitions()
    std::vector<QVariant> m_defaults; // parallel to definitions()
    std::vector<bool> m_set;          // parallel to definitions()
};

} // namespace vostrand::core
