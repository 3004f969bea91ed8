#include "data/pending_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_test_support.h"

namespace kmap {
namespace {

using platform::WriteError;
using platform::WriteResult;
using testing::LogCapture;

// A file whose writes answer what the test says, on a clock the test turns.
struct PolicyFixture {
    std::filesystem::path file = "data/progress.json";
    WriteError answer = WriteError::None;
    int writes = 0;
    double now = 100.0;
    PendingSave save{file, [this] {
                         ++writes;
                         return WriteResult{answer};
                     }};
    PolicyFixture() {
        save.clock = [this] { return now; };
    }
    // Retries from now to `until` in steps of 0.25 s; the times the file was written at.
    std::vector<double> retryUntil(double until) {
        std::vector<double> at;
        for (; now <= until; now += 0.25) {
            const int before = writes;
            save.retryIfDue();
            if (writes != before) {
                at.push_back(now - 100.0);
            }
        }
        return at;
    }
};

// A failed save is owed and tried again after 1, 2, 4 ... and at most 30 s; the player is told
// once for the run, with its reason, and once when it saved again.
TEST(PendingSave, AFailureIsToldOnceAndTriedAgainWithAGrowingPause) {
    PolicyFixture f;
    LogCapture log;
    f.answer = WriteError::Held;
    EXPECT_EQ(f.save.saveNow().error, WriteError::Held);
    EXPECT_TRUE(f.save.owed());
    const std::optional<SaveNotice> told = f.save.takeNotice();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->error, WriteError::Held);
    EXPECT_EQ(told->file, f.file);
    EXPECT_FALSE(f.save.takeNotice());

    const std::vector<double> expected = {1, 3, 7, 15, 31, 61, 91, 121};
    EXPECT_EQ(f.retryUntil(121.0 + 100.0), expected);
    EXPECT_FALSE(f.save.takeNotice());
    EXPECT_EQ(f.save.lastError(), WriteError::Held);
    const std::string path = f.file.string();
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Not saved: " + path +
                                       " (held by another program); the change is kept and saved "
                                       "again when the file can be written"});

    f.answer = WriteError::None;
    f.retryUntil(151.0 + 100.0);
    EXPECT_FALSE(f.save.owed());
    const std::optional<SaveNotice> again = f.save.takeNotice();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->error, WriteError::None);
    EXPECT_TRUE(log.contains("Saved again: " + path));
    // Saved: nothing more is written until the next change.
    const int writes = f.writes;
    f.retryUntil(400.0);
    EXPECT_EQ(f.writes, writes);

    // The next run of failures is told again, and starts again from the shortest pause.
    f.answer = WriteError::DiskFull;
    EXPECT_FALSE(f.save.saveNow());
    ASSERT_TRUE(f.save.takeNotice());
    const double start = f.now - 100.0;
    const std::vector<double> retried = f.retryUntil(f.now + 1.0);
    EXPECT_EQ(retried, std::vector<double>{start + 1.0});
}

// A change made while the save is owed is written at once, not after the pause; a success that
// needed no retry tells nothing.
TEST(PendingSave, AChangeWhileOwedIsWrittenAtOnce) {
    PolicyFixture f;
    EXPECT_TRUE(f.save.saveNow());
    EXPECT_FALSE(f.save.takeNotice());
    f.answer = WriteError::ReadOnly;
    (void)f.save.saveNow();
    (void)f.save.takeNotice();
    f.answer = WriteError::None;
    EXPECT_TRUE(f.save.saveNow());
    EXPECT_EQ(f.writes, 3);
    EXPECT_FALSE(f.save.owed());
    ASSERT_TRUE(f.save.takeNotice());
}

TEST(PendingSave, EveryReasonHasItsText) {
    EXPECT_STREQ(writeErrorText(WriteError::ReadOnly), "read-only");
    EXPECT_STREQ(writeErrorText(WriteError::DiskFull), "disk full");
    EXPECT_STREQ(writeErrorText(WriteError::Held), "held by another program");
    EXPECT_STREQ(writeErrorText(WriteError::Denied), "no permission");
    EXPECT_STREQ(writeErrorText(WriteError::Other), "could not be written");
}

}  // namespace
}  // namespace kmap
