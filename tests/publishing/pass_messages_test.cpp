#include "acquisition/pass_consumer.h"
#include "polling_fixture.h"
#include "publishing/pass_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace vostrand::publishing {
namespace {

using acquisition::PollingFixture;

// What the publishing consumer builds after each recorded pass, kept with the pass's line.
struct Built : acquisition::PassConsumer
{
    PassMessages::Options options;
    std::vector<std::vector<MqttMessage>> passes;
    std::vector<QString> lines;
    void passRecorded(const acquisition::RecordedPass& pass) override
    {
        passes.push_back(
            PassMessages::build(pass.station, pass.recordTime, qint64(passes.size()) + 1, options));
        lines.push_back(pass.recordLine);
    }
};

QJsonObject parsed(const QByteArray& payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.toStdString();
    return document.object();
}

// A value as the data file writes it: "X" for null.
QString fileText(const QJsonValue& value)
{
    if (value.isNull())
        return QStringLiteral("X");
    return QString::number(value.toDouble(), 'f', 1);
}

class PassMessagesTest : public PollingFixture
{};

TEST_F(PassMessagesTest, valuesOfEveryActiveSensorAreTheDataFileLinesOfTheSamePass)
{
    addDevice(1, 2);
    addDevice(10, 2);
    m_exchanges.scripts[1].power = core::ExchangeStatus::NoReply;
    m_exchanges.scripts[1].signalValues = {-15, 32767};
    addMathDevice({QStringLiteral("(t1.1+t1.2)/2")});
    m_station.sensors().edit(1, [](core::SensorRecord& s) { s.Aktiv = false; });
    m_station.sensors().edit(2, [](core::SensorRecord& s) {
        s.Name = QStringLiteral("Зона \"А\"/#1");
        s.Dimension = QStringLiteral("°C");
    });
    Built built;
    built.options.prefix = QStringLiteral("vostrand/hall");
    cycle().recording().addConsumer(built);
    start();
    pass();
    pass();

    ASSERT_EQ(built.passes.size(), 2u);
    for (std::size_t p = 0; p < built.passes.size(); ++p) {
        const std::vector<MqttMessage>& messages = built.passes[p];
        // Sensors 1.1, 10.1, 10.2, 255.1 and the pass; 1.2 is switched off.
        ASSERT_EQ(messages.size(), 5u);
        const QStringList groups =
            built.lines[p].split(QLatin1Char('^'), Qt::SkipEmptyParts).mid(1);
        ASSERT_EQ(groups.size(), 4);
        const QJsonObject pass = parsed(messages.back().payload);
        EXPECT_EQ(messages.back().topic, QByteArray("vostrand/hall/pass"));
        EXPECT_EQ(pass[QStringLiteral("pass")].toInt(), int(p) + 1);
        const QJsonArray inPass = pass[QStringLiteral("sensors")].toArray();
        ASSERT_EQ(inPass.size(), 4);
        for (int s = 0; s < 4; ++s) {
            const QJsonObject sensor = parsed(messages[std::size_t(s)].payload);
            const QStringList tokens = groups[s].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString address = tokens[0];
            EXPECT_EQ(messages[std::size_t(s)].topic,
                      "vostrand/hall/" + address.toLatin1().replace('.', '/'));
            EXPECT_EQ(sensor[QStringLiteral("address")].toString(), address);
            EXPECT_EQ(QStringList({address, fileText(sensor[QStringLiteral("value")]),
                                   fileText(sensor[QStringLiteral("setpoint")]),
                                   fileText(sensor[QStringLiteral("power")])}),
                      tokens);
            const QDateTime passTime(QDate(2026, 12, 10), QTime(9, 5, 7 + 3 * int(p)));
            EXPECT_EQ(sensor[QStringLiteral("time")].toString().toLatin1(),
                      PassMessages::isoTime(passTime));
            // The pass holds the same objects without their time.
            QJsonObject withoutTime = sensor;
            withoutTime.remove(QStringLiteral("time"));
            EXPECT_EQ(inPass[s].toObject(), withoutTime);
        }
    }
    const QJsonObject quoted = parsed(built.passes[0][1].payload);
    EXPECT_EQ(quoted[QStringLiteral("sensor")].toString(), QStringLiteral("Зона \"А\"/#1"));
    EXPECT_EQ(quoted[QStringLiteral("device")].toString(), QStringLiteral("Печь 10"));
    EXPECT_EQ(quoted[QStringLiteral("unit")].toString(), QStringLiteral("°C"));
    EXPECT_EQ(quoted[QStringLiteral("state")].toString(), QStringLiteral("ok"));
    // Only a program regulator's channel tells its program.
    EXPECT_FALSE(quoted.contains(QStringLiteral("program")));
}

TEST_F(PassMessagesTest, setpointAndPowerAreLeftOutWhenNotWanted)
{
    addDevice(1, 1);
    Built built;
    built.options.setpoint = false;
    built.options.power = false;
    cycle().recording().addConsumer(built);
    start();
    pass();
    ASSERT_EQ(built.passes.size(), 1u);
    const QJsonObject sensor = parsed(built.passes[0][0].payload);
    EXPECT_TRUE(sensor.contains(QStringLiteral("value")));
    EXPECT_FALSE(sensor.contains(QStringLiteral("setpoint")));
    EXPECT_FALSE(sensor.contains(QStringLiteral("power")));
}

TEST(PassMessagesText, timesCarryTheirOffsetAndStringsAreEscaped)
{
    const QDateTime moscow(QDate(2026, 12, 14), QTime(9, 5, 7), QTimeZone(3 * 3600));
    EXPECT_EQ(PassMessages::isoTime(moscow), QByteArray("2026-12-14T09:05:07+03:00"));
    const QDateTime west(QDate(2026, 12, 14), QTime(1, 0), QTimeZone(-(3 * 3600 + 1800)));
    EXPECT_EQ(PassMessages::isoTime(west), QByteArray("2026-12-14T01:00:00-03:30"));
    EXPECT_EQ(PassMessages::jsonString(u"a\"b\\c\nd\u0001"),
              QByteArray("\"a\\\"b\\\\c\\u000ad\\u0001\""));
    EXPECT_EQ(PassMessages::jsonNumber(QStringLiteral("1.2E-3")), QByteArray("1.2E-3"));
    EXPECT_EQ(PassMessages::jsonNumber(QStringLiteral("INF")), QByteArray("null"));
    EXPECT_EQ(PassMessages::jsonNumber(std::nullopt), QByteArray("null"));
}

} // namespace
} // namespace vostrand::publishing
