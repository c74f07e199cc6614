// The production journals: the rules every journal keeps, checked alike
// for the station's own SQLite journal and for the one shared on a real
// PostgreSQL server started by the test program, then what each has of
// its own.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/production/JournalFields.h"
#include "core/production/JournalOpen.h"
#include "core/production/JournalPostgres.h"
#include "core/production/JournalSqlite.h"
#include "support/FileSizeLimit.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

namespace tagwright::test {
namespace {

namespace fs = std::filesystem;

// What the tests write: one context, a programmed cycle's details and a
// failure's.
inline const JournalContext kLine1{"Line 1", "WO-17", "PN-4711", "OP-\xE4"};

inline CycleDetails Programmed(std::string uid) {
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

inline CycleDetails Failed(std::string step, std::string reply) {
    CycleDetails d;
    d.failedStep = std::move(step);
    d.readerReply = std::move(reply);
    return d;
}

// Opens journals in one fresh, empty place.
using Opener = std::function<JournalOpenResult()>;
// Runs SQL there behind the journal's back; false when it fails.
using RawSql = std::function<bool(const std::string&)>;
struct Place {
    Opener open;
    RawSql sql;
};

struct Backend {
    const char* name;
    std::function<Place()> fresh;
};

Place FreshSqlite() {
    auto dir = std::make_shared<TempDir>();
    return {[dir] { return OpenSqliteJournal(dir->Path()); },
            [dir](const std::string& sql) {
                sqlite3* db = nullptr;
                const bool done =
                    sqlite3_open(JournalPath(dir->Path()).c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
                sqlite3_close(db);
                return done;
            }};
}

Place FreshPostgres() {
    const std::string connection = FreshPostgresSchema();
    // The connection ends "search_path=<schema>'".
    const std::size_t from = connection.find("search_path=") + 12;
    const std::string schema = connection.substr(from, connection.size() - from - 1);
    return {[connection] {
                if (!connection.empty()) return OpenPostgresJournal(connection);
                JournalOpenResult none;
                none.error = SharedPostgresServer().Error();
                return none;
            },
            [schema](const std::string& sql) {
                return SharedPostgresServer().Sql("SET search_path TO " + schema + "; " + sql);
            }};
}

class JournalContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        Place place = GetParam().fresh();
        open_ = std::move(place.open);
        sql_ = std::move(place.sql);
    }

    std::unique_ptr<Journal> Open() const {
        JournalOpenResult opened = open_();
        EXPECT_TRUE(opened.journal) << opened.error;
        EXPECT_EQ(opened.notice, "");
        return std::move(opened.journal);
    }

    Opener open_;
    RawSql sql_;
};

// A journal of the layout before rows told manual writes from cycles gains
// the column when opened, keeps its rows (the cycle's) and takes manual ones.
TEST_P(JournalContract, OfTheEarlierLayoutIsUpgradedInPlace) {
    {
        std::unique_ptr<Journal> journal = Open();
        ASSERT_TRUE(journal);
        const ReserveResult r = journal->Reserve(kLine1, "0001");
        ASSERT_TRUE(journal->Confirm(r.cycle, Programmed("U1")).ok);
    }
    ASSERT_TRUE(sql_("ALTER TABLE cycles DROP COLUMN origin"));
    std::unique_ptr<Journal> journal = Open();
    ASSERT_TRUE(journal);
    JournalContext manual = kLine1;
    manual.origin = kManualOrigin;
    EXPECT_EQ(journal->Reserve(manual, "0001").status, JournalStatus::AlreadyUsed);
    EXPECT_EQ(journal->Reserve(manual, "0002").status, JournalStatus::Ok);
    const JournalRows rows = journal->Rows("");
    ASSERT_EQ(rows.rows.size(), 2u) << rows.message;
    EXPECT_EQ(rows.rows[0].uid, "U1");
    EXPECT_EQ(rows.rows[0].origin, "cycle");
    EXPECT_EQ(rows.rows[1].origin, "manual");
}

TEST_P(JournalContract, EveryIdOnceWhateverBecameOfIt) {
    auto journal = Open();
    ASSERT_TRUE(journal);
    const ReserveResult programmed = journal->Reserve(kLine1, "0004");
    const ReserveResult burned = journal->Reserve(kLine1, "0005");
    ASSERT_EQ(programmed.status, JournalStatus::Ok) << programmed.message;
    ASSERT_EQ(burned.status, JournalStatus::Ok);
    ASSERT_EQ(journal->Reserve(kLine1, "0006").status, JournalStatus::Ok);
    EXPECT_TRUE(journal->Confirm(programmed.cycle, Programmed("E0040100AB")).ok);
    EXPECT_TRUE(journal->Fail(burned.cycle, Failed("write", "WD 3 ERR")).ok);
    EXPECT_TRUE(journal->RecordFailure(kLine1, "0007", Failed("read UID", "NOTAG")).ok);
    EXPECT_FALSE(journal->Confirm(programmed.cycle, Programmed("x")).ok) << "confirmed once only";
    EXPECT_FALSE(journal->Confirm(burned.cycle, Programmed("x")).ok) << "a burned ID stays so";

    journal.reset();  // the station stops, or is killed: 0006 was never confirmed
    journal = Open();
    ASSERT_TRUE(journal);
    const struct { const char* id; CarrierIdUse use; } cases[] = {
        {"0004", CarrierIdUse::Programmed}, {"0005", CarrierIdUse::Burned},
        {"0006", CarrierIdUse::Burned},     {"0007", CarrierIdUse::Free},
        {"4", CarrierIdUse::Free}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const CarrierIdLookup lookup = journal->IsUsed(c.id);
        EXPECT_TRUE(lookup.ok && lookup.use == c.use) << lookup.message;
        const ReserveResult again = journal->Reserve(kLine1, c.id);
        EXPECT_EQ(again.status, c.use == CarrierIdUse::Free ? JournalStatus::Ok
                                                             : JournalStatus::AlreadyUsed);
        if (c.use == CarrierIdUse::Free) continue;
        EXPECT_EQ(again.use, c.use);
        EXPECT_FALSE(again.otherStation) << "this station used it";
        EXPECT_NE(again.message.find(c.id), std::string::npos) << again.message;
    }
    // Fix data reserves no ID: every such cycle gets its row.
    EXPECT_EQ(journal->Reserve(kLine1, "").status, JournalStatus::Ok);
    EXPECT_EQ(journal->Reserve(kLine1, "").status, JournalStatus::Ok);
    EXPECT_TRUE(journal->RecordFailure(kLine1, "", Failed("read UID", "NO\xB0TAG")).ok);

    // The rows come back as they were written.
    const JournalRows all = journal->Rows("");
    ASSERT_TRUE(all.ok && all.rows.size() > 2) << all.message;
    const JournalRow &p = all.rows.front(), &f = all.rows.back();
    EXPECT_EQ(p.setName + "|" + p.workOrder + "|" + p.partNumber + "|" + p.operatorBadge + "|" +
                  p.carrierId + "|" + p.outcome + "|" + p.uid + "|" + p.failedStep,
              "Line 1|WO-17|PN-4711|OP-\xE4|0004|programmed|E0040100AB|");
    EXPECT_EQ(p.pages[0] + "|" + p.pages[1] + "|" + p.pages[2] + "|" + p.locks,
              "30 30 30 30 30 30 30 34|32 00 00 00 00 00 00 00||1 2 17");
    EXPECT_EQ(p.recordFile + "|" + std::to_string(p.recordRow) + "|" + std::to_string(p.retries),
              "/data/rec \xE4.xml|113|2");
    EXPECT_EQ(p.host, JournalHostName());
    EXPECT_EQ(p.timeUtc.size() + p.timeLocal.size(), 38u);
    EXPECT_GT(f.cycle, p.cycle);
    EXPECT_EQ(f.outcome + "|" + f.failedStep + "|" + f.readerReply + "|" + f.carrierId,
              "failed|read UID|NO\xB0TAG|");
    EXPECT_EQ(journal->Rows(p.timeUtc).rows.size(), all.rows.size());
    EXPECT_TRUE(journal->Rows("9999-01-01 00:00:00").rows.empty());
}

TEST_P(JournalContract, FindsUidsAndTheHighestIdOfASet) {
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
        const HighestCarrierId h = journal->HighestCarrierIdOfSet(c.set);
        ASSERT_TRUE(h.ok) << h.message;
        EXPECT_EQ(h.carrierId.value_or("<none>"), c.highest) << c.set;
    }
    const UidLookup found = journal->FindProgrammedUid("UID-B");
    ASSERT_TRUE(found.ok && found.found);
    EXPECT_EQ(found.found->carrierId, "0100");
    EXPECT_EQ(found.found->localTime.size(), 19u);
    EXPECT_FALSE(journal->FindProgrammedUid("UID-Z").found);
}

// Stations open the new journal at once (it is created once) and race for
// the same IDs, each on its own connection.
TEST_P(JournalContract, OfStationsReservingOneIdOnlyOneWins) {
    constexpr int kStations = 4, kIds = 80;
    std::vector<std::vector<std::string>> wins(kStations);
    std::vector<int> errors(kStations, 0);
    std::vector<std::thread> stations;
    for (std::size_t s = 0; s < kStations; ++s) {
        stations.emplace_back([&, s] {
            JournalOpenResult opened = open_();
            errors[s] += opened.journal ? 0 : 1;
            for (int i = 1; i <= kIds && opened.journal; ++i) {
                const std::string id = std::to_string(1000 + i);
                const ReserveResult r = opened.journal->Reserve(kLine1, id);
                if (r.status == JournalStatus::Ok) wins[s].push_back(id);
                if (r.status == JournalStatus::Error) ++errors[s];
            }
        });
    }
    for (std::thread& t : stations) t.join();
    std::multiset<std::string> all;
    for (std::size_t s = 0; s < kStations; ++s) {
        EXPECT_EQ(errors[s], 0) << "station " << s;
        all.insert(wins[s].begin(), wins[s].end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kIds));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(),
              static_cast<std::size_t>(kIds)) << "an ID won twice";
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalContract,
                         ::testing::Values(Backend{"SQLite", FreshSqlite},
                                           Backend{"PostgreSQL", FreshPostgres}),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param.name);
                         });

