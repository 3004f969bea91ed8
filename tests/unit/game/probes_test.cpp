#include <gtest/gtest.h>

#include "core/natives.h"
#include "game/probes.h"
#include "game/text_hash.h"
#include "scan_fixture.h"

namespace kmap {
namespace {

class ProbesTest : public testing::PluginFolderTest {};

TEST_F(ProbesTest, NameProbeAsksFortyPerTickAndWritesItsReport) {
    std::string names = "# candidates\n0x0000C0DE\nchest_A\n";
    for (int i = 0; i < 50; ++i) {
        names += "filler" + std::to_string(i) + "\r\n";
    }
    writeFile("probe_names.txt", names);
    addItem(textHash("chest_a"), 'c', 0xCA7, true);
    addItem(0xC0DE, 'c', 0xCA7, false);

    NameProbe probe;
    probe.load(folder / "probe_names.txt", folder / "probe_results.txt");
    EXPECT_TRUE(host.logged("Game probe: 52 candidate names to try"));
    probe.step(240);  // not steady yet
    EXPECT_EQ(host.calls(native::getItemCollected), 0u);
    probe.step(241);
    EXPECT_EQ(host.calls(native::getItemCollected), 40u);
    EXPECT_EQ(readFile("probe_results.txt"), "<missing>");
    probe.step(242);
    EXPECT_TRUE(probe.finished());
    EXPECT_EQ(host.calls(native::getItemCollected), 52u);

    std::string report = readFile("probe_results.txt");
    EXPECT_EQ(report.rfind("0 turned_in=0 category=00000CA7 sub=00000000 category_found=1/2 "
                           "0x0000C0DE\n1 turned_in=1 category=00000CA7 sub=00000000 "
                           "category_found=1/2 chest_A\n0 turned_in=0 category=00000000",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find(" filler49\n"), std::string::npos);
    EXPECT_TRUE(
        host.logged("Game probe: done, 1 of 52 names answered non-zero (probe_results.txt)"));
    probe.step(300);
    EXPECT_EQ(host.calls(native::getItemCollected), 52u);
}

TEST_F(ProbesTest, NameProbeWithoutCategoryNativesReportsMinusOne) {
    writeFile("probe_names.txt", "0x5\n");
    host.removeNative(native::getItemSubcategory);
    NameProbe probe;
    probe.load(folder / "probe_names.txt", folder / "probe_results.txt");
    probe.step(1000);
    EXPECT_EQ(readFile("probe_results.txt"),
              "0 turned_in=-1 category=00000000 sub=00000000 category_found=-1/-1 0x5\n");
    EXPECT_EQ(host.calls(native::getItemCategory), 0u);
}

TEST_F(ProbesTest, StatProbeReadsBothOwnersWritesResultsAndSummarises) {
    const uint32_t story = textHash("story000");
    const uint32_t completion = textHash("completionstate");
    // Two stunts done for story000 in the world; the probe asks them under their stat name.
    addItem(0x21, 't', 0, true);
    addItem(0x22, 't', 0, false);
    char entries[256];
    std::snprintf(entries, sizeof entries,
                  "stunt.00000021 int 0x%X 0x21\nstunt.00000022 int 0x%X 0x22\n"
                  "count.gangs bool 0x7b9f9321 0x0\nbad Int 0x100 0x1\n",
                  completion, completion);
    writeData("stat_probe.txt", entries);
    StatProbe probe;
    probe.load(folder / "data" / "stat_probe.txt", folder / "stat_probe_results.txt", story);
    EXPECT_TRUE(host.logged("Stat probe: 3 statistics to read"));
    probe.step(1000, false);  // waits for the collectible first pass
    EXPECT_EQ(host.calls(native::isStatValid), 0u);
    probe.step(1000, true);
    EXPECT_TRUE(probe.finished());
    EXPECT_EQ(host.calls(native::isStatValid), 6u);
    EXPECT_EQ(readFile("stat_probe_results.txt"),
              "stunt.00000021 | owner 0: valid=0 ok=0 value=0 | owner story000: valid=1 ok=1 "
              "value=1\n"
              "stunt.00000022 | owner 0: valid=0 ok=0 value=0 | owner story000: valid=1 ok=1 "
              "value=0\n"
              "count.gangs | owner 0: valid=0 ok=0 value=0 | owner story000: valid=0 ok=0 "
              "value=0\n");
    EXPECT_TRUE(
        host.logged("Stat probe: count.gangs | owner 0: valid=0 ok=0 value=0 | owner "
                    "story000: valid=0 ok=0 value=0"));
    EXPECT_TRUE(
        host.logged("Stat probe: stunt: 2 line(s); owner 0: 0 answered, 0 non-zero; "
                    "owner story000: 2 answered, 1 non-zero"));
    EXPECT_TRUE(
        host.logged("Stat probe: count.gangs: 1 line(s); owner 0: 0 answered, 0 "
                    "non-zero; owner story000: 0 answered, 0 non-zero"));
    EXPECT_TRUE(host.logged("Stat probe: done (stat_probe_results.txt)"));
}

TEST_F(ProbesTest, StatProbeWithoutStatisticsNativesReadsNothing) {
    writeData("stat_probe.txt", "a int 0x100 0x1\n");
    host.removeNative(native::readStatBool);
    StatProbe probe;
    probe.load(folder / "data" / "stat_probe.txt", folder / "stat_probe_results.txt", 1);
    probe.step(1000, true);
    probe.step(1001, true);
    EXPECT_TRUE(probe.finished());
    EXPECT_EQ(
        host.logsStartingWith("Stat probe: statistics natives not available, nothing read").size(),
        1u);
    EXPECT_EQ(host.calls(native::isStatValid), 0u);
    EXPECT_EQ(readFile("stat_probe_results.txt"), "<missing>");
}

}  // namespace
}  // namespace kmap
