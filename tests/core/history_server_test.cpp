// SPDX-License-Identifier: GPL-3.0-or-later
// The history as a team shares it: odd tag names, two importers at once, copying between back
// ends, and the faults of a database server (read-only role, lost connection, newer schema).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "core/history_fixture.h"
#include "core/instrument_text.h"
#include "core/pg_test_server.h"
#include "history/history_copy.h"
#include "history/history_store.h"
#include "history/pg/pg_schema.h"

namespace tarn {
namespace {

using testing::At;
using testing::HistoryTest;
using testing::NembraTag;
using testing::PgAdmin;

std::vector<double> Values(const std::vector<HistoryReading>& r) {
  std::vector<double> v;
  for (const HistoryReading& x : r) v.push_back(x.value);
  return v;
}

// The other back end's fresh location, for copies.
std::string OtherLocation(const std::string& backend, const testing::TempDir& dir,
                          const std::string& name) {
  return backend == "SQLite" ? testing::FreshPgDatabase() : dir.file(name + ".sqlite");
}

TEST(HistoryDisplayName, NamesTheFileOrTheDatabaseAndItsServer) {
  const struct {
    const char* location;
    const char* name;
  } cases[] = {
      {"/home/eng/Documents/Tarn/DATA/history.sqlite", "history.sqlite"},
      {"trip.sqlite", "trip.sqlite"},
      {"postgresql://tarn@db.plant.example/corrosion?sslmode=verify-full",
       "corrosion on db.plant.example"},
      {"postgresql:///corrosion?host=/run/postgresql", "corrosion on /run/postgresql"},
      {"postgres://alice@db:5433", "alice on db"},  // libpq's default database: the user's
      {"postgresql:///?service=plant", "database on localhost"},
  };
  for (const auto& c : cases) EXPECT_EQ(HistoryDisplayName(c.location), c.name) << c.location;
}

TEST_P(HistoryTest, OddTagNamesSurviveImportAndACopyThereAndBack) {
  const int64_t t0 = At(2025, 6, 1);
  // Quotes, a statement separator, backslashes and Windows-1252 bytes (E acute, an undefined
  // byte) reach the store as written (the reader gives tag names in capitals).
  const std::string tags[] = {"O'NEIL \"A\"; DROP TABLE PROBE; --", "C:\\X\\\\Y", "CAF\xC9 \x81"};
  std::string text = "NEMBRA LOGGER\n";
  for (const std::string& tag : tags) {
    text += NembraTag(tag, "7;'", false, t0, 3, 60, [](int i) { return 1.5 + i; });
  }
  const ImportResult r = ImportText(text);
  ASSERT_TRUE(r.status.ok) << r.status.message;
  ASSERT_TRUE(store_->SetLimits(0, {4, 8, 0.4, 0.7}).ok);
  const auto before = store_->ListProbes(0);
  ASSERT_EQ(before.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(before[i].key.tag, tags[i]);
  ASSERT_TRUE(store_->SetLimits(before[1].id, {1, 2, 0.1, 0.2}).ok);

  // Copied to the other back end (twice: the second adds nothing) and back to a fresh one here.
  const std::string there = OtherLocation(GetParam().name, dir_, "there");
  std::string error;
  auto other = OpenHistory(there, &error);
  ASSERT_NE(other, nullptr) << error;
  HistoryCopyReport report;
  ASSERT_TRUE(CopyHistory(*store_, *other, &report).ok);
  EXPECT_EQ(report.result.added, 9);
  ASSERT_TRUE(CopyHistory(*store_, *other, &report).ok);
  EXPECT_EQ(report.result.added, 0);
  EXPECT_EQ(report.files, 0);
  EXPECT_EQ(report.files_held, 1);
  auto home =
      OpenHistory(GetParam().location(dir_) + (GetParam().name == "SQLite" ? "2" : ""), &error);
  ASSERT_NE(home, nullptr) << error;
  ASSERT_TRUE(CopyHistory(*other, *home, &report).ok);
  const auto after = home->ListProbes(0);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].key.tag, before[i].key.tag);
    EXPECT_EQ(after[i].key.serial, "7;'");
    EXPECT_EQ(after[i].count, 3);
    EXPECT_EQ(after[i].header.part_no, before[i].header.part_no);
    EXPECT_EQ(after[i].own_limits, i == 1);
    EXPECT_EQ(after[i].limits.rate_alarm, i == 1 ? 2 : 8);
    EXPECT_EQ(Values(home->ReadRange(after[i].id, INT64_MIN, INT64_MAX)),
              (std::vector<double>{1.5, 2.5, 3.5}));
  }
}

