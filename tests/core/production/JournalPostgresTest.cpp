// The shared journal on a real PostgreSQL server started by the test
// program: a server lost mid-run, a foreign table and connection strings
// that must be refused. The rules every journal keeps are in
// JournalContractTest.cpp.

#include <gtest/gtest.h>

#include <string>

#include "core/production/JournalOpen.h"
#include "core/production/JournalPostgres.h"
#include "JournalSamples.h"
#include "support/PostgresServer.h"

namespace tagwright::test {
namespace {

class PostgresJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = FreshPostgresSchema();
        ASSERT_FALSE(connection.empty()) << SharedPostgresServer().Error();
    }

    std::unique_ptr<Journal> Open(const std::string& host = {}) const {
        JournalOpenResult opened = OpenPostgresJournal(connection, host);
        EXPECT_TRUE(opened.journal) << opened.error;
        return std::move(opened.journal);
    }

    std::string connection;
};

TEST_F(PostgresJournalTest, LostServerGivesAnErrorThatNamesIt) {
    auto journal = Open();
    ASSERT_TRUE(journal);
    const ReserveResult before = journal->Reserve(kLine1, "0001");
    ASSERT_EQ(before.status, JournalStatus::Ok);
    PostgresServer& server = SharedPostgresServer();
    const std::string socket = server.SocketDirectory().string();
    EXPECT_NE(journal->Location().find(socket), std::string::npos) << journal->Location();

    ASSERT_TRUE(server.Stop());
    const ReserveResult lost = journal->Reserve(kLine1, "0002");
    const JournalResult confirm = journal->Confirm(before.cycle, Programmed("UID"));
    const JournalOpenResult reopened = OpenPostgresJournal(connection);
    ASSERT_TRUE(server.Start()) << server.Error();

    EXPECT_EQ(lost.status, JournalStatus::Error);
    EXPECT_FALSE(confirm.ok);
    EXPECT_FALSE(reopened.journal);
    for (const std::string& message : {lost.message, confirm.message, reopened.error}) {
        EXPECT_NE(message.find(socket), std::string::npos) << message;
        EXPECT_NE(message.find("database \"tagwright\""), std::string::npos) << message;
    }
    journal = Open();
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->IsUsed("0001").use, CarrierIdUse::Burned) << "never confirmed";
    EXPECT_EQ(journal->Reserve(kLine1, "0002").status, JournalStatus::Ok);
    // Another station asking for the same ID is told it is not its own.
    const ReserveResult taken = Open("station-2")->Reserve(kLine1, "0002");
    EXPECT_TRUE(taken.status == JournalStatus::AlreadyUsed && taken.otherStation);
}

TEST_F(PostgresJournalTest, AForeignTableIsNeverWrittenTo) {
    // Another program's "cycles" in the schema the journal would use.
    const std::size_t from = connection.find("search_path=") + 12;
    const std::string table = connection.substr(from, connection.size() - from - 1) + ".cycles";
    PostgresServer& server = SharedPostgresServer();
    ASSERT_TRUE(server.Sql("CREATE TABLE " + table + " (id integer); INSERT INTO " + table +
                           " VALUES (7)"));
    const JournalOpenResult opened = OpenPostgresJournal(connection);
    EXPECT_FALSE(opened.journal);
    EXPECT_NE(opened.error.find("not a production journal"), std::string::npos) << opened.error;
    EXPECT_TRUE(server.Sql("DO $$ BEGIN IF (SELECT count(*) FROM " + table +
                           ") <> 1 THEN RAISE 'written'; END IF; END $$"))
        << "the foreign table was changed";
}

TEST(PostgresJournalChoice, ConnectionStringsWithAPasswordAreRefused) {
    const struct { const char* connection; const char* says; } cases[] = {
        {"host=/tmp dbname=line password=s3cret", "PGPASSFILE"},
        {"postgresql://tw:s3cret@line-db/journal", "PGPASSFILE"},
        {"host='unterminated", "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection);
        const JournalOpenResult opened = OpenJournal({c.connection}, "/nonexistent");
        EXPECT_FALSE(opened.journal);
        EXPECT_NE(opened.error.find(c.says), std::string::npos) << opened.error;
        EXPECT_EQ(opened.error.find("s3cret"), std::string::npos) << "the password is shown";
    }
    // A service names no password: it is tried (and here, found missing).
    const JournalOpenResult service = OpenJournal({"service=no-such-line"}, "/nonexistent");
    EXPECT_FALSE(service.journal);
    EXPECT_EQ(service.error.find("PGPASSFILE"), std::string::npos) << service.error;
}

}  // namespace
}  // namespace tagwright::test
