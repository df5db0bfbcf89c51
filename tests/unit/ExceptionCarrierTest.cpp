#include "base/ExceptionCarrier.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct Enumeration {
    ExceptionCarrier carrier;
    int nCalls = 0;
    int nThrowAt = 0; // the call that throws; 0: none
};

BOOL CALLBACK CountWindow(HWND, LPARAM param) noexcept
{
    Enumeration& enumeration = *reinterpret_cast<Enumeration*>(param);
    return enumeration.carrier.Guard(FALSE, [&] {
        if (++enumeration.nCalls == enumeration.nThrowAt)
            throw std::runtime_error("window " + std::to_string(enumeration.nCalls));
        return TRUE;
    });
}

// Two top windows of our own, so that there is a second window to throw at.
class ExceptionCarrierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (HWND& window : m_hWindows) {
            window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(window, nullptr) << GetLastError();
        }
    }
    void TearDown() override
    {
        for (HWND window : m_hWindows)
            if (window)
                DestroyWindow(window);
    }

    HWND m_hWindows[2] = {};
};

// The system's own frames in between: EnumWindows stops at the throw and the caller sees it after.
TEST_F(ExceptionCarrierTest, CarriesAThrowOutOfAnEnumeration)
{
    Enumeration enumeration;
    enumeration.nThrowAt = 2;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&enumeration));
    ASSERT_TRUE(enumeration.carrier.Caught());
    EXPECT_EQ(enumeration.nCalls, 2) << "the enumeration went on after the throw";
    try {
        enumeration.carrier.RethrowCaught();
        FAIL() << "nothing rethrown";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "window 2");
    }
    EXPECT_FALSE(enumeration.carrier.Caught());
    EXPECT_NO_THROW(enumeration.carrier.RethrowCaught());
}

TEST_F(ExceptionCarrierTest, NothingThrownLetsTheEnumerationRun)
{
    Enumeration enumeration;
    EXPECT_TRUE(EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&enumeration)));
    EXPECT_GT(enumeration.nCalls, 1);
    EXPECT_FALSE(enumeration.carrier.Caught());
    EXPECT_NO_THROW(enumeration.carrier.RethrowCaught());
}

} // namespace
