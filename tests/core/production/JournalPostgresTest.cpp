// The shared journal on a real PostgreSQL server started by the test
// program: the journal's rules, stations racing for IDs, a server lost
// mid-run and connection strings that must be refused.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/production/JournalFields.h"
#include "core/production/JournalOpen.h"
#include "core/production/JournalPostgres.h"
#include "support/PostgresServer.h"

namespace tagwright::test {
namespace {

const JournalContext kLine1{"Line 1", "WO-17", "PN-4711", "OP-\xE4"};

CycleDetails Programmed(std::string uid) {
    CycleDetails d;
    d.uid = std::move(uid);
    d.pages[0] = "30 30 30 30 30 30 30 34";
    d.pages[1] = "32 00 00 00 00 00 00 00";
    d.locked[0] = d.locked[1] = d.locked[16] = true;
    d.recordFile = "/data/rec \xE4.xml";
    d.recordRow = 113;
    d.retries = 2;
    return d;
}

CycleDetails Failed(std::string step, std::string reply) {
    CycleDetails d;
    d.failedStep = std::move(step);
    d.readerReply = std::move(reply);
    return d;
}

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

TEST_F(PostgresJournalTest, EveryIdOnceWhateverBecameOfIt) {
    auto journal = Open();
    ASSERT_TRUE(journal);
    const ReserveResult programmed = journal->Reserve(kLine1, "0004");
    const ReserveResult burned = journal->Reserve(kLine1, "0005");
    const ReserveResult crashed = journal->Reserve(kLine1, "0006");
    ASSERT_EQ(programmed.status, JournalStatus::Ok) << programmed.message;
    ASSERT_EQ(burned.status, JournalStatus::Ok);
    ASSERT_EQ(crashed.status, JournalStatus::Ok);
    EXPECT_TRUE(journal->Confirm(programmed.cycle, Programmed("E0040100AB")).ok);
    EXPECT_TRUE(journal->Fail(burned.cycle, Failed("write", "WD 3 ERR")).ok);
    EXPECT_TRUE(journal->RecordFailure(kLine1, "0007", Failed("read UID", "NOTAG")).ok);
    EXPECT_FALSE(journal->Confirm(programmed.cycle, Programmed("x")).ok) << "confirmed once only";
    EXPECT_FALSE(journal->Confirm(burned.cycle, Programmed("x")).ok) << "a burned ID stays so";

    journal = Open();  // the station stops, or is killed: 0006 was never confirmed
    const struct { const char* id; CarrierIdUse use; } cases[] = {
        {"0004", CarrierIdUse::Programmed}, {"0005", CarrierIdUse::Burned},
        {"0006", CarrierIdUse::Burned},     {"0007", CarrierIdUse::Free},
        {"4", CarrierIdUse::Free}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(UseOf(*journal, c.id), c.use);
        const ReserveResult again = journal->Reserve(kLine1, c.id);
        EXPECT_EQ(again.status, c.use == CarrierIdUse::Free ? JournalStatus::Ok
                                                             : JournalStatus::AlreadyUsed);
        if (c.use == CarrierIdUse::Free) continue;
        EXPECT_EQ(again.use, c.use);
        EXPECT_FALSE(again.otherStation);
        EXPECT_NE(again.message.find(c.id), std::string::npos) << again.message;
    }
    // Fix data reserves no ID: every such cycle gets its row.
    EXPECT_EQ(journal->Reserve(kLine1, "").status, JournalStatus::Ok);
    EXPECT_EQ(journal->Reserve(kLine1, "").status, JournalStatus::Ok);
    EXPECT_TRUE(journal->RecordFailure(kLine1, "", Failed("read UID", "NOTAG")).ok);
}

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

TEST_F(PostgresJournalTest, FindsUidsAndTheHighestIdOfASet) {
    auto journal = Open();
    ASSERT_TRUE(journal);
    auto programme = [&](const JournalContext& context, const char* id, const char* uid) {
        const ReserveResult r = journal->Reserve(context, id);
        ASSERT_EQ(r.status, JournalStatus::Ok) << id;
        ASSERT_TRUE(journal->Confirm(r.cycle, Programmed(uid)).ok);
    };
    const JournalContext other{"Line 2", "", "", ""}, letters{"Letters", "", "", ""};
    programme(kLine1, "0009", "UID-A");
    programme(kLine1, "0100", "UID-B");
    programme(kLine1, "0010", "UID-C");
    programme(other, "5000", "UID-D");
    programme(other, "ABC", "UID-E");
    const ReserveResult burned = journal->Reserve(kLine1, "0101");
    ASSERT_TRUE(journal->Fail(burned.cycle, Failed("lock", "ERR")).ok);
    ASSERT_TRUE(journal->RecordFailure(kLine1, "9999", Failed("write", "ERR")).ok);
    programme(letters, "AB-2", "UID-F");
    programme(letters, "AB-10", "UID-G");

    const struct { const char* set; const char* highest; } highest[] = {
        {"Line 1", "0101"}, {"Line 2", "5000"}, {"Letters", "AB-2"}, {"Line 3", "<none>"}};
    for (const auto& c : highest) {
        SCOPED_TRACE(c.set);
        const HighestCarrierId h = journal->HighestCarrierIdOfSet(c.set);
        ASSERT_TRUE(h.ok) << h.message;
        EXPECT_EQ(h.carrierId.value_or("<none>"), c.highest);
    }
    const UidLookup found = journal->FindProgrammedUid("UID-B");
    ASSERT_TRUE(found.ok && found.found);
    EXPECT_EQ(found.found->carrierId, "0100");
    EXPECT_EQ(found.found->localTime.size(), 19u);
    EXPECT_FALSE(journal->FindProgrammedUid("UID-Z").found);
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
