// The folder rights' progress window: the real template, each item shown below the folder, and
// the window closing itself when the work is done.
#include "integration/RightsProgressWindow.h"

#include "e2esupport/ScratchFolder.h"
#include "e2esupport/TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(RightsProgressWindow, ItemTextIsThePathBelowTheFolder)
{
    struct Case {
        const char* szPath;
        const char* szShown;
    } cases[] = {
        {"C:\\Prog\\Gate", ""},
        {"C:\\Prog\\Gate\\a.txt", "a.txt"},
        {"c:\\prog\\gate\\Sub\\b.txt", "Sub\\b.txt"},
        {"C:\\Other\\a.txt", ""},
        {"C:\\Prog", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressItemText("C:\\Prog\\Gate", c.szPath), c.szShown) << c.szPath;
}

TEST(RightsProgressWindow, ShowsEveryItemOnNT4AndClosesItself)
{
    for (bool nt4 : {true, false}) {
        SCOPED_TRACE(nt4 ? "NT 4: every item below the folder" : "later NT: the folder alone");
        e2e::ScratchFolder scratch("rights");
        const std::string folder = scratch.Path() + "\\Gate";
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "\\Sub").c_str(), nullptr);
        ASSERT_TRUE(e2e::WriteTextFile(folder + "\\a.txt", "a"));
        ASSERT_TRUE(e2e::WriteTextFile(folder + "\\Sub\\b.txt", "b"));

        std::vector<std::string> shown = GrantWithProgressWindow(nullptr, folder, nt4);
        std::sort(shown.begin(), shown.end());
        const std::vector<std::string> expected =
            nt4 ? std::vector<std::string>{"", "Sub", "Sub\\b.txt", "a.txt"} : std::vector<std::string>{""};
        // Read back from control 1041 of the shown window: without the template and its control
        // nothing would come back. The call returning at all is the window closing itself.
        EXPECT_EQ(shown, expected);
    }
}
