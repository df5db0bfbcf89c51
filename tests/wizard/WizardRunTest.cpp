// setup.exe's wizard under the test driver: it opens on the first page of its page set, Cancel
// asks before it ends the run, and a finished maintenance wizard ends with the completion dialog.
#include "ProductFixture.h"

#include "base/Handles.h"
#include "e2esupport/Registry.h"
#include "e2esupport/TestArguments.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace e2e {
namespace {

// This is only the first sentence of the confirmation. It serves to find the box among all boxes
// of a run; the cancel test appends the rest when it compares the whole text.
const char kConfirmText[] = "Если Вы выйдете сейчас, программа не будет установлена.";
const char kCompleted[] = "Установка программы успешно завершена!";

// Ends the notepad a readme was opened with; how many there were.
int EndNotepads()
{
    int count = 0;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the structure's size has been filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        // The snapshot lists every process, and the name is compared without regard to case.
        if (lstrcmpiA(entry.szExeFile, "notepad.exe") != 0)
            continue;
        // Terminating needs the first right and waiting for the end needs the second. If the
        // process can't be opened, it is passed over and not counted.
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process && TerminateProcess(process.get(), 0)) {
            // TerminateProcess returns before the process is really gone, so this waits up to five
            // seconds for it to release what it holds, such as the readme in the product folder.
            WaitForSingleObject(process.get(), 5000);
            ++count;
        }
    }
    return count;
}

class WizardRun : public InstallBase {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the product is written into the m_dist folder it
        // provides.
        InstallBase::SetUp();
        WriteProduct(m_dist);
    }
    SetupResult RunFirstInstallation(const std::string& script)
    {
        // Both switches matter to the tests: -w runs the wizard and -d presets the destination,
        // which is why the default folder has its own test that leaves -d out.
        return RunSetup(m_dist.SetupExe(), "-w -d " + Quote(m_destination), script);
    }
    // Nothing of the product exists: no folder, no record, no registry entries of its scripts.
    void ExpectNothingInstalled()
    {
        EXPECT_FALSE(FileExists(m_destination));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Morvalen\\Gate"));
    }
};

