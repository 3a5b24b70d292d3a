#include "core/broker_url.h"
#include "core/credential_file.h"
#include "publishing/topic_name.h"

#include <gtest/gtest.h>
#include <string_view>

#include <QFile>
#include <QTemporaryDir>

namespace vostrand::publishing {
namespace {

TEST(TopicNameTest, levelsNeverCarryWhatMqttGivesMeaningTo)
{
    const struct
    {
        std::u16string_view text;
        std::u16string_view level;
    } cases[] = {
        {u"furnace-hall", u"furnace-hall"},
        {u"a/b", u"a_b"},
        {u"+", u"_"},
        {u"zone#1", u"zone_1"},
        {u"", u"_"},
        {u"tab\there", u"tab_here"},
        {std::u16string_view(u"nul\u0000x", 5), u"nul_x"},
        {u"del\u007f", u"del_"},
        {u"Печь 1 °C", u"Печь 1 °C"},
        {u"$SYS", u"$SYS"}, // a level inside a topic may begin with '$'
    };
    for (const auto& c : cases)
        EXPECT_EQ(TopicName::level(QStringView(c.text)), QStringView(c.level).toString())
            << QStringView(c.text).toString().toStdString();
}

TEST(TopicNameTest, prefixKeepsItsLevelsAndLosesEmptyOnesAndTheBrokersDollar)
{
    const struct
    {
        const char* text;
        const char* prefix;
    } cases[] = {
        {"vostrand/furnace-hall", "vostrand/furnace-hall"},
        {"/vostrand//hall/", "vostrand/hall"},
        {" plant / line 2 ", "plant/line 2"},
        {"plant/+/#", "plant/_/_"},
        {"$SYS/broker", "_SYS/broker"},
        {"", "vostrand"},
        {"///", "vostrand"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TopicName::prefix(QString::fromUtf8(c.text)), QString::fromUtf8(c.prefix))
            << c.text;
    EXPECT_EQ(TopicName::prefix(QString(40000, u'a')), QStringLiteral("vostrand"));
    EXPECT_EQ(
        TopicName::join(QStringLiteral("plant"), {QStringLiteral("1"), QStringLiteral("a/b")}),
        QStringLiteral("plant/1/a_b"));
}

TEST(BrokerUrlTest, takesMqttAndMqttsUrlsAndRefusesTheRest)
{
    const struct
    {
        const char* text;
        bool ok;
        const char* host;
        int port;
        bool tls;
        const char* user;
        const char* password;
    } cases[] = {
        {"mqtt://broker.plant", true, "broker.plant", 1883, false, "", ""},
        {"mqtts://broker.plant", true, "broker.plant", 8883, true, "", ""},
        {"mqtt://127.0.0.1:18830", true, "127.0.0.1", 18830, false, "", ""},
        {"MQTTS://[::1]:9000/", true, "::1", 9000, true, "", ""},
        {"mqtt://station:s%3Acret@host:1884", true, "host", 1884, false, "station", "s:cret"},
        {"tcp://host:1883", false, "", 0, false, "", ""},
        {"http://host", false, "", 0, false, "", ""},
        {"mqtt://", false, "", 0, false, "", ""},
        {"mqtt://host:99999", false, "", 0, false, "", ""},
        {"mqtt://host/topic", false, "", 0, false, "", ""},
        {"host:1883", false, "", 0, false, "", ""},
    };
    for (const auto& c : cases) {
        QString error;
        const auto broker = core::BrokerUrl::parse(QString::fromUtf8(c.text), &error);
        ASSERT_EQ(broker.has_value(), c.ok) << c.text;
        if (!broker) {
            EXPECT_FALSE(error.isEmpty()) << c.text;
            continue;
        }
        EXPECT_EQ(broker->host(), QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(broker->port(), c.port) << c.text;
        EXPECT_EQ(broker->tls(), c.tls) << c.text;
        EXPECT_EQ(broker->user(), QString::fromUtf8(c.user)) << c.text;
        EXPECT_EQ(broker->password(), QString::fromUtf8(c.password)) << c.text;
        EXPECT_FALSE(broker->displayText().contains(QStringLiteral("cret"))) << c.text;
    }
}

TEST(BrokerPasswordTest, isKeptPerAccountReadableByTheUserAloneAndNotTrustedOtherwise)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("mqtt-passwords"));
    const auto broker = core::BrokerUrl::parse(QStringLiteral("mqtts://broker:8883"));
    ASSERT_TRUE(broker);
    ASSERT_TRUE(core::CredentialFile::keep(file, broker->accountKey(QStringLiteral("st:7")),
                                           QStringLiteral("old"))
                    .ok);
    ASSERT_TRUE(core::CredentialFile::keep(file, broker->accountKey(QStringLiteral("other")),
                                           QStringLiteral("x"))
                    .ok);
    ASSERT_TRUE(core::CredentialFile::keep(file, broker->accountKey(QStringLiteral("st:7")),
                                           QStringLiteral("new\\pass: word"))
                    .ok);
    EXPECT_EQ(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(core::CredentialFile::find(file, broker->accountKey(QStringLiteral("st:7"))),
              QStringLiteral("new\\pass: word"));
    EXPECT_EQ(core::CredentialFile::find(file, broker->accountKey(QStringLiteral("nobody"))),
              std::nullopt);

    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther);
    QString error;
    EXPECT_EQ(core::CredentialFile::find(file, broker->accountKey(QStringLiteral("st:7")), &error),
              std::nullopt);
    EXPECT_TRUE(error.contains(QStringLiteral("chmod 600"))) << error.toStdString();
}

} // namespace
} // namespace vostrand::publishing
