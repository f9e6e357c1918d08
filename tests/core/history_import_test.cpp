// SPDX-License-Identifier: GPL-3.0-or-later
// Tests that an import accounts for every reading of a file, on every back end: all tags, only
// real numbers, every skip named, one range of years, a minute's grace, and cancels that undo.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/history_fixture.h"
#include "core/instrument_text.h"
#include "history/history_copy.h"
#include "history/history_store.h"
#include "history/import_source.h"
#include "history/pg/pg_location.h"

namespace tarn {
namespace {

using testing::At;
using testing::HistoryTest;
using testing::NembraTag;
using testing::SecondsText;

constexpr int64_t kHour = 3600;

std::string Header(const std::string& tag, bool er) {
  return "TAG NUMBER      : " + tag +
         "\nSERIAL NUMBER   : 7\nPROBE TYPE      : " + (er ? "FLUSH" : "PR 3") +
         "\nTHICKNESS       : 10\nSTART TIME      : 01/01/2025 00:00:00\n" +
         (er ? "  NO. DATE TIME RS_RR TEMP\n" : "  NO. COR RATE\n");
}

// A Nembra LPR tag whose readings have the given value texts, an hour apart.
std::string LprTag(const std::string& tag, int64_t start, const std::vector<std::string>& values) {
  std::string s = Header(tag, false);
  for (std::size_t i = 0; i < values.size(); ++i) {
    s += std::to_string(i + 1) + " " + SecondsText(start + static_cast<int64_t>(i) * kHour) + " " +
         values[i] + "\n";
  }
  return s;
}

TEST_P(HistoryTest, ImportTakesEveryTagOfTheFile) {
  for (const int tags : {150, 5000}) {
    SCOPED_TRACE(tags);
    std::string text;
    for (int t = 0; t < tags; ++t) {
      text += NembraTag("N" + std::to_string(tags) + "-" + std::to_string(t), "1", false,
                        At(2025, 1, 1), 1, 60, [](int) { return 1.5; });
    }
    // The small file is read whole into memory first, the one over a megabyte as a file.
    EXPECT_EQ(text.size() > std::size_t{1} << 20, tags == 5000);
    const ImportResult r = ImportText(text, std::to_string(tags) + ".nid");
    ASSERT_TRUE(r.status.ok) << r.status.message;
    EXPECT_EQ(r.tags, tags);
    EXPECT_EQ(r.added, tags);
  }
  EXPECT_EQ(store_->ListProbes(0).size(), 5150u);
}

TEST_P(HistoryTest, OnlyRealNumbersAreStoredAndEverySkipIsNamed) {
  const int64_t t0 = At(2025, 1, 1);
  // Line 7 is the first reading line of the first tag.
  const std::vector<std::string> values = {"nan",    "2.5",       "inf",   "1e400", "0x1p3",
                                           "1,0123", "1.0123abc", "-3.25", "1e2"};
  std::string text = LprTag("L", t0, values);
  text += Header("E", true);
  text += "1 " + SecondsText(t0) + " 1.25 25\n";           // metal loss 2
  text += "2 " + SecondsText(t0 + kHour) + " x 25\n";      // not a ratio
  text += "3 31/02/2025 10:00:00 1.25 25\n";               // no such day
  text += "4 01/03/2025 24:00:00 1.25 25\n";               // no such hour
  text += "5 01/03/2025 10:00:60 1.25 25\n";               // no such second
  text += "6 " + SecondsText(t0 + 2 * kHour) + " 1.25\n";  // nothing after the ratio
  text += "7 " + SecondsText(t0 + 3 * kHour) + " 1.25 " + std::string(300, '9') + "\n";
  ImportResult r = ImportText(text);
  ASSERT_TRUE(r.status.ok) << r.status.message;
  EXPECT_EQ(r.tags, 2);
  // L: 2.5, -3.25, 1e2; E: the first and the overlong line's reading.
  EXPECT_EQ(r.added, 5);
  // L: six values; E: a ratio, three dates, a missing field, the overlong line's rest.
  EXPECT_EQ(r.skipped, 6 + 6);
  ASSERT_EQ(r.first_skipped.size(), 3u);
  const struct {
    int64_t line;
    const char* reason;
  } first[] = {{7, "value \"NAN\" is not a number"},
               {9, "value \"INF\" is not a number"},
               {10, "value \"1E400\" is not a number"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.first_skipped[i].line, first[i].line);
    EXPECT_EQ(r.first_skipped[i].tag, "L");
    EXPECT_NE(r.first_skipped[i].reason.find(first[i].reason), std::string::npos)
        << r.first_skipped[i].reason;
  }
  // Line numbers far into a file (past the blocks it is read in) and after many readings.
  std::vector<std::string> many(3000, "1.5");
  many[0] = many[2200] = many[2999] = "bad";
  const ImportResult far = ImportText(LprTag("FAR", t0, many), "far.nid");
  ASSERT_EQ(far.first_skipped.size(), 3u);
  EXPECT_EQ(far.first_skipped[0].line, 7);
  EXPECT_EQ(far.first_skipped[1].line, 2207);
  EXPECT_EQ(far.first_skipped[2].line, 3006);
  // Metal Samples: "N/A" takes a value only after a range flag; a text that is not a number
  // takes none.
  r = ImportText(
      "Metal Samples MS3500E\nProbe Type: Flush\nProbe ID: ME\nProbe Life: 5\n"
      "Reading,Flag,Metal Loss(mils),Date,Time\n1,x,N/A,01/01/2025,00:00:00\n"
      "2,>,N/A,01/01/2025,01:00:00\n3,x,N/A,01/01/2025,02:00:00\n4,x,zz,01/01/2025,03:00:00\n"
      "Metal Samples MS3500L\nProbe Type: Flush\nProbe ID: ML\nAlloy (UNS): C1\n"
      "Reading,Corrosion Rate (mpy),Date,Time\n1,abc,01/01/2025,00:00:00\n"
      "2,4.5,01/01/2025,01:00:00\n",
      "ms.csv");
  ASSERT_TRUE(r.status.ok) << r.status.message;
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.skipped, 3);
  ASSERT_EQ(r.first_skipped.size(), 3u);
  EXPECT_EQ(r.first_skipped[0].line, 6);
  EXPECT_EQ(r.first_skipped[1].line, 9);
  EXPECT_EQ(r.first_skipped[2].line, 15);
  EXPECT_NE(r.first_skipped[2].reason.find("\"ABC\" is not a number"), std::string::npos)
      << r.first_skipped[2].reason;
  for (const ProbeSummary& p : store_->ListProbes(0)) {
    for (const HistoryReading& x : store_->ReadRange(p.id, INT64_MIN, INT64_MAX)) {
      EXPECT_NE(x.value, 0.0) << p.key.tag << " " << SecondsText(x.time);
    }
  }

