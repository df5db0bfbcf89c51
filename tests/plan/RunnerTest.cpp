// The runner goes through what the planner plans, ends a run where a step's stage says, and
// logs a failure with the step it happened in; the product's own table run for real.
#include "MessageBoxAnswerer.h"
#include "ProductTree.h"

#include "base/Messages.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"
#include "engine/EngineSteps.h"
#include "engine/InstallError.h"
#include "engine/StepContext.h"
#include "integration/InstallationSteps.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Handled = std::vector<std::pair<std::string, std::string>>; // step, script ("" when once)

// What the test steps did, in order.
Handled g_done;

// Indexed by the N of Note<N> and by the rows of WalkTable, so all three have to keep the same
// order. "OutGoIn" at index 3 has no action and therefore never shows up in g_done.
const char* const kNames[] = {"Once",           "Everyone",      "OnlyInRemoveAll", "OutGoIn",
                              "ReverseRemoved", "ListInstalled", "ListSelected",    "ReverseNotSelected",
                              "AskForAtl",      "WhenAtlAsked",  "Finish"};

// The index is a template argument, so each row gets a function of its own that knows its name
// without any data passed to it.
template <int N>
DWORD Note(StepContext& context)
{
    // Current() is null in a step that does not walk, and the note then carries an empty script
    // name, the same form that Flatten gives such a step.
    g_done.emplace_back(kNames[N], context.Current() ? context.Current()->FileName() : "");
    return 0;
}

// Sets the flag in the middle of the run. The condition of "WhenAtlAsked", the next row, can
// therefore be decided only when the runner gets there, not when the plan is made.
DWORD AskForAtl(StepContext& context)
{
    context.Record().m_bAtlUpdate = true;
    return Note<8>(context);
}

// A component left out comes in: a state rule's work shows in every later walk.
unsigned OutGoesIn(unsigned state) { return state == 0 ? static_cast<unsigned>(kSelected) : state; }

// One row for each walk order and choice of components the tests check, spread over all three
// stages. Without askForAtl the row that sets the flag is missing, but the one that waits for it
// stays, which shows that a condition left unmet skips its step.
InstallSteps WalkTable(bool askForAtl)
{
    using W = StepWalk;
    using C = StepComponents;
    const StepStage prep = StepStage::kPreparation, guarded = StepStage::kGuarded, done = StepStage::kCompletion;
    InstallSteps table = {
        {kNames[0], "first", prep, W::kNone, C::kAll, nullptr, Note<0>},
        {kNames[1], nullptr, prep, W::kListOrder, C::kAll, nullptr, Note<1>},
        {kNames[2], nullptr, prep, W::kNone, C::kAll, &kRemoveAll, Note<2>},
        {kNames[3], nullptr, prep, W::kListOrder, C::kAll, nullptr, nullptr, OutGoesIn},
        {kNames[4], "second", guarded, W::kReverseOrder, C::kToRemove, nullptr, Note<4>},
        {kNames[5], nullptr, guarded, W::kListOrder, C::kToInstall, nullptr, Note<5>},
        {kNames[6], nullptr, guarded, W::kListOrder, C::kSelected, nullptr, Note<6>},
        {kNames[7], nullptr, guarded, W::kReverseOrder, C::kNotSelected, nullptr, Note<7>},
        {kNames[8], nullptr, guarded, W::kNone, C::kAll, nullptr, AskForAtl},
        {kNames[9], nullptr, guarded, W::kNone, C::kAll, &kAtlRequested, Note<9>},
        {kNames[10], "third", done, W::kNone, C::kAll, nullptr, Note<10>},
    };
    // Index 8 is the AskForAtl row. It is erased after the table is complete, so the rows before
    // it still match kNames by position.
    if (!askForAtl)
        table.erase(table.begin() + 8);
    return table;
}

// The plan as the steps it hands work to: a walking step once for each component.
Handled Flatten(const std::vector<PlannedStep>& plan, bool withDecided)
{
    // Gives the plan the same shape as g_done, so that the two can be compared directly.
    Handled handled;
    for (const PlannedStep& entry : plan) {
        // A row with only a state rule does no work that could be noted. A row the run decides is
        // counted only when the caller knows that its condition will come true.
        if (!entry.pStep->pAction || (entry.bDecidedByRun && !withDecided))
            continue;
        // A step that does not walk counts once, with no script. Its component list has to be
        // empty, or the loop below would add entries to it.
        if (entry.pStep->nWalk == StepWalk::kNone)
            handled.emplace_back(entry.pStep->szName, "");
        for (const Component* component : entry.components)
            handled.emplace_back(entry.pStep->szName, component->FileName());
    }
    return handled;
}