// --- the station's own SQLite journal ---

std::unique_ptr<Journal> OpenIn(const fs::path& dir) {
    JournalOpenResult opened = OpenSqliteJournal(dir);
    EXPECT_TRUE(opened.journal) << opened.error;
    EXPECT_EQ(opened.notice, "");
    return std::move(opened.journal);
}

// Stations starting together on a new record folder: each opens the one
// journal that one of them creates; none takes it for a damaged file and
// sets it aside (the others' reservations would then go unchecked).
TEST(Journal, OpenedNewByStationsAtOnceIsOneJournal) {
    constexpr int kStations = 4;
    for (int round = 0; round < 10; ++round) {
        TempDir dir;
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int n = 0; n < kStations; ++n) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                char start = 0;
                ::close(go[1]);
                if (::read(go[0], &start, 1) != 1) ::_exit(2);
                const JournalOpenResult opened = OpenSqliteJournal(dir.Path());
                ::_exit(opened.journal && opened.notice.empty() ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(go[0]);
        const std::string starts(kStations, 's');
        ASSERT_EQ(::write(go[1], starts.data(), starts.size()), kStations);
        ::close(go[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos);
        }
    }
}

TEST(Journal, ThatCannotBeOpenedOrWrittenSaysWhy) {
    TempDir dir;
    dir.Write("file", "x");
    const JournalOpenResult nowhere = OpenSqliteJournal(dir / "file");  // a file, not a directory
    EXPECT_FALSE(nowhere.journal);
    EXPECT_NE(nowhere.error.find(JournalPath(dir / "file").string()), std::string::npos)
        << nowhere.error;

    auto journal = OpenIn(dir.Path());
    std::vector<std::string> reserved;
    ReserveResult last;
    {
        FileSizeLimit full(256 * 1024);  // the WAL runs into a full disk
        for (int i = 0; i < 5000; ++i) {
            last = journal->Reserve(kLine1, std::to_string(i));
            if (last.status != JournalStatus::Ok) break;
            reserved.push_back(std::to_string(i));
        }
    }
    ASSERT_EQ(last.status, JournalStatus::Error);
    EXPECT_NE(last.message.find(JournalPath(dir.Path()).string()), std::string::npos)
        << last.message;
    journal.reset();
    journal = OpenIn(dir.Path());
    for (const std::string& id : reserved) {
        ASSERT_EQ(journal->IsUsed(id).use, CarrierIdUse::Burned) << id << " was reported reserved";
    }
    EXPECT_EQ(journal->Reserve(kLine1, "x").status, JournalStatus::Ok);
}