// Each reading's file (name, digest, import time) and every kept conflict, as one text.
std::vector<std::string> TrailOf(HistoryStore& store) {
  std::vector<std::string> out;
  for (const ProbeSummary& p : store.ListProbes(0)) {
    for (const HistoryReading& r : store.ReadRange(p.id, INT64_MIN, INT64_MAX)) {
      const auto f = store.ReadingFile(p.id, r.time);
      out.push_back(p.key.tag + " " + std::to_string(r.time) + " " +
                    (f ? f->name + " " + f->sha256 + " " + std::to_string(f->imported_at) : "?"));
    }
    std::map<int64_t, std::string> names;
    for (const HistorySourceFile& f : store.SourceFiles()) names[f.id] = f.name;
    for (const StoredConflict& c : store.ProbeConflicts(p.id)) {
      out.push_back(p.key.tag + " conflict " + std::to_string(c.time) + " " + names[c.file_id] +
                    " " + std::to_string(c.stored) + " " + std::to_string(c.offered));
    }
  }
  return out;
}

TEST_P(HistoryTest, CopyThereAndBackKeepsEachReadingsFileAndTheConflicts) {
  const int64_t t0 = At(2025, 6, 1);
  // b.nid fills the gaps a.nid left, repeats its readings, changes one and goes on past it.
  ASSERT_TRUE(
      ImportText(NembraTag("T", "1", false, t0, 6, 120, [](int i) { return 1.0 + i; }), "a.nid")
          .status.ok);
  const ImportResult b = ImportText(
      NembraTag("T", "1", false, t0, 12, 60, [](int i) { return i == 4 ? 99 : 1 + i / 2.0; }),
      "b.nid");
  ASSERT_TRUE(b.status.ok);
  ASSERT_EQ(b.added, 6);
  ASSERT_EQ(b.conflicts, 1);
  const std::vector<std::string> trail = TrailOf(*store_);
  ASSERT_EQ(trail.size(), 13u);

  std::string error;
  auto there = OpenHistory(OtherLocation(GetParam().name, dir_, "there"), &error);
  ASSERT_NE(there, nullptr) << error;
  HistoryCopyReport report;
  ASSERT_TRUE(CopyHistory(*store_, *there, &report).ok);
  EXPECT_EQ(report.files, 2);
  EXPECT_EQ(TrailOf(*there), trail);
  ASSERT_TRUE(CopyHistory(*store_, *there, &report).ok);  // again: nothing new
  EXPECT_EQ(report.result.added + report.result.conflicts + report.files, 0);
  EXPECT_EQ(there->SourceFiles().size(), 2u);
  EXPECT_EQ(TrailOf(*there), trail);

  auto home =
      OpenHistory(GetParam().location(dir_) + (GetParam().name == "SQLite" ? "2" : ""), &error);
  ASSERT_NE(home, nullptr) << error;
  ASSERT_TRUE(CopyHistory(*there, *home, &report).ok);
  EXPECT_EQ(TrailOf(*home), trail);
}