// Splits at CR LF. Empty lines are kept and a last line without an end counts too, but a line end
// at the very end adds nothing: "a\r\n\r\nb" gives "a", "" and "b", and so does the same text with
// one more line end.
Lines LogLines(const std::string& log)
{
    Lines lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find("\r\n", start);
        if (end == std::string::npos)
            end = log.size();
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The labels the log should show if the run follows the plan. With withDecided false, a labelled
// step whose condition is left to the run, such as UpdateAtl in the product's table, is expected
// to leave no line.
Lines Labels(const std::vector<PlannedStep>& plan, bool withDecided)
{
    Lines labels;
    for (const PlannedStep& entry : plan)
        if (entry.pStep->szLabel && (withDecided || !entry.bDecidedByRun))
            labels.push_back(entry.pStep->szLabel);
    return labels;
}

// The log lines that are labels of any step of the table, in the log's order.
Lines LabelLines(const std::string& log, const InstallSteps& table)
{
    // A line counts only if it equals a label as a whole, so a label quoted inside a longer
    // message is not taken for a step. The outer loop runs over the log, which is what keeps the
    // log's order.
    Lines found;
    for (const std::string& line : LogLines(log))
        for (const InstallStep& step : table)
            if (step.szLabel && line == step.szLabel)
                found.push_back(line);
    return found;
}

// The scripts a step of the plan handles.
Lines Handles(const std::vector<PlannedStep>& plan, const std::string& name)
{
    // Empty both when the step is not in the plan and when it has nothing to handle.
    Lines scripts;
    for (const PlannedStep& entry : plan)
        if (entry.pStep->szName == name)
            for (const Component* component : entry.components)
                scripts.push_back(component->FileName());
    return scripts;
}

// What stands between `prefix` and `suffix` in the log lines (indentation aside) that have both.
Lines LoggedScripts(const std::string& log, const std::string& prefix, const std::string& suffix)
{
    Lines scripts;
    for (std::string line : LogLines(log)) {
        // A line of nothing but blanks has no such character, and erasing up to npos then empties
        // it.
        line.erase(0, line.find_first_not_of(" \t"));
        // The length is tested first, so prefix and suffix cannot overlap and the subtractions
        // cannot wrap below zero. An empty prefix or suffix matches any line: "  + Add a.inf" with
        // "+ Add " and "" gives "a.inf".
        if (line.size() >= prefix.size() + suffix.size() && line.compare(0, prefix.size(), prefix) == 0 &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            scripts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
    return scripts;
}

// The marker keeps a missing file apart from an empty one, which gives "".
std::string FileOrMissing(const std::string& path) { return e2e::ReadFileBytes(path).value_or("<missing>"); }

// `second` comes right after `first` in the log, with at most line ends between: the system's
// error texts bring a line end of their own.
bool FollowedBy(const std::string& log, const std::string& first, const std::string& second)
{
    // Each place where `first` occurs is tried, since the same words may stand earlier in the log
    // with something else after them.
    for (size_t at = log.find(first); at != std::string::npos; at = log.find(first, at + 1)) {
        // Skips line ends only, so a blank or any other text between the two counts as a
        // difference. The result is npos when `first` ends the log, and that has to be ruled out
        // before compare, which throws for a position past the end.
        size_t next = log.find_first_not_of("\r\n", at + first.size());
        if (next != std::string::npos && log.compare(next, second.size(), second) == 0)
            return true;
    }
    return false;
}

// Upper-case digits without a prefix or leading zeros, as the log writes an error code: 5 gives
// "5" and 1223 gives "4C7". A 32-bit code needs at most eight digits, so the buffer has room.
std::string Hex(DWORD code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(code));
    return text;
}

} // namespace

TEST(StepRunner, RunsWhatThePlanSays)
{
    for (bool askForAtl : {true, false}) {
        SCOPED_TRACE(askForAtl ? "a step asks for the ATL update" : "nothing asks for it");
        ProductTree tree;
        Installer& record = tree.Record();
        record.m_bMaintenance = true;
        // Kept, to remove, to install, left out.
        tree.SetStates({3, 2, 1, 0});
        const InstallSteps table = WalkTable(askForAtl);
        // Planned before the run, because the run itself changes the states and may set the flag
        // that the plan is made from.
        const std::vector<PlannedStep> plan = PlanSteps(table, record);
        // g_done is shared by the tests of this file and by both passes of this loop, so it is
        // emptied before each run.
        g_done.clear();
        EXPECT_EQ(record.RunInstallation(table), 0u);
        // The row waiting for the ATL flag is expected only when the table also has the step that
        // sets it.
        EXPECT_EQ(g_done, Flatten(plan, askForAtl));
        // What the walks hand out, after the state rule let b.inf in.
        EXPECT_EQ(Handles(plan, "Everyone"), (Lines{"setup.inf", "a.inf", "a1.inf", "b.inf"}));
        // OutGoIn turns the states 3, 2, 1, 0 into 3, 2, 1, 1 before these walks. Only a.inf is
        // installed and not selected, so it alone is to be removed; a1.inf and b.inf, selected but
        // not installed, are to be installed; setup.inf, with both bits, is merely selected.
        EXPECT_EQ(Handles(plan, "ReverseRemoved"), Lines{"a.inf"});
        EXPECT_EQ(Handles(plan, "ListInstalled"), (Lines{"a1.inf", "b.inf"}));
        EXPECT_EQ(Handles(plan, "ListSelected"), (Lines{"setup.inf", "a1.inf", "b.inf"}));
        EXPECT_EQ(Handles(plan, "ReverseNotSelected"), Lines{"a.inf"});
        // Unlike planning, running does write the state rule's result into the components: b.inf
        // ends at 1.
        EXPECT_EQ(tree.States(), (std::vector<unsigned>{3, 2, 1, 1}));
        const std::string log = tree.Log();
        // The three labels have to stand directly under one another, so the steps without a label
        // must leave no line between them.
        EXPECT_NE(log.find("first\r\nsecond\r\nthird\r\n"), std::string::npos) << log;
    }
}

// Before the guard a result ends the run with only the folders it made taken away; inside it a
// failure, raised or returned, is logged with its step and the component it was handling and
// rolled back; after it nothing fails the run.
TEST(StepRunner, AFailureEndsTheRunAsItsStageSays)
{
    // What the log should say of the failure: nothing, an error with its code and system text, or
    // an error of unknown kind without either.
    enum class Logged { kNothing, kCode, kUnknown };
    struct Case {
        const char* szName;
        StepStage nStage;
        StepWalk nWalk;
        StepAction fail;
        // What RunInstallation returns. It can differ from the code in the log: an error raised
        // with code 0 is logged as 0, but the run returns 13, as it does for a failure of another
        // type.
        DWORD result;
        Logged logged;
        DWORD loggedCode;
        bool stands; // the run went on to its end and keeps what it made
    };
    static const Case cases[] = {
        {"a result before the guard", StepStage::kPreparation, StepWalk::kNone,
         [](StepContext&) -> DWORD { return 1632; }, 1632, Logged::kNothing, 0, false},
        {"a raised error inside it", StepStage::kGuarded, StepWalk::kListOrder,
         [](StepContext& c) -> DWORD {
             // setup.inf is handled first and passes, so the failure comes in the middle of the
             // walk, and the log has to name the component then at hand rather than the first one.
             if (c.Current()->FileName() == "a.inf")
                 RaiseError(ERROR_ACCESS_DENIED);
             return 0;
         },
         ERROR_ACCESS_DENIED, Logged::kCode, ERROR_ACCESS_DENIED, false},
        {"a returned error inside it", StepStage::kGuarded, StepWalk::kNone,
         [](StepContext&) -> DWORD { return ERROR_CANCELLED; }, ERROR_CANCELLED, Logged::kCode, ERROR_CANCELLED,
         false},
        {"an error without a code", StepStage::kGuarded, StepWalk::kNone,
         [](StepContext&) -> DWORD { RaiseError(0); }, 13, Logged::kCode, 0, false},
        {"another failure inside it", StepStage::kGuarded, StepWalk::kNone,
         [](StepContext&) -> DWORD { throw InstallAborted(); }, 13, Logged::kUnknown, 0, false},
        {"a result after it", StepStage::kCompletion, StepWalk::kNone,
         [](StepContext&) -> DWORD { return ERROR_ACCESS_DENIED; }, 0, Logged::kNothing, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        ProductTree tree;
        Installer& record = tree.Record();
        record.m_bMaintenance = true; // no questions about the destination folder on a rollback
        tree.SetStates({3, 1, 1, 0});
        const std::string made = tree.Destination() + "\\made";
        // The first step leaves something to take back, the second fails as the case says, and the
        // third shows whether the run went on.
        const InstallSteps table = {
            {"MakeFolder", nullptr, StepStage::kPreparation, StepWalk::kNone, StepComponents::kAll, nullptr,
             [](StepContext& context) -> DWORD {
                 // The action captures nothing, so it cannot use `made` and builds the same path
                 // from its context.
                 const std::string folder = context.DestinationPath() + "\\made";
                 // Noted with the run before it is made; the check of `made` below relies on the
                 // run knowing the folder as its own.
                 context.NoteFoldersOf(folder);
                 CreateDirectoryA(folder.c_str(), nullptr);
                 return 0;
             }},
            {"Failing", nullptr, c.nStage, c.nWalk, StepComponents::kAll, nullptr, c.fail},
            {"Last", nullptr, StepStage::kCompletion, StepWalk::kNone, StepComponents::kAll, nullptr, Note<10>},
        };
        // One answer, for the message shown when a guarded step fails. The cases that log nothing
        // should leave it unused.
        MessageBoxAnswerer boxes({IDOK});
        g_done.clear();
        EXPECT_EQ(record.RunInstallation(table), c.result);
        const std::string log = tree.Log();
        // Only "Last" writes to g_done, so its size is 1 if the run reached the end and 0 if it
        // stopped.
        EXPECT_EQ(g_done.size(), c.stands ? 1u : 0u) << "the step after the failing one";
        EXPECT_EQ(e2e::FolderExists(made), c.stands) << "the folder the run made";
        // The one walking case fails at a.inf; a step that does not walk is logged by its name
        // alone.
        const std::string step = c.nWalk == StepWalk::kNone ? "Failing" : "Failing (a.inf)";
        switch (c.logged) {
        case Logged::kNothing:
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
            break;
        case Logged::kCode:
            // The system's error text may end in a line end of its own, so the step line is looked
            // for with FollowedBy instead of in one fixed string.
            EXPECT_TRUE(FollowedBy(log,
                                   "ERROR : Error occured, installation breaked.\r\nERROR CODE = " + Hex(c.loggedCode) +
                                       "\r\nERROR STRING = " + e2e::SystemErrorText(c.loggedCode),
                                   "ERROR STEP = " + step + "\r\n"))
                << log;
            break;
        case Logged::kUnknown:
            EXPECT_NE(log.find("ERROR : Unknown error occuped, installation breaked.\r\nERROR STEP = " + step + "\r\n"),
                      std::string::npos)
                << log;
            break;
        }
        // The message box goes with the logged error: a result before the guard and one after it
        // both pass without a word to the user.
        if (c.logged == Logged::kNothing)
            EXPECT_EQ(boxes.Texts(), Lines{});
        else
            EXPECT_EQ(boxes.Texts(), Lines{LoadResourceString(IDS_INSTALLATION_ERROR)}) << "rolled back";
    }
}

// The product's table for real: a first installation and then the removal of everything go
// through the plan's labelled steps in its order, and handle the components in its order.
TEST(StepRunner, TheProductsTableRunsAsPlanned)
{
    ProductTree tree;
    {
        // The block ends the life of this reference and of the message box helper before
        // tree.Load() below destroys the Installer they were used with.
        Installer& record = tree.Record();
        record.m_nSetupType = kSetupTypical;
        tree.SetStates({1, 1, 1, 0});
        const std::vector<PlannedStep> plan = PlanSteps(InstallationSteps(), record);
        // No answers are prepared, because a run that succeeds should ask nothing; the check of
        // Texts() confirms it.
        MessageBoxAnswerer boxes;
        EXPECT_EQ(record.RunInstallation(), 0u);
        const std::string log = tree.Log();
        // Passing false leaves out "ATL installed", since nothing in this small product should ask
        // for that update.
        EXPECT_EQ(LabelLines(log, InstallationSteps()), Labels(plan, false)) << log;
        EXPECT_EQ(LoggedScripts(log, "+ Add ", ""), Handles(plan, "InstallFiles")) << log;
        EXPECT_EQ(LoggedScripts(log, "Install Files from inffile ", ": from [DefaultInstall]"),
                  Handles(plan, "InstallFiles"));
        EXPECT_EQ(LoggedScripts(log, "", ": InstallRegistry from [DefaultInstall]"), Handles(plan, "InstallRegistry"));
        EXPECT_EQ(boxes.Texts(), Lines{});
        // The child's folder lies inside its parent's, and each data file holds its own source
        // path, so the content shows that the right file was copied.
        EXPECT_EQ(FileOrMissing(tree.Destination() + "\\A\\A1\\a1.dat"), "SrcA1\\a1.dat\r\n");
        EXPECT_EQ(FileOrMissing(tree.Destination() + "\\B\\b.dat"), "<missing>");
        // The list starts and ends with a comma, so each name, the first and last included, stands
        // between two commas.
        EXPECT_EQ(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Setup\\Products\\Morvalen-Plan",
                                          "InstalledComponents"),
                  std::string(",setup.inf,a.inf,a1.inf,"));
        EXPECT_TRUE(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, ProductTree::kValuesKey, "a1").has_value());
    }
    // The files and registry values of the first run stay, while the record and the log are new,
    // so the checks below see only lines of the removal.
    tree.Load();
    {
        Installer& record = tree.Record();
        record.m_nSetupType = kSetupRemoveAll;
        record.m_bMaintenance = true;
        // Three components now count as installed and selected. b.inf was never installed, so it
        // must not appear among the files to remove.
        tree.SetStates({3, 3, 3, 0});
        const std::vector<PlannedStep> plan = PlanSteps(InstallationSteps(), record);
        MessageBoxAnswerer boxes;
        EXPECT_EQ(record.RunInstallation(), 0u);
        const std::string log = tree.Log();
        EXPECT_EQ(LabelLines(log, InstallationSteps()), Labels(plan, false)) << log;
        EXPECT_EQ(LoggedScripts(log, "- Remove ", ""), Handles(plan, "UninstallFiles")) << log;
        // Reverse list order takes a child away before its parent. The list is spelled out here
        // because the comparison above would also hold if plan and log were wrong in the same way.
        EXPECT_EQ(Handles(plan, "UninstallFiles"), (Lines{"a1.inf", "a.inf", "setup.inf"}));
        EXPECT_EQ(LoggedScripts(log, "", ": InstallRegistry from [DefaultUninstall]"),
                  Handles(plan, "UninstallRegistry"));
        EXPECT_EQ(boxes.Texts(), Lines{});
        EXPECT_EQ(FileOrMissing(tree.Destination() + "\\A\\A1\\a1.dat"), "<missing>");
        // The destination's copy of the main script has to go as well as the data files.
        EXPECT_EQ(FileOrMissing(tree.Destination() + "\\setup.inf"), "<missing>");
        EXPECT_FALSE(e2e::ReadRegistryString(HKEY_LOCAL_MACHINE, ProductTree::kValuesKey, "a1").has_value());
        EXPECT_FALSE(e2e::RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Setup\\Products\\Morvalen-Plan"));
    }
}

// A real failure names the step that failed: a source file missing from the distribution
// ends the commit.
TEST(StepRunner, TheFailedStepIsLogged)
{
    ProductTree tree;
    Installer& record = tree.Record();
    record.m_bMaintenance = true;
    // Leaves a1.inf and b.inf out, so main.dat and a.dat are the data files the run has to copy.
    tree.SetStates({1, 1, 0, 0});
    // Done after the tree has loaded its scripts, so the loss is not met until the files are
    // copied. ASSERT is used because with the file still there the run would have no reason to
    // fail.
    ASSERT_TRUE(DeleteFileA((tree.Source() + "\\SrcA\\a.dat").c_str()));
    MessageBoxAnswerer boxes({IDOK});
    EXPECT_EQ(record.RunInstallation(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    const std::string log = tree.Log();
    EXPECT_TRUE(FollowedBy(log,
                           "ERROR CODE = " + Hex(ERROR_FILE_NOT_FOUND) + "\r\nERROR STRING = " +
                               e2e::SystemErrorText(ERROR_FILE_NOT_FOUND),
                           "ERROR STEP = CommitFileQueue\r\n"))
        << log;
    EXPECT_EQ(boxes.Texts(), Lines{LoadResourceString(IDS_INSTALLATION_ERROR)});
    // main.dat has its source and could be copied, but a failed commit must not leave a part of
    // the product behind.
    EXPECT_EQ(FileOrMissing(tree.Destination() + "\\main.dat"), "<missing>");
}

namespace {
// What the undos of a failed run saw, in order: their name and whether the run's new file was there.
std::vector<std::pair<std::string, bool>> g_undone;

// The failing step in the table below captures nothing, so the test tells it through this global
// what to return.
bool g_lastStepFails = false;

std::string NewFileOf(StepContext& context) { return context.DestinationPath() + "\\new.txt"; }

// Makes one file and registers undos on both sides of the removal of files, so that what they see
// of the file tells when they ran.
DWORD MakeFileAndUndos(StepContext& context)
{
    const std::string file = NewFileOf(context);
    // Noted with the run before it is written, so that a rollback knows the file is one to remove.
    context.NoteCreatedFile(file);
    e2e::WriteTextFile(file, "made by the run");
    using Phase = StepContext::UndoPhase;
    for (const char* name : {"before 1", "before 2"})
        context.OnRollback(Phase::kBeforeFiles, [name, file](SetupLog&) {
            g_undone.emplace_back(name, e2e::FileExists(file));
        });
    context.OnRollback(Phase::kAfterFiles, [file](SetupLog&) { g_undone.emplace_back("after", e2e::FileExists(file)); });
    // One undo that throws keeps none of the others from running.
    context.OnRollback(Phase::kBeforeFiles, [](SetupLog&) { throw InstallAborted(); });
    return 0;
}
} // namespace

// Runs the same table twice, once with a last step that fails and once with one that succeeds. The
// undos should run in the first case only.
TEST(StepRunner, AFailedRunTakesBackTheStepsSystemChangesAroundItsFiles)
{
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed run" : "run that stands");
        ProductTree tree;
        Installer& record = tree.Record();
        record.m_bMaintenance = true;
        tree.SetStates({3, 1, 1, 0});
        const InstallSteps table = {
            {"PrepareInstallation", nullptr, StepStage::kGuarded, StepWalk::kNone, StepComponents::kAll, nullptr,
             steps::PrepareInstallation},
            {"MakeFileAndUndos", nullptr, StepStage::kGuarded, StepWalk::kNone, StepComponents::kAll, nullptr,
             MakeFileAndUndos},
            {"Failing", nullptr, StepStage::kGuarded, StepWalk::kNone, StepComponents::kAll, nullptr,
             [](StepContext&) -> DWORD { return g_lastStepFails ? ERROR_ACCESS_DENIED : 0; }},
        };
        MessageBoxAnswerer boxes({IDOK});
        // Both globals are set again for each pass, or the undos of the failed run would still be
        // listed for the one that stands.
        g_undone.clear();
        g_lastStepFails = fails;
        EXPECT_EQ(record.RunInstallation(table), fails ? ERROR_ACCESS_DENIED : 0u);
        if (fails) {
            // Within a phase the undos run in the opposite order to their registration. The one
            // that throws was registered last for the phase before the files, so it comes first,
            // and both named ones still have to follow it. Then the new file is removed, and
            // "after" no longer finds it.
            const std::vector<std::pair<std::string, bool>> expected = {
                {"before 2", true}, {"before 1", true}, {"after", false}};
            EXPECT_EQ(g_undone, expected) << "latest first; before the files while the new file is there";
            EXPECT_NE(tree.Log().find("An undo of the failed run failed; the rollback goes on"), std::string::npos);
        } else {
            EXPECT_TRUE(g_undone.empty()) << "a run that stands takes nothing back";
        }
    }
}