  // Files of which nothing can be read fail and are not recorded as imported.
  const std::size_t files = store_->SourceFiles().size();
  const struct {
    std::string text, says;
  } nothing[] = {
      {"TAG NUMBER : X\nno marker follows\n", "no tag could be read"},
      {LprTag("Z", t0, {"nan", "-"}), "no reading could be read (2 skipped"},
  };
  for (const auto& n : nothing) {
    const ImportResult bad = ImportText(n.text, "nothing.nid");
    EXPECT_FALSE(bad.status.ok);
    EXPECT_NE(bad.status.message.find(n.says), std::string::npos) << bad.status.message;
  }
  EXPECT_EQ(store_->SourceFiles().size(), files);
}

TEST_P(HistoryTest, OneRangeOfYearsOnEveryBackEndAndInACopy) {
  std::string text = Header("R", false);
  const int64_t times[] = {At(1899, 12, 31, 23, 59, 59), At(1900, 1, 1), At(2199, 12, 31, 23, 59),
                           At(2200, 1, 1), At(1727, 6, 1)};
  for (int64_t t : times) text += "1 " + SecondsText(t) + " 1.5\n";
  const ImportResult r = ImportText(text);
  ASSERT_TRUE(r.status.ok) << r.status.message;
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(r.skipped, 3);
  ASSERT_FALSE(r.first_skipped.empty());
  EXPECT_NE(r.first_skipped[0].reason.find("outside the years 1900 to 2199"), std::string::npos);

  // Into the other back end and back: every reading arrives.
  testing::TempDir other_dir;
  for (const testing::HistoryBackend& other : testing::HistoryBackends()) {
    SCOPED_TRACE(other.name);
    std::string error;
    auto to = OpenHistory(other.location(other_dir), &error);
    ASSERT_NE(to, nullptr) << error;
    HistoryCopyReport report;
    const Status st = CopyHistory(*store_, *to, &report);
    ASSERT_TRUE(st.ok) << st.message;
    ASSERT_EQ(to->ListProbes(0).size(), 1u);
    EXPECT_EQ(to->ListProbes(0)[0].count, 2);
    EXPECT_EQ(to->ListProbes(0)[0].first_time, At(1900, 1, 1));
  }
  if (GetParam().name != "PostgreSQL") return;
  // A reading kept before the range held on both: the copy says which it could not take.
  const int64_t epoch_2000 = At(2000, 1, 1);
  ASSERT_EQ(testing::PgAdmin("INSERT INTO tarn.reading(t, v, probe_id, file_id) VALUES(" +
                                 std::to_string(At(1850, 6, 1) - epoch_2000) + ", 2.5, 1, 1)",
                             location_),
            "");
  std::string error;
  auto to = OpenHistory(other_dir.file("late.sqlite"), &error);
  ASSERT_NE(to, nullptr) << error;
  HistoryCopyReport report;
  const Status st = CopyHistory(*store_, *to, &report);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("probe R's reading of 01/06/1850 00:00:00, outside the years"),
            std::string::npos)
      << st.message;
}