TEST_F(WizardRun, TheFirstInstallationOpensOnTheWelcomePage)
{
    // The script answers two boxes: button 2 on the wizard's first page is Cancel, and button 1 in
    // the confirmation is the one that leaves the program.
    SetupResult r = RunFirstInstallation("first press 2\nmatch \"Если Вы выйдете\" press 1\n");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    // The wizard and the confirmation are separate boxes, so at least two must have been recorded
    // before the first one is looked at.
    ASSERT_GE(r.driver.transcript.boxes.size(), 2u) << r.driver.transcriptText;
    const TranscriptBox& wizard = r.driver.transcript.boxes[0];
    EXPECT_EQ(wizard.caption, "Добро пожаловать");
    // Each button is written as its id and its text, joined by bars. The space before the text of
    // 12324 is part of that text.
    EXPECT_EQ(DescribeButtons(wizard), "12323:< Назад|12324: Далее >|2:Отмена");
    EXPECT_NE(wizard.text.find("Добро пожаловать в программу установки приложения Шлюз"), std::string::npos)
        << wizard.text;
    EXPECT_NE(wizard.text.find("Morvalen"), std::string::npos) << wizard.text;
    // A cancelled first installation has no product folder to keep a log in, so its lines are
    // looked up in the log of failed runs.
    std::string log = FailedRunsLog();
    EXPECT_NE(log.find("Wizard: first installation page set\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("OnInitDialog()::Maintenance = 0\r\n"), std::string::npos) << log;
}

// Without -d the destination page offers the programs folder joined with the product's folder.
TEST_F(WizardRun, WithoutADestinationThePageOffersTheDefaultFolder)
{
    // Each line answers the page with that caption. The first three pages are filled in and passed
    // with Next; the destination page is cancelled untouched, so its folder field still holds what
    // the program offered.
    std::string script = "caption \"Добро пожаловать\" press Next\n"
                         "caption \"Лицензионное соглашение\" click 1022 press Next\n"
                         "caption \"Информация о пользователе\" type 2047 \"Иван\" press Next\n"
                         "caption \"Папка установки\" press 2\n"
                         "match \"Если Вы выйдете\" press 1\n";
    SetupResult r = RunSetup(m_dist.SetupExe(), "-w", script);
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    const TranscriptBox* page = nullptr;
    for (const TranscriptBox& box : r.driver.transcript.boxes)
        if (box.caption == "Папка установки")
            page = &box;
    ASSERT_NE(page, nullptr) << r.driver.transcriptText;
    const TranscriptControl* folder = page->Control(2008);
    ASSERT_NE(folder, nullptr) << r.driver.transcriptText;
    // The programs folder is read from the registry because its drive and name can differ between
    // machines. A missing value becomes an empty string, which the assertion below stops on before
    // it could be taken for a real folder.
    std::string programFiles = ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                                  "ProgramFilesDir")
                                   .value_or("");
    ASSERT_FALSE(programFiles.empty());
    EXPECT_EQ(folder->text, programFiles + "\\Gate") << r.driver.transcriptText;
}

TEST_F(WizardRun, CancelAndExitEndTheRunWith1223AndChangeNothing)
{
    struct {
        const char* name;
        const char* script;
        const char* lastPage;
    } const cases[] = {
        {"on the first page", "first press 2\nmatch \"Если Вы выйдете\" press 1\n", "Добро пожаловать"},
        {"on the second page", "first press 12324\nbox 2 press 2\nmatch \"Если Вы выйдете\" press 1\n",
         "Лицензионное соглашение"},
        // the close box and Escape go the way of Cancel
        {"by Escape", "first press Cancel\nmatch \"Если Вы выйдете\" press 1\n", "Добро пожаловать"},
    };
    for (const auto& c : cases) {
        // The log is removed before each case, so the lines found afterwards must come from this
        // run and not from the case before.
        DeleteFailedRunsLog();
        SetupResult r = RunFirstInstallation(c.script);
        EXPECT_EQ(r.exitCode, 1223) << c.name << "\n" << r.driver.transcriptText;
        auto confirmations = r.Boxes(kConfirmText);
        ASSERT_EQ(confirmations.size(), 1u) << c.name << "\n" << r.driver.transcriptText;
        const TranscriptBox& confirm = *confirmations[0];
        EXPECT_EQ(confirm.caption, "Установка") << c.name;
        // The ids run against intuition here: 2 continues the installation and 1 leaves it. That
        // is why the scripts press 1 to end the run.
        EXPECT_EQ(DescribeButtons(confirm), "2:Продолжить|1:Выход") << c.name;
        EXPECT_EQ(confirm.text, std::string(kConfirmText) +
                                    "\nДля продолжения установки нажмите \"Продолжить\". Для выхода нажмите \"Выход\".")
            << c.name;
        // A page that comes back after the confirmation is recorded as a new box. Exactly one box
        // therefore shows that choosing to leave did not open the page again.
        EXPECT_EQ(r.Boxes(c.lastPage).size(), 1u) << c.name << "\n" << r.driver.transcriptText;
        // no other message ends the run
        EXPECT_TRUE(r.Boxes("WIZARD failed").empty()) << c.name;
        EXPECT_TRUE(r.Boxes("Программа установки была прервана").empty()) << c.name;
        ExpectNothingInstalled();
        std::string log = FailedRunsLog();
        EXPECT_NE(log.find("Wizard: cancel confirmed\r\n"), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find("ExitCode = 1223\r\n"), std::string::npos) << c.name << "\n" << log;
    }
}

TEST_F(WizardRun, ContinueInTheConfirmationKeepsTheWizardOpen)
{
    // The request is put together by hand because this run is meant to hit the time limit. The
    // script leaves the returned page unanswered, so the program has no reason to end by itself
    // within the 20 seconds.
    DriverRequest request;
    request.driverPath = BinaryPath("testdriver");
    request.commandLine = Quote(m_dist.SetupExe()) + " -w -d " + Quote(m_destination);
    // The page that comes back after the confirmation is a box of its own: it is left alone.
    request.script = "first press 2\nmatch \"Если Вы выйдете\" press 2\ncaption \"Добро пожаловать\" leave\n";
    request.timeoutSeconds = 20;
    DriverResult r = RunTestDriver(request);
    // still open on the welcome page when the driver gave up on it
    EXPECT_TRUE(r.timedOut) << r.transcriptText;
    EXPECT_FALSE(r.crashed) << r.crash;
    ASSERT_EQ(r.transcript.boxes.size(), 3u) << r.transcriptText;
    EXPECT_EQ(r.transcript.boxes[0].caption, "Добро пожаловать");
    // The transcript names the answer after the button id, 2, and not after its label. The button
    // pressed here is the one that continues the installation.
    EXPECT_EQ(r.transcript.boxes[1].answer, "Cancel") << r.transcriptText;
    EXPECT_EQ(r.transcript.boxes[2].caption, "Добро пожаловать");
    EXPECT_EQ(r.transcript.boxes[2].answer, "none") << r.transcriptText;
    ExpectNothingInstalled();
}

class WizardMaintenance : public WizardRun {
protected:
    // An installed product of the core and the client, with a damaged file (a run that adds or
    // removes components leaves it so).
    void Install(const std::string& extraSettings)
    {
        // SetUp has already written the product once; it is written again so that the extra
        // settings get into it before the installation.
        WriteProduct(m_dist, "", extraSettings);
        // Tools is left out of the installed scripts on purpose, so that the maintenance test has
        // a component to add.
        SetupResult r = InstallFirst(Instructions(1, "setup.inf\r\ncore.inf\r\nclient.inf\r\n"));
        ASSERT_EQ(r.exitCode, 0) << r.driver.transcriptText << FailedRunsLog();
        // The damaged file is a marker: a run that copied the core again would replace its
        // content, and the cancel test checks that the word is still there.
        ASSERT_TRUE(WriteBytes(Product("Core\\core.dat"), "damaged"));
    }
};

TEST_F(WizardMaintenance, AComponentAddedThroughThePagesEndsWithTheCompletionDialog)
{
    struct {
        const char* name;
        const char* settings;
        bool readme;
    } const cases[] = {
        {"without a readme", "", false},
        {"with a readme", "ReadmeFile=readme.txt\r\n", true},
    };
    for (const auto& c : cases) {
        Install(c.settings);
        // The lines are not in page order: the maintenance page comes up first but is answered by
        // the second line. Its caption is also the beginning of the components page's caption, and
        // the longer one is listed first.
        SetupResult r = RunSetup(
            Product("Setup.exe"), "-w",
            "caption \"Добавить/Удалить компоненты\" choose 1005 \"Tools\" key 1005 Space press Next\n"
            "caption \"Добавить/Удалить\" press Next\n"
            "caption \"Финиш\" press 12325\nmatch \"" +
                std::string(kCompleted) + "\" press OK\n");
        // Done before any check, since a failed assertion leaves the test at once and would
        // otherwise leave the notepad open.
        const int notepads = EndNotepads();
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.driver.transcriptText << FailedRunsLog();
        // The four boxes are the maintenance choice, the component list, the summary and the
        // completion dialog.
        ASSERT_GE(r.driver.transcript.boxes.size(), 4u) << c.name << "\n" << r.driver.transcriptText;
        // the maintenance page first: only Next
        const TranscriptBox& choice = r.driver.transcript.boxes[0];
        EXPECT_EQ(choice.caption, "Добавить/Удалить") << c.name;
        EXPECT_EQ(DescribeButtons(choice), "12323:< Назад|12324: Далее >|2:Отмена") << c.name;
        EXPECT_NE(r.driver.transcript.boxes[1].caption.find("Добавить/Удалить компоненты"), std::string::npos)
            << c.name;
        // the summary, its Finish named done in Next's place
        auto summaries = r.Boxes("Выбран тип установки");
        ASSERT_EQ(summaries.size(), 1u) << c.name << "\n" << r.driver.transcriptText;
        const TranscriptBox& wizard = *summaries[0];
        EXPECT_EQ(wizard.caption, "Финиш") << c.name;
        std::string buttons = DescribeButtons(wizard);
        EXPECT_NE(buttons.find("12325:Готово"), std::string::npos) << c.name << ": " << buttons;
        // Finish must replace Next and not just join it, so the id of Next may not occur at all.
        EXPECT_EQ(buttons.find("12324:"), std::string::npos) << c.name << ": " << buttons;
        EXPECT_NE(wizard.text.find("Добавить/Удалить\r\nПапка для установки"), std::string::npos)
            << c.name << ": " << wizard.text;
        EXPECT_NE(wizard.text.find("Устанавливаемые компоненты: \r\n\tTools"), std::string::npos)
            << c.name << ": " << wizard.text;

        auto completions = r.Boxes(kCompleted);
        ASSERT_EQ(completions.size(), 1u) << c.name << "\n" << r.driver.transcriptText;
        const TranscriptBox& completion = *completions[0];
        EXPECT_EQ(completion.caption, "Установка") << c.name;
        EXPECT_EQ(DescribeButtons(completion), "1:OK") << c.name;

        // the component came, the others stayed as they were
        EXPECT_EQ(FileOrMissing(Product("Tools\\tool.txt")), "tool\r\n") << c.name;
        EXPECT_EQ(FileOrMissing(Product("Client\\client.dat")), ProductFiles::kClientData) << c.name;
        // After a completed run the log is read from the product folder, unlike that of a
        // cancelled first installation.
        std::string log = ReadAnsiText(Product("Setup.log"));
        EXPECT_NE(log.find("Wizard: maintenance page set\r\n"), std::string::npos) << c.name;
        EXPECT_NE(log.find("OnInitDialog()::Maintenance = 1\r\n"), std::string::npos) << c.name;
        EXPECT_NE(log.find("Installation type is Добавить/Удалить"), std::string::npos) << c.name << "\n" << log;
        // the offer, there and ticked only with a readme, opened the installed one through the shell
        const std::string opened = "Opening the readme file \"" + Product("readme.txt") + "\"";
        // This checks both directions: the line has to be there with a readme and must be absent
        // without one.
        EXPECT_EQ(log.find(opened) != std::string::npos, c.readme) << c.name << "\n" << log;
        // None is accepted as well, because the shell opens the readme with whatever program is
        // registered for text files, which need not be notepad.
        EXPECT_LE(notepads, 1) << c.name;
    }
}

TEST_F(WizardMaintenance, CancelInMaintenanceChangesNothing)
{
    Install("");
    // Taken after Install has damaged the core file, so the comparison at the end expects the
    // damage to be there still.
    const auto before = Snapshot(m_destination);
    const auto record = RecordSnapshot();
    SetupResult r = RunSetup(Product("Setup.exe"), "-w", "first press 2\nmatch \"Если Вы выйдете\" press 1\n");
    EXPECT_EQ(r.exitCode, 1223) << r.driver.transcriptText;
    EXPECT_EQ(r.Boxes(kConfirmText).size(), 1u) << r.driver.transcriptText;
    EXPECT_TRUE(r.Boxes(kCompleted).empty()) << r.driver.transcriptText;
    // the log goes on in the product folder; everything else is as it was
    auto after = Snapshot(m_destination);
    // The log is taken out of both snapshots, since the cancelled run may write to it.
    after.erase("Setup.log");
    auto expected = before;
    expected.erase("Setup.log");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(RecordSnapshot(), record);
    EXPECT_EQ(FileOrMissing(Product("Core\\core.dat")), "damaged");
}

} // namespace
} // namespace e2e