// A database of another program at the journal's name.
void WriteForeignDatabase(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE cycles (id INTEGER); INSERT INTO cycles VALUES (1);", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

TEST(Journal, ThatIsDamagedIsKeptAndANewOneStarted) {
    const struct {
        const char* name;
        std::string bytes;  // "" = a foreign database
    } cases[] = {
        {"not a database", std::string(8192, 'x')},
        {"header torn", std::string("SQLite format 3\0", 16) + std::string(4080, '\xFF')},
        {"another program's database", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = JournalPath(dir.Path());
        if (c.bytes.empty()) {
            WriteForeignDatabase(path);
        } else {
            dir.Write(std::string(kJournalFileName), c.bytes);
        }
        const std::string before = ReadBytes(path);

        JournalOpenResult opened = OpenSqliteJournal(dir.Path());
        ASSERT_TRUE(opened.journal) << opened.error;
        EXPECT_NE(opened.notice.find("damaged"), std::string::npos) << opened.notice;
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
                kept.push_back(entry.path());
            }
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(opened.notice.find(kept[0].string()), std::string::npos) << opened.notice;
        EXPECT_EQ(ReadBytes(kept[0]), before) << "the damaged file is kept as it was";
        EXPECT_EQ(opened.journal->Reserve(kLine1, "0001").status, JournalStatus::Ok);
        opened.journal.reset();
        OpenIn(dir.Path());  // the new one opens without a notice
    }
}

// --- the journal shared on PostgreSQL ---

class PostgresJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = FreshPostgresSchema();
        ASSERT_FALSE(connection.empty()) << SharedPostgresServer().Error();
    }

    std::unique_ptr<Journal> Open() const {
        JournalOpenResult opened = OpenPostgresJournal(connection);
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
}