TEST_P(HistoryTest, AReadingWithinAMinuteOfAnotherIsThatReading) {
  const int64_t t0 = At(2025, 6, 1);
  // Stored: one reading an hour, value 1.5 + i.
  ASSERT_EQ(ImportText(NembraTag("M", "1", false, t0, 60, kHour, [](int i) { return 1.5 + i; }),
                       "stored.nid")
                .added,
            60);
  // Offered: reading i is i seconds late (0 to 59), written to two decimals.
  auto offered = [&](int64_t extra, double delta) {
    std::string s = Header("M", false);
    s.replace(s.find("SERIAL NUMBER   : 7"), 19, "SERIAL NUMBER   : 1");
    for (int i = 0; i < 60; ++i) {
      char value[32];
      std::snprintf(value, sizeof value, "%.2f", 1.5 + i + delta);
      s += "1 " + SecondsText(t0 + i * kHour + i + extra) + " " + value + "\n";
    }
    return s;
  };
  const struct {
    const char* what;
    int64_t extra;
    double delta;
    int64_t added, duplicates, conflicts;
  } steps[] = {
      {"0 to 59 s late, same values", 0, 0.0, 0, 60, 0},
      {"0 to 59 s late, other values", 0, 0.01, 0, 0, 60},
      {"a minute or more late", 60, 0.0, 60, 0, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const ImportResult r = ImportText(offered(step.extra, step.delta), "offered.nid");
    ASSERT_TRUE(r.status.ok) << r.status.message;
    EXPECT_EQ(r.added, step.added);
    EXPECT_EQ(r.duplicates, step.duplicates);
    EXPECT_EQ(r.conflicts, step.conflicts);
    if (step.conflicts > 0) {
      ASSERT_FALSE(r.first_conflicts.empty());
      EXPECT_FALSE(r.first_conflicts[0].same_file);
      EXPECT_EQ(r.first_conflicts[0].time, t0);  // the stored reading's own time
    }
  }
  // Within one file: 30 s after a reading it is a duplicate or a conflict with it.
  const int64_t t1 = At(2025, 9, 1);
  std::string one = Header("W", false);
  const struct {
    int64_t at;
    const char* value;
  } lines[] = {{0, "1.00"}, {30, "1.00"}, {59, "2.00"}, {60, "3.00"}, {200, "4.00"}};
  for (const auto& l : lines) one += "1 " + SecondsText(t1 + l.at) + " " + l.value + "\n";
  const ImportResult r = ImportText(one, "one.nid");
  ASSERT_TRUE(r.status.ok) << r.status.message;
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.duplicates, 1);
  EXPECT_EQ(r.conflicts, 1);
  ASSERT_EQ(r.first_conflicts.size(), 1u);
  EXPECT_TRUE(r.first_conflicts[0].same_file);
  EXPECT_EQ(r.first_conflicts[0].time, t1);
}