TEST_P(HistoryTest, OverlappingImportsAtOnceAddEachReadingOnceAndReadersSeeWholeFiles) {
  const int64_t t0 = At(2025, 7, 1);
  const int n = 30000;
  const std::string a = dir_.file("a.nid"), b = dir_.file("b.nid");
  testing::WriteAll(a, NembraTag("P", "1", false, t0, n, 60, [](int i) { return i * 0.5; }));
  testing::WriteAll(b, NembraTag("P", "1", false, t0 + 60 * (n / 2), n, 60,
                                 [](int i) { return (i + n / 2) * 0.5; }));
  store_.reset();
  pid_t children[2];
  int pipes[2][2];
  const std::string files[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(pipe(pipes[k]), 0);
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      std::string error;
      auto mine = OpenHistory(location_, &error);
      const ImportResult r = mine ? mine->Import(files[k], ImportControl{}) : ImportResult{};
      const int64_t counts[2] = {r.added, r.duplicates};
      (void)!write(pipes[k][1], counts, sizeof counts);
      _exit(mine && r.status.ok ? 0 : 1);
    }
    close(pipes[k][1]);
  }
  // Meanwhile a reader sees none, one or both files, never a part of one.
  store_ = Reopen();
  const std::set<int64_t> whole = {0, n, n + n / 2};
  for (int i = 0; i < 200; ++i) {
    const auto probes = store_->ListProbes(0);
    const int64_t count = probes.empty() ? 0 : probes[0].count;
    EXPECT_TRUE(whole.count(count)) << count;
    if (count == n + n / 2) break;
    usleep(2000);
  }
  int64_t added = 0, duplicates = 0;
  for (int k = 0; k < 2; ++k) {
    int status = 0;
    ASSERT_EQ(waitpid(children[k], &status, 0), children[k]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int64_t counts[2] = {0, 0};
    EXPECT_EQ(read(pipes[k][0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
    close(pipes[k][0]);
    added += counts[0];
    duplicates += counts[1];
  }
  EXPECT_EQ(added, n + n / 2);
  EXPECT_EQ(duplicates, n / 2);
  const auto probes = store_->ListProbes(0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].count, n + n / 2);
  EXPECT_EQ(store_->ReadRange(probes[0].id, INT64_MIN, INT64_MAX).size(),
            static_cast<std::size_t>(n + n / 2));
}

TARN_HISTORY_BACKENDS(HistoryTest);

// A history on the test server with one small file imported, and a file to import next.
class ServerHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    uri_ = testing::FreshPgDatabase();
    std::string error;
    store_ = OpenHistory(uri_, &error);
    ASSERT_NE(store_, nullptr) << error;
    ASSERT_TRUE(Import(NembraTag("T1", "1", false, At(2025, 1, 1), 5, 60, Ramp)).status.ok);
  }
  static double Ramp(int i) { return i * 0.25; }
  ImportResult Import(const std::string& text) {
    const std::string path = dir_.file("f" + std::to_string(++files_) + ".nid");
    testing::WriteAll(path, text);
    return store_->Import(path, ImportControl{});
  }
  // The same database as another role.
  std::string AsUser(const std::string& user) const {
    std::string uri = uri_;
    return uri.replace(uri.find("user=postgres"), 13, "user=" + user);
  }

  testing::TempDir dir_;
  std::string uri_;
  std::unique_ptr<HistoryStore> store_;
  int files_ = 0;
};

