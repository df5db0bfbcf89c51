#include "RemovalFixtures.h"

#include "engine/Removal.h"

#include <gtest/gtest.h>

namespace {
std::string TempFolderPath()
{
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    return folder;
}

// Waits at most `ms` until none of the paths exists.
bool AllGoneWithin(const std::vector<std::string>& paths, DWORD ms)
{
    for (DWORD waited = 0;; waited += 100) {
        bool any = false;
        for (const auto& p : paths)
            any = any || Exists(p);
        if (!any)
            return true;
        if (waited >= ms)
            return false;
        Sleep(100);
    }
}

std::string Left(const std::vector<std::string>& paths)
{
    std::string text;
    for (const auto& p : paths)
        if (Exists(p))
            text += p + "\n";
    return text;
}

// A product folder with the stand-in as its setup program, the way a remove-all run leaves it.
struct ProductFolder {
    explicit ProductFolder(const std::string& parentName)
        : parent(dir.MakeFolder(parentName)), folder(dir.MakeFolder(parentName + "\\Client Sub")),
          program(folder + "\\Setup.exe"),
          ready(CopyFileA(BuildBinary("removal_standin").c_str(), program.c_str(), FALSE) != FALSE)
    {
    }
    // Without a console, as setup.exe runs: the batch file gets one of its own.
    int Run(const char* mode) { return RunProgram("\"" + program + "\" " + mode, dir.Path(), 20000, DETACHED_PROCESS); }

    Scratch dir;
    std::string parent, folder, program;
    bool ready;
};
} // namespace

TEST(DeleteSetupProgramTest, BatchFileRemovesProgramFoldersAndItself)
{
    struct Case {
        const char* mode;       // "delete-held" keeps the program's file undeletable for a while
        const char* parentName; // an 8.3 name stays as it is in the batch file, percent signs and all
        bool otherFileAbove;    // something the removal left in the folder above
    } cases[] = {{"delete", "Morvalen Prod 100%", false},
                 {"delete", "Morvalen Prod 100%", true},
                 {"delete-held", "Morvalen Prod 100%", false},
                 {"delete", "A%TMP%", false}};
    for (const auto& c : cases) {
        ProductFolder product(c.parentName);
        ASSERT_TRUE(product.ready);
        std::string leftover = product.parent + "\\Setup.log";
        if (c.otherFileAbove)
            WriteBytesTo(leftover, "log");
        std::string batch = TempFolderPath() + "unsetup.bat";

        // Exit code 0 of "delete-held": the batch file kept trying until the program had ended.
        ASSERT_EQ(product.Run(c.mode), 0) << c.mode;
        std::vector<std::string> gone = {product.program, product.folder, batch};
        if (!c.otherFileAbove)
            gone.push_back(product.parent);
        EXPECT_TRUE(AllGoneWithin(gone, 20000)) << c.mode << " " << c.parentName << "\n" << Left(gone);
        EXPECT_EQ(Exists(product.parent), c.otherFileAbove) << c.mode;
        EXPECT_EQ(Exists(leftover), c.otherFileAbove) << c.mode;
    }
}

TEST(DeleteSetupProgramTest, PendingRestartSchedulesTheDeletions)
{
    ProductFolder product("Morvalen Prod");
    ASSERT_TRUE(product.ready);
    ASSERT_EQ(product.Run("delete-at-restart"), 0);
    std::string batch = TempFolderPath() + "unsetup.bat";
    EXPECT_FALSE(Exists(batch));
    EXPECT_TRUE(Exists(product.program)); // nothing goes before the restart

    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_EQ(RunProgram(std::string("\"") + system + "\\wineboot.exe\" -r", "", 60000), 0);
    std::vector<std::string> gone = {product.program, product.folder, product.parent};
    EXPECT_TRUE(AllGoneWithin(gone, 5000)) << Left(gone);
}