// Two stations drawing one set's counter in turn: each gets the set's next
// ID whatever its own next, a "next" typed ahead moves the counter on,
// "max" stops it without leaving a gap once raised, another length counts
// on its own, and an ID an older station took itself is reported and
// passed.
TEST_F(PostgresJournalTest, TheCounterHandsOutTheSetsNextIds) {
    auto a = Open(), b = Open();
    ASSERT_TRUE(a && b);
    using S = JournalStatus;
    const struct {
        Journal* station;
        CounterDraw draw;
        JournalStatus status;
        const char* id;
    } steps[] = {
        {a.get(), {1, 9999, 4}, S::Ok, "0001"},
        {b.get(), {1, 9999, 4}, S::Ok, "0002"},
        {a.get(), {2, 9999, 4}, S::Ok, "0003"},
        {b.get(), {50, 9999, 4}, S::Ok, "0050"},
        {a.get(), {4, 9999, 4}, S::Ok, "0051"},
        {a.get(), {52, 51, 4}, S::MaximumReached, ""},
        {b.get(), {52, 52, 4}, S::Ok, "0052"},
        {a.get(), {7, 9999, 3}, S::Ok, "007"},
    };
    for (const auto& step : steps) {
        const ReserveResult r = step.station->ReserveFromCounter(kLine1, step.draw);
        EXPECT_EQ(r.status, step.status) << step.id << ": " << r.message;
        EXPECT_EQ(r.carrierId, step.id);
    }
    ASSERT_EQ(a->Reserve(kLine1, "0053").status, S::Ok);
    const ReserveResult taken = b->ReserveFromCounter(kLine1, {53, 9999, 4});
    EXPECT_EQ(taken.status, S::AlreadyUsed);
    EXPECT_EQ(taken.carrierId, "0053");
    EXPECT_EQ(b->ReserveFromCounter(kLine1, {54, 9999, 4}).carrierId, "0054");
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
