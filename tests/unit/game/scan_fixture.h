#pragma once
// A plug-in folder in the test's scratch folder with a data/game_items.txt, a bridge with sync on
// and a stand-in world, for the scan and loop tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/game_bridge.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "world_host.h"

namespace kmap::testing {

class PluginFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = test::freshScratchFolder(std::string("script_") + info->test_suite_name() + "_" +
                                          info->name());
        std::error_code error;
        std::filesystem::create_directories(folder / "data", error);
        bridge.syncEnabled = true;
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    void writeData(const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::replaceFileAtomically(folder / "data" / name, text));
    }
    void writeFile(const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::replaceFileAtomically(folder / name, text));
    }
    std::string readFile(const std::string& name) const {
        return platform::readWholeFile(folder / name).value_or("<missing>");
    }
    // An item as the game keeps it for the kind letter of game_items.txt ('-': not listed).
    void addItem(uint32_t id, char kind, uint32_t category = 0, bool collected = false) {
        standin::WorldItem item;
        item.id = id;
        item.kind = kind;
        item.category = category;
        item.state = collected ? 1 : 0;
        switch (kind) {
            case 'g':
                item.track = standin::ItemTrack::Gang;
                break;
            case 'k':
                item.track = standin::ItemTrack::Kit;
                break;
            case 't':
            case 'j':
                item.track = standin::ItemTrack::Completion;
                break;
            case 'm':
                item.track = standin::ItemTrack::Meditation;
                break;
            case 'q':
            case 'r':
                item.track = standin::ItemTrack::Robbed;
                break;
            default:
                item.track = standin::ItemTrack::Collect;
                break;
        }
        host.world.addItem(item);
    }
    void addCategory(uint32_t id, int total) {
        standin::WorldCategory category;
        category.id = id;
        category.total = total;
        host.world.addCategory(category);
    }

    std::filesystem::path folder;
    WorldHost host;
    GameBridge bridge;
};

}  // namespace kmap::testing
