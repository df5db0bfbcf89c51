#include "tumbler2/StrokeTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StrokeTrackerTest, ThresholdIsTheSquaredTenthOfTheDiagonal)
{
    struct Case {
        uint32_t nWidth;
        uint32_t nHeight;
        uint32_t nExpected;
    };
    const Case cases[] = {
        {0, 0, 0}, {9, 4, 0}, {10, 0, 1}, {0, 10, 1}, {100, 100, 200}, {316, 216, 1465}, {640, 480, 6400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, StrokeTracker::Threshold(c.nWidth, c.nHeight)) << c.nWidth << "x" << c.nHeight;
}

struct Move {
    int32_t x;
    int32_t y;
    bool bSample;
};

struct Scenario {
    const char* pszName;
    uint32_t nThreshold;
    std::vector<Move> moves;
};

TEST(StrokeTrackerTest, SamplesComeFromLongStrokesThatTurnBack)
{
    const Scenario scenarios[] = {
        {"the first stroke only records; then every long reversal samples", 100,
         {{20, 0, false}, {0, 0, true}, {20, 0, true}, {0, 0, true}}},
        {"a straight stroke never samples", 100,
         {{20, 20, false}, {40, 40, false}, {60, 60, false}, {80, 80, false}}},
        {"a straight stroke along x never samples", 100, {{20, 0, false}, {40, 0, false}, {60, 0, false}}},
        {"short strokes are not recorded; the threshold itself counts", 100,
         {{20, 0, false}, {11, 0, false}, {20, 0, false}, {11, 0, false}, {10, 0, true}}},
        {"slow drift is measured from the recorded point", 100,
         {{20, 0, false}, {15, 0, false}, {12, 0, false}, {10, 0, true}}},
        {"a long straight stroke moves the recorded point", 100,
         {{20, 0, false}, {40, 0, false}, {35, 0, false}, {30, 0, true}}},
        {"a reversal in y alone samples", 100, {{0, 20, false}, {0, 0, true}, {0, 20, true}}},
        {"no movement in an axis counts as going back", 100, {{20, 0, false}, {20, 20, true}}},
        {"negative coordinates", 100, {{-20, -20, false}, {0, 0, true}, {-20, -20, true}}},
        {"jitter around a point never samples", 1465,
         {{150, 100, false}, {160, 105, false}, {140, 95, false}, {165, 90, false}, {135, 110, false},
          {150, 100, false}}},
    };
    for (const Scenario& s : scenarios) {
        StrokeTracker tracker(s.nThreshold);
        for (size_t i = 0; i < s.moves.size(); ++i)
            EXPECT_EQ(s.moves[i].bSample, tracker.Move(s.moves[i].x, s.moves[i].y))
                << s.pszName << ", move " << i;
    }
}

}  // namespace
