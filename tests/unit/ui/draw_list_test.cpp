#include "ui/draw_list.h"

#include <gtest/gtest.h>

namespace kmap {
namespace {

TEST(DrawList, RecordsCommandsWithTheirTextAndKeepsStorageAcrossFrames) {
    DrawList list;
    for (int frame = 0; frame < 3; ++frame) {
        list.clear();
        list.fillCircle(10, 20, 5, colorOf(kCyan, 0.5f));
        list.text(u"Bank", Rect{1, 2, 3, 4}, TextStyle::Button, colorOf(kWhite, 1.0f));
        list.text(u"\u5b9d\u7bb1", Rect{5, 6, 7, 8}, TextStyle::Body, colorOf(kPink, 1.0f),
                  kTextClip);
        list.bitmap(1, Rect{0, 0, 9, 9}, Rect{32, 0, 64, 32}, 0.4f);
    }
    ASSERT_EQ(list.size(), 4u);
    const auto& commands = list.commands();
    EXPECT_EQ(commands[0].kind, DrawKind::FillCircle);
    EXPECT_FLOAT_EQ(commands[0].color.g, 232.0f / 255.0f);
    EXPECT_EQ(list.textOf(commands[1]), u"Bank");
    EXPECT_EQ(list.textOf(commands[2]), u"\u5b9d\u7bb1");
    EXPECT_EQ(commands[2].style, TextStyle::Body);
    EXPECT_EQ(commands[2].textOptions, kTextClip);
    EXPECT_EQ(commands[3].atlas, 1);
    EXPECT_FLOAT_EQ(commands[3].color.a, 0.4f);
    EXPECT_EQ(commands[3].source, (Rect{32, 0, 64, 32}));
    EXPECT_TRUE(list.textOf(commands[0]).empty());

    const DrawCommand* before = commands.data();
    list.clear();
    list.fillCircle(0, 0, 1, Color{});
    EXPECT_EQ(list.commands().data(), before);
}

TEST(DrawList, SameAsComparesCommandsAndTexts) {
    DrawList a;
    DrawList b;
    EXPECT_TRUE(a.sameAs(b));
    a.fillCircle(1, 2, 3, colorOf(kCyan, 1.0f));
    a.text(u"Bank", Rect{0, 0, 9, 9}, TextStyle::Label, colorOf(kWhite, 1.0f));
    EXPECT_FALSE(a.sameAs(b));
    b.copyFrom(a);
    EXPECT_TRUE(a.sameAs(b));
    b.clear();
    b.fillCircle(1, 2, 3, colorOf(kCyan, 1.0f));
    b.text(u"Bang", Rect{0, 0, 9, 9}, TextStyle::Label, colorOf(kWhite, 1.0f));
    EXPECT_FALSE(a.sameAs(b));
    b.clear();
    b.fillCircle(1, 2, 3.5f, colorOf(kCyan, 1.0f));
    b.text(u"Bank", Rect{0, 0, 9, 9}, TextStyle::Label, colorOf(kWhite, 1.0f));
    EXPECT_FALSE(a.sameAs(b));
}

TEST(DrawList, RectContainsIsInclusiveOnAllSides) {
    const Rect rect{10, 20, 30, 40};
    EXPECT_TRUE(rect.contains(10, 20));
    EXPECT_TRUE(rect.contains(30, 40));
    EXPECT_FALSE(rect.contains(9.99f, 30));
    EXPECT_FALSE(rect.contains(20, 40.01f));
}

}  // namespace
}  // namespace kmap