TEST_F(ServerHistory, ReadOnlyRoleListsAndReadsButRefusesChanges) {
  PgAdmin("CREATE ROLE tarn_reader LOGIN");  // may exist from another test of this run
  ASSERT_EQ(PgAdmin("GRANT USAGE ON SCHEMA tarn TO tarn_reader;"
                    "GRANT SELECT ON ALL TABLES IN SCHEMA tarn TO tarn_reader",
                    uri_),
            "");
  std::string error;
  auto reader = OpenHistory(AsUser("tarn_reader"), &error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_TRUE(reader->ReadOnly());
  const auto probes = reader->ListProbes(30);
  ASSERT_EQ(probes.size(), 1u) << reader->LastError().message;
  // Every reading lies within the 30 days: the window gives the whole history's figure.
  ASSERT_TRUE(probes[0].rate.has_value());
  EXPECT_DOUBLE_EQ(*probes[0].rate, *store_->ListProbes(0).at(0).rate);
  EXPECT_EQ(reader->ReadRange(probes[0].id, INT64_MIN, INT64_MAX).size(), 5u);
  EXPECT_FALSE(
      reader->ReadDecimated(probes[0].id, probes[0].first_time, probes[0].last_time, 100).empty());
  const std::string path = dir_.file("next.nid");
  testing::WriteAll(path, NembraTag("T2", "1", false, At(2025, 2, 1), 3, 60, Ramp));
  const ImportResult r = reader->Import(path, ImportControl{});
  EXPECT_FALSE(r.status.ok);
  EXPECT_NE(r.status.message.find("read-only history"), std::string::npos) << r.status.message;
  EXPECT_NE(reader->SetLimits(0, HistoryLimits{}).message.find("read-only history"),
            std::string::npos);
  EXPECT_EQ(store_->ListProbes(0).size(), 1u);
}

TEST_F(ServerHistory, TablesOfTheFirstVersionAreUpgradedWithTheirReadings) {
  ASSERT_TRUE(Import(NembraTag("T1", "1", true, At(2025, 1, 1, 0, 5), 100, 97, [](int i) {
                return 500 + i * 0.3 * (i % 5);
              })).status.ok);
  const auto before = store_->ListProbes(1);
  store_.reset();
  ASSERT_EQ(
      PgAdmin(
          "DROP TABLE tarn.reading_day, tarn.set_aside, tarn.reading_flag, tarn.coupon, tarn.event,"
          " tarn.reading_hour, tarn.reading_week, tarn.probe_window, tarn.change_trail,"
          " tarn.probe_point, tarn.point;"
          " DROP FUNCTION tarn.change_trail_kept();"
          "UPDATE tarn.schema_info SET version = 1",
          uri_),
      "");
  std::string error;
  store_ = OpenHistory(uri_, &error);
  ASSERT_NE(store_, nullptr) << error;
  const auto after = store_->ListProbes(1);
  ASSERT_EQ(after.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(before.at(i).rate.has_value() && after[i].rate.has_value());
    EXPECT_NEAR(*after[i].rate, *before[i].rate, 1e-9 * std::abs(*before[i].rate));
  }
}

// A history of the last version without points: its probes go to points as an import puts them,
// oldest first, so that the replacement joins its tag's point.
TEST_F(ServerHistory, ProbesOfAHistoryWithoutPointsArePlacedUnderUnassigned) {
  ASSERT_TRUE(Import(NembraTag("T1", "1", false, At(2025, 1, 1), 3, 60, Ramp)).status.ok);
  ASSERT_TRUE(Import(NembraTag("T1", "2", false, At(2025, 2, 1), 3, 60, Ramp)).status.ok);
  ASSERT_TRUE(Import(NembraTag("T/3", "1", false, At(2024, 2, 1), 3, 60, Ramp)).status.ok);
  store_.reset();
  ASSERT_EQ(PgAdmin("DROP TABLE tarn.reading_day, tarn.set_aside, tarn.reading_flag, "
                    "tarn.probe_point, tarn.point,"
                    " tarn.event, tarn.coupon;"
                    "UPDATE tarn.schema_info SET version = 4",
                    uri_),
            "");
  std::string error;
  store_ = OpenHistory(uri_, &error);
  ASSERT_NE(store_, nullptr) << error;
  const auto points = store_->ListPoints(0);
  ASSERT_EQ(points.size(), 2u) << store_->LastError().message;
  EXPECT_EQ(points[0].path, "Unassigned/T-3");
  EXPECT_EQ(points[1].path, "Unassigned/T1");
  ASSERT_EQ(points[1].probes.size(), 2u);
  EXPECT_EQ(points[1].probes[0].key.serial, "1");
  EXPECT_EQ(points[1].current.key.serial, "2");
  std::string version;
  EXPECT_EQ(PgAdmin("SELECT version FROM tarn.schema_info", uri_, &version), "");
  EXPECT_EQ(version, std::to_string(kPgSchemaVersion));
}

// A history of the version before events keeps its points and takes events on them.
TEST_F(ServerHistory, AHistoryOfPointsWithoutEventsTakesEvents) {
  ASSERT_TRUE(Import(NembraTag("T1", "1", false, At(2025, 1, 1), 3, 60, Ramp)).status.ok);
  std::string placed;
  ASSERT_TRUE(store_->AssignProbe(store_->ListProbes(0).at(0).id, "North/V-1", {}, &placed));
  store_.reset();
  ASSERT_EQ(
      PgAdmin(
          "DROP TABLE tarn.reading_day, tarn.set_aside, tarn.reading_flag, tarn.coupon, tarn.event;"
          "UPDATE tarn.schema_info SET version = 5",
          uri_),
      "");
  std::string error;
  store_ = OpenHistory(uri_, &error);
  ASSERT_NE(store_, nullptr) << error;
  EXPECT_TRUE(store_->ListEvents({}).empty());
  int64_t id = 0;
  ASSERT_TRUE(store_->AddEvent({0, At(2025, 1, 1), "north", EventKind::kCleaning, ""}, &id));
  ASSERT_EQ(store_->ListEvents({"North/V-1"}).size(), 1u);
  EXPECT_EQ(store_->ListPoints(0).at(0).path, "North/V-1");
  std::string version;
  EXPECT_EQ(PgAdmin("SELECT version FROM tarn.schema_info", uri_, &version), "");
  EXPECT_EQ(version, std::to_string(kPgSchemaVersion));
}

// Rows of kept sums (hours or weeks) that differ from those periods of twelve readings or more
// summed from the readings themselves ("" when every row is right, else the first wrong one).
std::string WrongSums(const std::string& uri, const std::string& table, const std::string& period,
                      int length) {
  const std::string p = "floor(t::float8 / " + std::to_string(length) + ")::bigint";
  std::string wrong;
  const std::string error = PgAdmin(
      "SELECT coalesce(s.probe_id, h.probe_id) || ' " + period + " ' || coalesce(s.p, h." + period +
          ") FROM (SELECT probe_id, " + p + " AS p, count(*) AS n, sum(t - " + p + " * " +
          std::to_string(length) + ") AS sx, sum(v) AS sy FROM tarn.reading" +
          " GROUP BY 1, 2 HAVING count(*) >= 12) s FULL JOIN tarn." + table +
          " h ON h.probe_id = s.probe_id AND h." + period + " = s.p" +
          " WHERE s.n IS DISTINCT FROM h.n OR abs(s.sx - h.sx) > 1e-6 OR abs(s.sy - h.sy) > 1e-9"
          " LIMIT 1",
      uri, &wrong);
  return error.empty() ? wrong : error;
}
// A day's kept extremes against its readings ordered four ways: the first, the first lowest,
// the first highest and the last.
std::string WrongDayRows(const std::string& uri) {
  auto pick = [](const char* name, const char* order) {
    return std::string(name) +
           " AS (SELECT DISTINCT ON (probe_id, d) probe_id, d, t - d * 86400 AS t, v FROM"
           " (SELECT probe_id, floor(t::float8 / 86400)::bigint AS d, t, v FROM tarn.reading) r"
           " ORDER BY probe_id, d, " +
           order + ")";
  };
  std::string wrong;
  const std::string error = PgAdmin(
      "WITH busy AS (SELECT probe_id, floor(t::float8 / 86400)::bigint AS d FROM tarn.reading"
      " GROUP BY 1, 2 HAVING count(*) >= 12), " +
          pick("f", "t") + ", " + pick("lo", "v, t") + ", " + pick("hi", "v DESC, t") + ", " +
          pick("la", "t DESC") +
          " SELECT coalesce(b.probe_id, k.probe_id) || ' day ' || coalesce(b.d, k.day)"
          " FROM (busy b JOIN f USING (probe_id, d) JOIN lo USING (probe_id, d)"
          "       JOIN hi USING (probe_id, d) JOIN la USING (probe_id, d))"
          " FULL JOIN tarn.reading_day k ON k.probe_id = b.probe_id AND k.day = b.d"
          " WHERE (f.t, f.v, lo.t, lo.v, hi.t, hi.v, la.t, la.v) IS DISTINCT FROM"
          " (k.first_t, k.first_v, k.low_t, k.low_v, k.high_t, k.high_v, k.last_t, k.last_v)"
          " LIMIT 1",
      uri, &wrong);
  return error.empty() ? wrong : error;
}
std::string WrongHourRows(const std::string& uri) {
  return WrongSums(uri, "reading_hour", "hour", 3600) +
         WrongSums(uri, "reading_week", "week", 604800) + WrongDayRows(uri);
}

// Readings a minute, six minutes and one and four hours apart, downloads that meet and overlap
// and an import undone: an hour, and a week, keeps a row of sums exactly when it holds twelve
// readings or more, and every window's figure stays that of the readings. A history of
// version 2 (a row for every hour, none for weeks) is upgraded to the same rows and figures.
TEST_F(ServerHistory, HoursAndWeeksKeepSumsOnlyFromTwelveReadingsAndVersion2IsUpgraded) {
  const int64_t t0 = At(2025, 2, 1, 0, 2, 30);
  auto wave = [](int i) { return 1.0 + 0.001 * i + 0.01 * (i % 7); };
  ASSERT_TRUE(Import("NEMBRA LOGGER\n" + NembraTag("M", "1", false, t0, 3000, 60, wave) +
                     NembraTag("S", "1", false, t0, 400, 360, wave) +
                     NembraTag("H", "1", false, t0, 900, 3600, wave) +
                     NembraTag("F", "1", false, t0, 300, 14400, wave))
                  .status.ok);
  EXPECT_EQ(WrongHourRows(uri_), "");
  std::string rows;
  ASSERT_EQ(PgAdmin("SELECT count(*) FROM tarn.reading_hour", uri_, &rows), "");
  EXPECT_EQ(rows, "50");  // M's 49 whole hours and its first part-hour of 58
  // Six-minute readings between S's bring its hours to twenty; M goes on where it ended, in an
  // hour the last download began; H gets a minute stretch inside its span.
  const ImportResult more =
      Import("NEMBRA LOGGER\n" + NembraTag("S", "1", false, t0 + 180, 400, 360, wave) +
             NembraTag("M", "1", false, t0 + 3000 * 60, 500, 60, wave) +
             NembraTag("H", "1", false, t0 + 100 * 3600 + 90, 200, 60, wave));
  ASSERT_TRUE(more.status.ok) << more.status.message;
  EXPECT_EQ(WrongHourRows(uri_), "");
  std::map<int32_t, std::vector<ProbeSummary>> lists;
  for (const int32_t days : {0, 1, 2, 7, 14, 30, 365}) lists[days] = store_->ListProbes(days);
  // Undoing the second download takes hours back below twelve.
  int64_t second = 0;
  for (const HistorySourceFile& f : store_->SourceFiles()) second = std::max(second, f.id);
  ASSERT_TRUE(store_->Unimport(second, true).status.ok);
  EXPECT_EQ(WrongHourRows(uri_), "");
  ASSERT_EQ(PgAdmin("SELECT count(*) FROM tarn.reading_hour", uri_, &rows), "");
  EXPECT_EQ(rows, "50");
  ASSERT_TRUE(Import("NEMBRA LOGGER\n" + NembraTag("S", "1", false, t0 + 180, 400, 360, wave) +
                     NembraTag("M", "1", false, t0 + 3000 * 60, 500, 60, wave) +
                     NembraTag("H", "1", false, t0 + 100 * 3600 + 90, 200, 60, wave))
                  .status.ok);

  // Version 2 kept a row for every hour, and none for weeks.
  store_.reset();
  ASSERT_EQ(
      PgAdmin("DROP TABLE tarn.reading_day, tarn.set_aside, tarn.reading_flag, tarn.reading_week,"
              " tarn.change_trail, tarn.probe_point, tarn.point, tarn.event, tarn.coupon;"
              "DROP FUNCTION tarn.change_trail_kept(); DELETE FROM tarn.reading_hour;"
              "INSERT INTO tarn.reading_hour(probe_id, hour, n, sx, sy, sxy, sxx)"
              " SELECT probe_id, h, count(*), sum(x), sum(v), sum(x * v), sum(x * x)"
              " FROM tarn.reading, LATERAL (SELECT floor(t::float8 / 3600)::bigint AS h) a,"
              " LATERAL (SELECT (t - h * 3600)::float8 AS x) b GROUP BY probe_id, h;"
              "UPDATE tarn.schema_info SET version = 2",
              uri_),
      "");
  ASSERT_NE(WrongHourRows(uri_), "");
  std::string v2_size;
  ASSERT_EQ(PgAdmin("SELECT pg_relation_size('tarn.reading_hour')", uri_, &v2_size), "");
  std::string error;
  store_ = OpenHistory(uri_, &error);
  ASSERT_NE(store_, nullptr) << error;
  EXPECT_EQ(WrongHourRows(uri_), "");
  // The thin hours' room went back to the system.
  ASSERT_EQ(PgAdmin("SELECT pg_relation_size('tarn.reading_hour') * 4 < " + v2_size, uri_, &rows),
            "");
  EXPECT_EQ(rows, "t") << v2_size;
  for (const auto& [days, before] : lists) {
    const auto after = store_->ListProbes(days);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE(after[i].key.tag + ", " + std::to_string(days) + " days");
      EXPECT_EQ(after[i].count, before[i].count);
      ASSERT_EQ(after[i].rate.has_value(), before[i].rate.has_value());
      if (before[i].rate) {
        EXPECT_NEAR(*after[i].rate, *before[i].rate, 1e-9 * (1 + std::abs(*before[i].rate)));
      }
    }
  }
}

