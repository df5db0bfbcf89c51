#include "tumbler2/KeyAccumulator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Release {
    uint32_t nKey;
    bool bSample;
    uint32_t nValueAfter;
};

TEST(KeyAccumulatorTest, SamplesWhenTheSumPasses191)
{
    const std::vector<std::vector<Release>> sequences = {
        {{'A', false, 65}, {'B', false, 131}, {'C', true, 7}},
        {{191, false, 191}},
        {{192, true, 1}},
        {{100, false, 100}, {91, false, 191}, {1, true, 1}},
        {{200, true, 9}},  // remainder modulo 191, not 192
        {{255, true, 64}, {255, true, 128}, {63, false, 191}, {1, true, 1}},
        {{13, false, 13}, {13, false, 26}, {179, true, 14}},
    };
    for (size_t n = 0; n < sequences.size(); ++n) {
        KeyAccumulator keys;
        for (size_t i = 0; i < sequences[n].size(); ++i) {
            const Release& r = sequences[n][i];
            EXPECT_EQ(r.bSample, keys.Release(r.nKey)) << "sequence " << n << ", release " << i;
            EXPECT_EQ(r.nValueAfter, keys.Value()) << "sequence " << n << ", release " << i;
        }
    }
}

}  // namespace
