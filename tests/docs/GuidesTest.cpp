// The guides against the repository: what they quote is in the files they name, the command
// lines they show are ones the program's parser takes whole, the exit codes they list are the
// program's, and every [Settings] key, instructions key and section the program reads by name is
// described.
#include "Distributions.h"
#include "GuideText.h"

#include "e2esupport/FolderWalk.h"
#include "e2esupport/TextFiles.h"
#include "e2esupport/WindowsPath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>

namespace docs {
namespace {

using namespace guides;

// Each string does double duty: it is the path handed to RepositoryFile and the exact link target
// the README test looks for, so a guide that moves must change here and in README.md together.
const char* const kGuides[] = {"docs/authoring.md", "docs/administration.md"};

// A missing guide is recorded as a failure but does not stop the test: the empty text is still
// returned, and the caller's own checks for at least one finding fail after it.
std::string Guide(const char* name)
{
    std::string text = RepositoryFile(name);
    EXPECT_FALSE(text.empty()) << name << " is missing";
    return text;
}

// Every source of the program (not of its tests or tools), one text.
std::string ProgramSources()
{
    std::string all;
    // A layer that is not there yet (the wizard's) is walked as empty.
    for (const char* folder : {"app", "base", "script", "components", "keystore", "engine", "integration", "wizard"}) {
        // Appends to one string across folders, with a line break after each file so that the last
        // line of one never runs into the first of the next. A file that can't be read adds only
        // that line break.
        e2e::WalkFolder(e2e::JoinPath(SourceRoot(), folder), [&](const e2e::FolderEntry& entry) {
            const std::string& name = entry.strRelative;
            // The extension is compared as written, so only lower-case .cpp and .h files count; a
            // name without a dot gets an empty extension and is left out.
            size_t dot = name.find_last_of('.');
            std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
            if (!entry.IsFolder() && (ext == ".cpp" || ext == ".h"))
                all += e2e::ReadFileBytes(entry.strPath).value_or("") + "\n";
        });
    }
    // Without this floor, a wrong source root would give empty sets of keys and constants, and the
    // loops over them would pass without checking anything.
    EXPECT_GT(all.size(), 10000u) << "the program's sources were not found below " << SourceRoot();
    return all;
}

TEST(Guides, QuotedExamplesAreTheFilesOwnText)
{
    for (const char* name : kGuides) {
        int quotes = 0;
        for (const FencedBlock& block : FencedBlocks(Guide(name))) {
            std::string file = QuotedFile(block);
            if (file.empty())
                continue;
            // Counted before the file is looked up, so the check after the loop tells "no block
            // names a file" apart from "a named file is missing".
            ++quotes;
            std::string text = RepositoryFile(file);
            // Ends the whole test, so later blocks and the next guide are not compared once a
            // quoted file is missing.
            ASSERT_FALSE(text.empty()) << name << ":" << block.nLine << " quotes " << file << ", which is missing";
            EXPECT_EQ(QuoteMismatch(block.lines, SplitLines(text)), "")
                << name << ":" << block.nLine << " quoting " << file;
        }
        EXPECT_GT(quotes, 0) << name << " quotes no file: the marks the check looks for are gone";
    }
}

TEST(Guides, CommandLinesShownAreTakenWholeByTheProgramsParser)
{
    for (const char* name : kGuides) {
        std::vector<std::string> commands = SetupCommandLines(FencedBlocks(Guide(name)));
        EXPECT_FALSE(commands.empty()) << name << " shows no setup.exe command line";
        for (const std::string& command : commands)
            EXPECT_EQ(CommandLineMismatch(command), "") << name << ": " << command;
    }
}

// Checks both directions: each row must match a code the program uses or defines, and each result
// constant in the sources must have a row.
TEST(Guides, ExitCodesListedAreTheProgramsOwnAndNoneIsLeftOut)
{
    // The Windows codes the table may name, as the platform's headers define them.
    const std::map<std::string, long long> windowsCodes = {
        {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND}, {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED},
        {"ERROR_BAD_ARGUMENTS", ERROR_BAD_ARGUMENTS},   {"ERROR_CANCELLED", ERROR_CANCELLED},
        {"ERROR_DISK_FULL", ERROR_DISK_FULL},           {"ERROR_SHARING_VIOLATION", ERROR_SHARING_VIOLATION},
    };
    const std::string sources = ProgramSources();
    std::vector<ExitCodeRow> rows = ExitCodeRows(Guide("docs/administration.md"), "Exit codes");
    ASSERT_FALSE(rows.empty()) << "no exit-code table under a heading \"Exit codes\"";
    std::set<std::string> listed;
    for (const ExitCodeRow& row : rows) {
        listed.insert(row.strName);
        if (row.strName == "success") {
            EXPECT_EQ(row.nCode, 0);
            continue;
        }
        // Wide enough for both 4294967295 and -1; the casts to int below bring either one to -1.
        long long value = 0;
        // Looked up before the sources, because these names come from the platform's headers and
        // the program only uses them.
        auto windows = windowsCodes.find(row.strName);
        if (windows != windowsCodes.end()) {
            EXPECT_EQ(row.nCode, windows->second) << row.strName;
            EXPECT_NE(sources.find(row.strName), std::string::npos) << row.strName << " is not used by the program";
        } else if (ConstantValue(sources, row.strName, value)) {
            // A DWORD result of -1 reaches the exit code as -1.
            EXPECT_EQ(static_cast<int>(row.nCode), static_cast<int>(value)) << row.strName;
        } else {
            ADD_FAILURE() << "exit code " << row.nCode << ": the program defines no " << row.strName;
        }
    }
    for (const std::string& constant : ResultConstants(sources))
        EXPECT_EQ(listed.count(constant), 1u)
            << "the program can end with " << constant << ", which the table leaves out";
}

TEST(Guides, EveryKeyAndSectionTheProgramReadsByNameIsDescribed)
{
    const std::string sources = ProgramSources();
    const std::string authoring = Guide("docs/authoring.md");
    // Keys from all of the guide's tables land in one set, so a row counts for [Settings] and
    // [Install] alike, whichever table holds it.
    const std::set<std::string> described = TableKeys(authoring);
    std::set<std::string> settings = KeysRead(sources, "Settings");
    EXPECT_GT(settings.size(), 10u);
    for (const std::string& key : settings)
        EXPECT_EQ(described.count(key), 1u) << "[Settings] " << key << " has no row in docs/authoring.md";
    for (const std::string& key : KeysRead(sources, "Install"))
        EXPECT_EQ(described.count(key), 1u) << "[Install] " << key << " has no row in docs/authoring.md";
    std::set<std::string> sections = SectionsRead(sources);
    EXPECT_GT(sections.size(), 5u);
    // Sections need no table row: "[Install]" anywhere in the guide's text is enough for Install.
    for (const std::string& section : sections)
        EXPECT_NE(authoring.find("[" + section + "]"), std::string::npos)
            << "[" << section << "] is not in docs/authoring.md";
}

TEST(Guides, TheReadmeLeadsToBothGuides)
{
    std::string readme = RepositoryFile("README.md");
    // For the first guide this looks for "](docs/authoring.md)"; the closing bracket means a link
    // with an anchor or a "./" prefix does not match.
    for (const char* name : kGuides)
        EXPECT_NE(readme.find(std::string("](") + name + ")"), std::string::npos)
            << "README.md has no link to " << name;
}

} // namespace
} // namespace docs