TEST_F(ServerHistory, ServerFaultsGiveClearMessagesAndChangeNothing) {
  std::string error;
  EXPECT_EQ(OpenHistory("postgresql:///tarn?host=" + dir_.file("nothing-here"), &error), nullptr);
  EXPECT_NE(error.find("Cannot reach the history server"), std::string::npos) << error;
  EXPECT_EQ(OpenHistory("postgresql://someone:secret@localhost/tarn", &error), nullptr);
  EXPECT_NE(error.find("must not hold a password"), std::string::npos) << error;

  // The connection dies in the middle of an import: nothing of the file stays, and the same
  // store imports it on the next try.
  const std::string big = NembraTag("T2", "1", false, At(2025, 3, 1), 300000, 60, Ramp);
  const std::string path = dir_.file("big.nid");
  testing::WriteAll(path, big);
  ImportControl kill;
  bool killed = false;
  kill.progress = [&](int64_t) {
    if (killed) return;
    killed = true;
    EXPECT_EQ(PgAdmin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname ="
                      " current_database() AND pid <> pg_backend_pid()",
                      uri_),
              "");
  };
  ImportResult r = store_->Import(path, kill);
  ASSERT_TRUE(killed);
  EXPECT_FALSE(r.status.ok);
  EXPECT_NE(r.status.message.find("connection"), std::string::npos) << r.status.message;
  auto probes = store_->ListProbes(0);
  ASSERT_EQ(probes.size(), 1u) << store_->LastError().message;
  EXPECT_EQ(probes[0].count, 5);
  r = store_->Import(path, ImportControl{});
  ASSERT_TRUE(r.status.ok) << r.status.message;
  EXPECT_EQ(r.added, 300000);

  // A newer Tarn's tables are refused and left as they are.
  ASSERT_EQ(PgAdmin("UPDATE tarn.schema_info SET version = 99", uri_), "");
  store_.reset();
  EXPECT_EQ(OpenHistory(uri_, &error), nullptr);
  EXPECT_NE(error.find("newer version of Tarn (schema 99"), std::string::npos) << error;
  PGconn* c = PQconnectdb(uri_.c_str());
  PGresult* v = PQexec(c, "SELECT version FROM tarn.schema_info");
  EXPECT_STREQ(PQgetvalue(v, 0, 0), "99");
  PQclear(v);
  PQfinish(c);
}

