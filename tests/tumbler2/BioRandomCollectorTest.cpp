#include "tumbler2/BioRandomCollector.h"

#include <gtest/gtest.h>

namespace {

using Event = BioRandomCollector::Event;

TEST(BioRandomCollectorTest, KeysFillOneByteFromTheGeneratorAndTheTimeStamps)
{
    uint8_t buffer[2] = {0, 0xEE};
    BioRandomCollector collector(buffer, 1, 0x1234);
    for (int i = 0; i < 5; ++i)
        collector.OnMessage();

    // Accumulator: 200 -> 9, 9 + 191 -> 9, 9 + 183 -> 1; values 0xB5, 0x41, 0x57.
    EXPECT_EQ(Event::Progress, collector.OnKeyUp(200, 100));
    EXPECT_EQ(37u, collector.Bits().Percent());
    EXPECT_EQ(Event::Progress, collector.OnKeyUp(191, 200));
    EXPECT_EQ(75u, collector.Bits().Percent());
    EXPECT_EQ(Event::None, collector.OnKeyUp(100, 250));
    EXPECT_EQ(Event::Progress, collector.OnKeyUp(83, 300));
    EXPECT_EQ(112u, collector.Bits().Percent());
    EXPECT_EQ(0x1282D79Du, collector.Generator().State());
    EXPECT_EQ(0xCD, buffer[0]);

    EXPECT_EQ(Event::Full, collector.OnKeyUp(191, 400));
    EXPECT_EQ(0xCD, buffer[0]);
    EXPECT_EQ(0xEE, buffer[1]);
}

TEST(BioRandomCollectorTest, MouseStrokesUseTheWindowSize)
{
    uint8_t buffer[4] = {};
    BioRandomCollector collector(buffer, 4, 0);
    collector.SetWindowSize(316, 216);  // threshold 1465: 38 * 38 is short of it, 39 * 39 is past it
    EXPECT_EQ(1465u, collector.Strokes().Threshold());

    EXPECT_EQ(Event::None, collector.OnMouseMove(200, 100, 1));  // records, no reversal yet
    EXPECT_EQ(Event::None, collector.OnMouseMove(162, 100, 2));  // 38 pixels back: too short
    EXPECT_EQ(0u, collector.Bits().Progress());
    EXPECT_EQ(Event::Progress, collector.OnMouseMove(161, 100, 3));  // 39 pixels back
    EXPECT_EQ(3u, collector.Bits().Progress());
}

TEST(BioRandomCollectorTest, LengthZeroEndsAtTheFirstSample)
{
    uint8_t guard = 0xEE;
    BioRandomCollector collector(&guard, 0, 0x4321);
    EXPECT_EQ(Event::None, collector.OnKeyUp(100, 1));
    EXPECT_EQ(Event::Full, collector.OnKeyUp(100, 2));
    EXPECT_EQ(0xEE, guard);
}

}  // namespace