TEST_P(HistoryTest, CancelBeforeTheCommitUndoesAndAfterItSaysTheFileIsStored) {
  const int64_t t0 = At(2025, 7, 1);
  std::string text;
  for (const char* tag : {"C1", "C2", "C3"}) {
    text += NembraTag(tag, "1", false, t0, 100, 60, [](int i) { return i * 0.5; });
  }
  const std::string path = dir_.file("c.nid");
  testing::WriteAll(path, text);
  enum Moment { kBeforeReading, kAfterFirstBatch, kAfterLastBatch, kAsTheCommitBegins };
  for (const Moment moment :
       {kBeforeReading, kAfterFirstBatch, kAfterLastBatch, kAsTheCommitBegins}) {
    SCOPED_TRACE(moment);
    std::atomic<bool> cancel{moment == kBeforeReading};
    ImportControl control;
    control.cancel = &cancel;
    control.progress = [&](int64_t done) {
      if ((moment == kAfterFirstBatch && done >= 100) ||
          (moment == kAfterLastBatch && done >= 300)) {
        cancel = true;
      }
    };
    control.committing = [&] {
      if (moment == kAsTheCommitBegins) cancel = true;
    };
    const ImportResult r = store_->Import(path, control);
    if (moment != kAsTheCommitBegins) {
      EXPECT_FALSE(r.status.ok);
      EXPECT_EQ(r.status.message, kImportCancelled);
      EXPECT_TRUE(store_->ListProbes(0).empty());
      EXPECT_TRUE(store_->SourceFiles().empty());
      continue;
    }
    ASSERT_TRUE(r.status.ok) << r.status.message;
    EXPECT_TRUE(r.cancelled_too_late);
    EXPECT_EQ(r.added, 300);
    EXPECT_EQ(store_->ListProbes(0).size(), 3u);
  }
}

TEST_P(HistoryTest, ConsumedLevelsAboveTheWholeElementAreRefused) {
  HistoryLimits l;
  l.consumed_alarm = 1.2;
  const Status st = store_->SetLimits(0, l);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("must not be above 100 %"), std::string::npos) << st.message;
  l.consumed_alarm = 1.0;
  EXPECT_TRUE(store_->SetLimits(0, l).ok);
  EXPECT_EQ(store_->GetLimits(0).consumed_alarm, 1.0);
}

TARN_HISTORY_BACKENDS(HistoryTest);

TEST(HistoryLocation, EveryServerFormIsParsedAndItsPasswordNeverShown) {
  const char* with_password[] = {
      "postgresql://tarn:s3cr3tpw@db.example/plant",
      "POSTGRESQL://tarn:s3cr3tpw@db.example/plant",
      "Postgres://db.example/plant?user=tarn&PASSWORD=s3cr3tpw",
      "postgresql://db.example/plant?password=s3cr3t%70w",
      "host=db.example password=s3cr3tpw dbname=plant",
      "HOST=db.example PassWord = 's3cr3tpw and more'",
      "dbname=plant password=s3cr3tpw port=notaport",
  };
  std::string error;
  for (const char* location : with_password) {
    SCOPED_TRACE(location);
    EXPECT_TRUE(IsServerLocation(location));
    error.clear();
    EXPECT_EQ(OpenHistory(location, &error), nullptr);
    EXPECT_NE(error.find("must not hold a password"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << error;
  }
  // The shown form is read as the location was: a quoted password followed at once by the next
  // keyword keeps them apart.
  EXPECT_EQ(ParsePgLocation("password='a b'password=c dbname=x").shown,
            "password=*** password=*** dbname=x");
  // Passwords that are part of the mask are left as they are: masking them multiplied the
  // stars three times over for each.
  std::string stars;
  for (int i = 0; i < 12; ++i) stars += "password=* ";
  EXPECT_EQ(WithoutPassword(stars, stars), stars);
  // A password that ends in the mask: masking one copy in a message could form another.
  const std::string masked = "postgresql://u:u:***@db.example/plant";
  EXPECT_EQ(WithoutPassword(masked, "at " + masked + ", u:u:u:u:***").find("u:***"),
            std::string::npos);
  for (const char* path : {"history.sqlite", "/data/a=b.sqlite", "host.sqlite", "postgresql.db"}) {
    EXPECT_FALSE(IsServerLocation(path)) << path;
  }
  // A keyword string without a password reaches the server.
  EXPECT_EQ(OpenHistory("host=/nonexistent-socket-dir dbname=x", &error), nullptr);
  EXPECT_NE(error.find("Cannot reach the history server"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarn
