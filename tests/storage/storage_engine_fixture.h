// One test body, run against an SQLite file and against a throw-away PostgreSQL server.
#pragma once

#include "postgres_server.h"
#include "storage/database_location.h"
#include "test_application.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

#include <QTemporaryDir>

namespace vostrand::storage {

class StorageEngineTest : public ::testing::TestWithParam<DatabaseEngine>
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }
    static void TearDownTestSuite() { server().reset(); }

    // The server of this test process, started on first use; a server that will not start
    // fails the test.
    static std::unique_ptr<testing::PostgresServer>& server()
    {
        static std::unique_ptr<testing::PostgresServer> running;
        return running;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        if (GetParam() == DatabaseEngine::Sqlite) {
            m_location = DatabaseLocation::sqliteFile(m_folder.filePath(QStringLiteral("t.db")));
            return;
        }
        if (!server())
            server() = std::make_unique<testing::PostgresServer>();
        ASSERT_TRUE(server()->isRunning()) << server()->error().toStdString();
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("store%1").arg(counter++);
        ASSERT_TRUE(server()->createDatabase(name));
        m_location = *DatabaseLocation::parse(server()->url(name));
    }

    bool isServer() const { return GetParam() == DatabaseEngine::Postgres; }

    QTemporaryDir m_folder;
    DatabaseLocation m_location = DatabaseLocation::sqliteFile(QString());
};

inline std::string engineName(const ::testing::TestParamInfo<DatabaseEngine>& info)
{
    return info.param == DatabaseEngine::Sqlite ? "Sqlite" : "Postgres";
}

} // namespace vostrand::storage
