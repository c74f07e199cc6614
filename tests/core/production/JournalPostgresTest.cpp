// The shared journal on a real PostgreSQL server started by the test
// program: its rows read back, stations racing for IDs, a server lost
// mid-run and connection strings that must be refused. The rules every
// journal keeps are in JournalContractTest.cpp.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/production/JournalFields.h"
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

    static CarrierIdUse UseOf(Journal& journal, std::string_view id) {
        const CarrierIdLookup lookup = journal.IsUsed(id);
        EXPECT_TRUE(lookup.ok) << lookup.message;
        return lookup.use;
    }

    std::string connection;
};

TEST_F(PostgresJournalTest, RowsComeBackAsTheyWereWritten) {
    auto journal = Open();
    ASSERT_TRUE(journal);
    const ReserveResult r = journal->Reserve(kLine1, "0004");
    ASSERT_TRUE(journal->Confirm(r.cycle, Programmed("E0040100AB")).ok);
    ASSERT_TRUE(journal->RecordFailure(kLine1, "", Failed("read UID", "NO\xB0TAG")).ok);

    const JournalRows all = journal->Rows("");
    ASSERT_TRUE(all.ok) << all.message;
    ASSERT_EQ(all.rows.size(), 2u);
    const JournalRow& p = all.rows[0];
    EXPECT_EQ(p.setName + "|" + p.workOrder + "|" + p.partNumber + "|" + p.operatorBadge,
              "Line 1|WO-17|PN-4711|OP-\xE4");
    EXPECT_EQ(p.carrierId + "|" + p.outcome + "|" + p.uid + "|" + p.failedStep,
              "0004|programmed|E0040100AB|");
    EXPECT_EQ(p.pages[0] + "|" + p.pages[1] + "|" + p.pages[2],
              "30 30 30 30 30 30 30 34|32 00 00 00 00 00 00 00|");
    EXPECT_EQ(p.locks, "1 2 17");
    EXPECT_EQ(p.recordFile + "|" + std::to_string(p.recordRow) + "|" + std::to_string(p.retries),
              "/data/rec \xE4.xml|113|2");
    EXPECT_EQ(p.host, JournalHostName());
    EXPECT_EQ(p.timeUtc.size(), 19u);
    EXPECT_EQ(p.timeLocal.size(), 19u);
    const JournalRow& f = all.rows[1];
    EXPECT_GT(f.cycle, p.cycle);
    EXPECT_EQ(f.outcome + "|" + f.failedStep + "|" + f.readerReply + "|" + f.carrierId,
              "failed|read UID|NO\xB0TAG|");

    const struct { std::string since; std::size_t rows; } since[] = {
        {p.timeUtc, 2}, {"2000-01-01 00:00:00", 2}, {"9999-01-01 00:00:00", 0}};
    for (const auto& c : since) {
        SCOPED_TRACE(c.since);
        const JournalRows some = journal->Rows(c.since);
        ASSERT_TRUE(some.ok) << some.message;
        EXPECT_EQ(some.rows.size(), c.rows);
    }
}

// Stations open the new journal at once (the table is created once) and
// race for the same IDs, each on its own connection.
TEST_F(PostgresJournalTest, OfStationsReservingOneIdOnlyOneWins) {
    constexpr int kStations = 4, kIds = 80;
    std::vector<std::vector<std::string>> wins(kStations);
    std::vector<int> errors(kStations, 0);
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s) {
        stations.emplace_back([&, s] {
            const std::string host = "station-" + std::to_string(s);
            JournalOpenResult opened = OpenPostgresJournal(connection, host);
            if (!opened.journal) {
                ++errors[static_cast<std::size_t>(s)];
                return;
            }
            for (int i = 1; i <= kIds; ++i) {
                const std::string id = std::to_string(1000 + i);
                const ReserveResult r = opened.journal->Reserve(kLine1, id);
                if (r.status == JournalStatus::Ok) wins[static_cast<std::size_t>(s)].push_back(id);
                if (r.status == JournalStatus::Error) ++errors[static_cast<std::size_t>(s)];
                if (r.status == JournalStatus::AlreadyUsed && !r.otherStation) {
                    ++errors[static_cast<std::size_t>(s)];  // nobody else has this host name
                }
            }
        });
    }
    for (std::thread& t : stations) t.join();
    std::multiset<std::string> all;
    for (int s = 0; s < kStations; ++s) {
        EXPECT_EQ(errors[static_cast<std::size_t>(s)], 0) << "station " << s;
        const std::vector<std::string>& won = wins[static_cast<std::size_t>(s)];
        all.insert(won.begin(), won.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kIds));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(),
              static_cast<std::size_t>(kIds)) << "an ID won twice";
}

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
    EXPECT_EQ(UseOf(*journal, "0001"), CarrierIdUse::Burned) << "never confirmed";
    EXPECT_EQ(journal->Reserve(kLine1, "0002").status, JournalStatus::Ok);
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