// The URI with another role in place of the superuser.
std::string AsRole(std::string uri, const std::string& role) {
  return uri.replace(uri.find("user=postgres"), 13, "user=" + role);
}

TEST(ServerRoles, TheTeamImportsButChangesNoVersionTableOrGrantAndTheViewerNothing) {
  const std::string uri = testing::FreshPgDatabase();
  // Roles belong to the whole cluster, which parallel tests share: names of this test's own.
  std::random_device rd;
  const std::string tag = std::to_string(rd());
  const std::string owner = "tarn_owner_" + tag, team = "tarn_team_" + tag,
                    viewer = "tarn_viewer_" + tag, alice = "alice_" + tag, vera = "vera_" + tag;
  ASSERT_EQ(PgAdmin("CREATE ROLE " + owner + " LOGIN", uri), "");
  ASSERT_EQ(PgAdmin("CREATE SCHEMA tarn AUTHORIZATION " + owner, uri), "");
  testing::TempDir dir;
  const std::string file = dir.file("a.nid");
  testing::WriteAll(file,
                    NembraTag("R1", "1", false, At(2025, 1, 1), 5, 60, [](int i) { return i; }));
  std::string error;
  {
    auto as_owner = OpenHistory(AsRole(uri, owner), &error);
    ASSERT_NE(as_owner, nullptr) << error;
    ASSERT_TRUE(as_owner->Import(file, {}).status.ok);
  }
  std::string script =
      testing::ReadAll(std::string(TARN_TEST_SOURCE_DIR) + "/tools/tarn-pg-roles.sql");
  ASSERT_FALSE(script.empty());
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"tarn_owner", owner},
                                 {"tarn_team", team},
                                 {"tarn_viewer", viewer}}) {
    for (std::size_t at = script.find(from); at != std::string::npos;
         at = script.find(from, at + to.size())) {
      script.replace(at, from.size(), to);
    }
  }
  ASSERT_EQ(PgAdmin(script, uri), "");
  ASSERT_EQ(PgAdmin("CREATE ROLE " + alice + " LOGIN IN ROLE " + team + "; CREATE ROLE " + vera +
                        " LOGIN IN ROLE " + viewer,
                    uri),
            "");

  // A team member imports and sets limits...
  auto as_team = OpenHistory(AsRole(uri, alice), &error);
  ASSERT_NE(as_team, nullptr) << error;
  EXPECT_FALSE(as_team->ReadOnly());
  testing::WriteAll(dir.file("b.nid"),
                    NembraTag("R2", "1", false, At(2025, 2, 1), 5, 60, [](int i) { return i; }));
  const ImportResult r = as_team->Import(dir.file("b.nid"), {});
  EXPECT_TRUE(r.status.ok) << r.status.message;
  EXPECT_TRUE(as_team->SetLimits(0, HistoryLimits{4, 9, 0.5, 0.8}).ok);
  // ...but changes neither the schema version, nor the tables, nor anyone's grants.
  const std::string team_uri = AsRole(uri, alice);
  for (const std::string& sql :
       {std::string("UPDATE tarn.schema_info SET version = 999"),
        std::string("DELETE FROM tarn.schema_info"), std::string("TRUNCATE tarn.reading"),
        std::string("DROP TABLE tarn.conflict"),
        std::string("ALTER TABLE tarn.probe ADD COLUMN x integer"),
        std::string("CREATE TABLE tarn.extra(i integer)")}) {
    const std::string why = PgAdmin(sql, team_uri);
    EXPECT_TRUE(why.find("permission denied") != std::string::npos ||
                why.find("must be owner") != std::string::npos)
        << sql << ": " << why;
  }
  // The team adds to the trail of changes (its limits above did) and alters none of it.
  std::string lines;
  PgAdmin("SELECT count(*) FROM tarn.change_trail WHERE username = '" + alice + "'", uri, &lines);
  EXPECT_EQ(lines, "1");
  for (const std::string& sql :
       {std::string("UPDATE tarn.change_trail SET after = 'x'"),
        std::string("DELETE FROM tarn.change_trail"), std::string("TRUNCATE tarn.change_trail")}) {
    EXPECT_NE(PgAdmin(sql, team_uri).find("permission denied"), std::string::npos) << sql;
  }
  EXPECT_EQ(PgAdmin("GRANT INSERT ON tarn.probe TO " + vera, team_uri), "");  // a warning
  EXPECT_EQ(PgAdmin("REVOKE INSERT ON tarn.reading FROM " + team, team_uri), "");
  std::string granted;
  PgAdmin("SELECT has_table_privilege('" + vera +
              "', 'tarn.probe', 'INSERT')::text || ' ' ||"
              " has_table_privilege('" +
              alice + "', 'tarn.reading', 'INSERT')::text",
          uri, &granted);
  EXPECT_EQ(granted, "false true");

  // The viewer reads everything and changes nothing.
  auto as_viewer = OpenHistory(AsRole(uri, vera), &error);
  ASSERT_NE(as_viewer, nullptr) << error;
  EXPECT_TRUE(as_viewer->ReadOnly());
  EXPECT_EQ(as_viewer->ListProbes(0).size(), 2u);
  const ImportResult refused = as_viewer->Import(dir.file("b.nid"), {});
  EXPECT_NE(refused.status.message.find("read-only history"), std::string::npos);
  for (const std::string& sql :
       {std::string("UPDATE tarn.schema_info SET version = 999"),
        std::string("UPDATE tarn.default_limits SET rate_warn = 1"),
        std::string("DELETE FROM tarn.reading"),
        std::string("INSERT INTO tarn.limits VALUES(1, 1, 2, 0.1, 0.2)")}) {
    EXPECT_NE(PgAdmin(sql, AsRole(uri, vera)).find("permission denied"), std::string::npos) << sql;
  }
  std::string version;
  PgAdmin("SELECT version FROM tarn.schema_info", uri, &version);
  EXPECT_EQ(version, std::to_string(kPgSchemaVersion));
}

TEST(ServerRoles, TwoFirstImportsOnAnEmptyServerBothSucceed) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string uri = testing::FreshPgDatabase();
    testing::TempDir dir;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
      const std::string file = dir.file(std::to_string(k) + ".nid");
      testing::WriteAll(file, NembraTag("F" + std::to_string(k), "1", false, At(2025, 1, 1), 50, 60,
                                        [](int i) { return i; }));
      children[k] = fork();
      ASSERT_GE(children[k], 0);
      if (children[k] == 0) {
        std::string error;
        auto store = OpenHistory(uri, &error);
        if (!store) {
          std::fprintf(stderr, "%s\n", error.c_str());
          _exit(1);
        }
        const ImportResult r = store->Import(file, {});
        if (!r.status.ok) std::fprintf(stderr, "%s\n", r.status.message.c_str());
        _exit(r.status.ok ? 0 : 1);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string error;
    auto store = OpenHistory(uri, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(store->ListProbes(0).size(), 2u);
  }
}

}  // namespace
}  // namespace tarn
