#include "base/Handles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const DWORD kCallersError = 0x2468;

// A handle whose close always fails and says so through the last error, as a failed close does.
std::vector<int> g_closed;
struct FailingCloseTraits {
    static int Invalid() { return 0; }
    static bool IsValid(int value) { return value != 0; }
    static void Close(int value)
    {
        g_closed.push_back(value);
        SetLastError(ERROR_INVALID_HANDLE);
    }
};
using FailingClose = UniqueResource<int, FailingCloseTraits>;

struct ResetCase {
    const char* name;
    void (*closeOne)(FailingClose& owner);
};

const ResetCase kResetCases[] = {
    {"reset()", [](FailingClose& owner) { owner.reset(); }},
    {"reset(next)", [](FailingClose& owner) { owner.reset(8); }},
    {"put()", [](FailingClose& owner) { *owner.put() = 8; }},
    {"move assignment", [](FailingClose& owner) { owner = FailingClose(8); }},
};

TEST(HandleOwner, ClosingKeepsTheCallersLastError)
{
    for (const ResetCase& c : kResetCases) {
        g_closed.clear();
        FailingClose owner(7);
        SetLastError(kCallersError);
        c.closeOne(owner);
        EXPECT_EQ(GetLastError(), kCallersError) << c.name;
        EXPECT_EQ(g_closed, std::vector<int>{7}) << c.name;
        owner.release();
    }
}

TEST(HandleOwner, DestructorKeepsTheCallersLastError)
{
    g_closed.clear();
    {
        FailingClose owner(5);
        SetLastError(kCallersError);
    }
    EXPECT_EQ(GetLastError(), kCallersError);
    EXPECT_EQ(g_closed, std::vector<int>{5});
}

TEST(HandleOwner, NothingHeldNothingClosed)
{
    g_closed.clear();
    FailingClose owner;
    SetLastError(kCallersError);
    owner.reset();
    EXPECT_EQ(GetLastError(), kCallersError);
    EXPECT_TRUE(g_closed.empty());
}

// The system's own close failing: a handle protected from closing.
TEST(HandleOwner, FailedCloseHandleKeepsTheCallersLastError)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(SetHandleInformation(event, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE));
    SetLastError(0);
    ASSERT_FALSE(CloseHandle(event)) << "a protected handle must not close, or this test shows nothing";
    ASSERT_NE(GetLastError(), 0u);
    {
        UniqueHandle owner(event);
        SetLastError(kCallersError);
        owner.reset();
        EXPECT_EQ(GetLastError(), kCallersError);
    }
    SetHandleInformation(event, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0);
    EXPECT_TRUE(CloseHandle(event));
}

TEST(HandleOwner, EventIsClosedByReset)
{
    const std::string name = "HandlesTestEvent" + std::to_string(GetCurrentProcessId());
    UniqueHandle owner(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(owner);
    UniqueHandle second(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
    ASSERT_TRUE(second);
    second.reset();
    owner.reset();
    EXPECT_FALSE(owner);
    // A named event lives while a handle to it does.
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
}

TEST(HandleOwner, FileQueueAndCallbackContext)
{
    UniqueFileQueue queue(SetupOpenFileQueue());
    ASSERT_TRUE(queue);
    UniqueQueueCallbackContext context(SetupInitDefaultQueueCallback(nullptr));
    ASSERT_TRUE(context);
    SetLastError(kCallersError);
    context.reset();
    queue.reset();
    EXPECT_EQ(GetLastError(), kCallersError);
    EXPECT_FALSE(context);
    EXPECT_FALSE(queue);
    // A failed open gives INVALID_HANDLE_VALUE, which the owner must not count as a queue.
    EXPECT_FALSE(UniqueFileQueue(INVALID_HANDLE_VALUE));
}

std::string CommandProcessor()
{
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\cmd.exe";
}

TEST(ProcessOwner, HoldsBothHandlesOfAStartedProcess)
{
    std::string command = "\"" + CommandProcessor() + "\" /c exit 7";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    UniqueProcessInformation child;
    ASSERT_TRUE(CreateOwnedProcess(nullptr, &command[0], FALSE, CREATE_NO_WINDOW, nullptr, startup, child))
        << GetLastError();
    ASSERT_TRUE(child);
    EXPECT_NE(child.thread(), nullptr);
    EXPECT_NE(child.processId(), 0u);
    EXPECT_NE(child.threadId(), 0u);
    child.closeThread();
    EXPECT_EQ(child.thread(), nullptr);
    ASSERT_EQ(WaitForSingleObject(child.process(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(child.process(), &code));
    EXPECT_EQ(code, 7u);

    UniqueProcessInformation moved(std::move(child));
    EXPECT_FALSE(child);
    EXPECT_EQ(child.processId(), 0u);
    ASSERT_TRUE(moved);
    SetLastError(kCallersError);
    UniqueHandle process = moved.releaseProcess();
    EXPECT_FALSE(moved);
    ASSERT_TRUE(process);
    code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.get(), &code));
    EXPECT_EQ(code, 7u);
    SetLastError(kCallersError);
    process.reset();
    EXPECT_EQ(GetLastError(), kCallersError);
}

TEST(ProcessOwner, FailedStartLeavesNothingAndItsError)
{
    std::string command = "\"C:\\no such folder\\no such program.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    UniqueProcessInformation child;
    EXPECT_FALSE(CreateOwnedProcess(nullptr, &command[0], FALSE, 0, nullptr, startup, child));
    const DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) << error;
    EXPECT_FALSE(child);
    EXPECT_EQ(child.thread(), nullptr);
    EXPECT_EQ(child.processId(), 0u);
}

} // namespace
