// A text a test makes, against the one checked in under tests/fixtures/ when the code before a
// change made it. VOSTRAND_WRITE_FIXTURES=1 writes the checked-in text anew instead.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vostrand::testing_support {

inline void expectFixtureText(const QString& relativePath, const QByteArray& text)
{
    QFile file(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/tests/fixtures/") + relativePath);
    if (qEnvironmentVariableIntValue("VOSTRAND_WRITE_FIXTURES") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relativePath.toStdString();
        file.write(text);
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relativePath.toStdString();
    EXPECT_EQ(text, file.readAll());
}

} // namespace vostrand::testing_support
