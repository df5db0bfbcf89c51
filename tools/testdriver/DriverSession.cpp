#include "DriverSession.h"

#include "ButtonNames.h"
#include "ControlActions.h"
#include "PictureFiles.h"
#include "ScreenPicture.h"
#include "TextEncoding.h"
#include "WatchedProgram.h"
#include "ProcessFamily.h"
#include "UniqueHandle.h"
#include "base/ModulePath.h"

#include <cstdio>
#include <set>

namespace testdriver {
namespace {

const DWORD kPollIntervalMs = 50;

struct ButtonSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindVisibleButton(HWND child, LPARAM param) noexcept
{
    ButtonSearch& search = *reinterpret_cast<ButtonSearch*>(param);
    if (GetDlgCtrlID(child) == search.id && IsWindowVisible(child)) {
        search.found = child;
        return FALSE;
    }
    return TRUE;
}

DWORD Milliseconds(double seconds) { return static_cast<DWORD>(seconds * 1000 + 0.5); }

// A box whose contents keep changing after the actions is pressed all the same after this long.
const DWORD kActingLimitMs = 2000;

std::string DescribePress(const ButtonChoice& button)
{
    return button.kind == ButtonChoice::Kind::Text ? "press text:" + QuoteText(button.text)
                                                   : "press " + ButtonName(button.id);
}

}  // namespace

DriverSession::DriverSession(const DriverOptions& options, std::vector<AnswerRule> rules, TranscriptFile& transcript)
    : m_options(options), m_picker(std::move(rules)), m_transcript(transcript)
{
}

DWORD DriverSession::Run()
{
    WatchedProgram program(ModulePath());
    if (!program.WatchError().empty())
        m_transcript.Write(FormatNote("the crash witness is not registered: " + program.WatchError()));
    DWORD startError = 0;
    if (!program.Start(m_options.childCommandLine, std::string(), startError)) {
        m_transcript.Write(FormatNote("cannot start the program, error " + std::to_string(startError)));
        m_transcript.Write(FormatExit(static_cast<LONG>(kStartFailedExitCode)));
        return kStartFailedExitCode;
    }
    ProcessFamily family(program.ProcessId());

    const DWORD start = GetTickCount();
    const DWORD timeout = Milliseconds(m_options.timeoutSeconds);
    for (;;) {
        const bool exited = WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0;
        const DWORD now = GetTickCount();
        if (!exited && now - start >= timeout) {
            FinishPending();
            m_transcript.Write(FormatTimeout());
            family.Refresh();
            family.TerminateAll(kTimeoutExitCode);
            WaitForSingleObject(program.Process(), 5000);
            m_transcript.Write(FormatExit(static_cast<LONG>(kTimeoutExitCode)));
            return kTimeoutExitCode;
        }
        family.Refresh();
        std::set<HWND> present;
        for (HWND window : VisibleWindowsOf(family)) {
            present.insert(window);
            auto it = m_windows.find(window);
            if (it == m_windows.end()) {
                it = m_windows.emplace(window, Tracked()).first;
                it->second.firstSeen = now;
            }
            Step(window, it->second, now);
        }
        for (auto it = m_windows.begin(); it != m_windows.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            if (it->second.state == State::Waiting || it->second.state == State::Acting)
                Finish(it->second, "none");
            it = m_windows.erase(it);
        }
        if (exited)
            break;
        Sleep(kPollIntervalMs);
    }
    FinishPending();
    family.Refresh();
    for (const CrashRecord& record : program.OtherCrashes())
        if (family.Contains(record.processId))
            m_transcript.Write(FormatNote("process " + std::to_string(record.processId) + " (" + record.image +
                                          ") that the program started crashed: " + CrashText(record.crash)));
    if (std::optional<TranscriptCrash> crash = program.Crash()) {
        const std::string line = FormatCrash(*crash);
        std::fprintf(stderr, "testdriver: the program crashed: %s", line.c_str());
        m_transcript.Write(line);
        m_transcript.Write(FormatExit(static_cast<LONG>(kCrashExitCode)));
        return kCrashExitCode;
    }
    DWORD code = 0;
    GetExitCodeProcess(program.Process(), &code);
    m_transcript.Write(FormatExit(static_cast<LONG>(code)));
    return code;
}

void DriverSession::Step(HWND window, Tracked& tracked, DWORD now)
{
    if (tracked.state == State::Left || tracked.state == State::Recorded)
        return;
    const WindowSnapshot snapshot = ReadWindowSnapshot(window);
    const std::string signature = snapshot.Signature();
    switch (tracked.state) {
    case State::Settling:
        // Read twice alike before judging: a box still being filled must not be matched half-drawn.
        if (signature != tracked.lastSignature) {
            tracked.lastSignature = signature;
            return;
        }
        // A window that waits on a modal box of its own takes no input: it is judged when it is back.
        if (snapshot.isDialog && !snapshot.enabled)
            return;
        if (!snapshot.isDialog) {
            TranscriptWindow record{++m_windowCount, snapshot.windowClass, snapshot.caption};
            m_transcript.Write(FormatWindow(record));
            tracked.state = State::Recorded;
            return;
        }
        Decide(tracked, snapshot, now);
        return;
    case State::Waiting:
        if (now - tracked.firstSeen < Milliseconds(m_options.graceSeconds))
            return;
        tracked.box.unanswered = true;
        if (std::optional<int> id = FallbackButton(snapshot.buttons, snapshot.defaultId)) {
            Press(window, *id);
            Finish(tracked, ButtonName(*id));
            tracked.state = State::Pressed;
            tracked.lastSignature = signature;
        } else {
            Finish(tracked, "none");
            tracked.state = State::Left;
        }
        return;
    case State::Acting:
        // A click may have opened a modal box: nothing is pressed on the window behind it meanwhile.
        if (!snapshot.enabled) {
            tracked.sawDisabled = true;
            tracked.lastSignature = signature;
            tracked.actedAt = now;
            return;
        }
        if (signature != tracked.lastSignature && now - tracked.actedAt < kActingLimitMs) {
            tracked.lastSignature = signature;
            return;
        }
        PressOrLeave(tracked, snapshot, now);
        return;
    case State::Pressed:
        // Still there with other contents (the next wizard page, say), or back after a modal box of
        // its own even with the same contents: a new box for the user.
        tracked.sawDisabled = tracked.sawDisabled || !snapshot.enabled;
        if (signature != tracked.lastSignature || (tracked.sawDisabled && snapshot.enabled)) {
            tracked = Tracked();
            tracked.firstSeen = now;
            tracked.lastSignature = signature;
        }
        return;
    case State::Left:
    case State::Recorded:
        return;
    }
}

void DriverSession::Describe(TranscriptBox& box, const WindowSnapshot& snapshot)
{
    box.number = ++m_boxCount;
    box.caption = snapshot.caption;
    box.text = snapshot.text;
    box.icon = snapshot.icon;
    if (box.icon == "unknown" && snapshot.iconControlId)
        box.icon = m_iconProbe.Identify(snapshot.window, snapshot.iconControlId);
    box.buttons.clear();
    for (const DialogButton& b : snapshot.buttons)
        box.buttons.push_back({b.id, b.text, b.enabled});
    box.controls.clear();
    for (const SnapshotControl& c : snapshot.controls)
        box.controls.push_back(c.record);
    box.hasFocus = true;
    box.focus = snapshot.focusId;
}

void DriverSession::Decide(Tracked& tracked, const WindowSnapshot& snapshot, DWORD now)
{
    TranscriptBox& box = tracked.box;
    Describe(box, snapshot);
    if (!m_options.picturesFolder.empty())
        TakePicture(box, snapshot.window);

    const AnswerRule* rule = m_picker.Pick(box.number, box.caption, box.text);
    if (rule && !rule->actions.empty()) {
        if (DoActions(tracked, *rule, snapshot)) {
            tracked.rule = rule;
            tracked.state = State::Acting;
            tracked.actedAt = now;
            tracked.lastSignature.clear();
            return;
        }
        // Not pressed: the box is answered as one no rule applies to, and a test sees that.
        tracked.state = State::Waiting;
        tracked.firstSeen = now;
        return;
    }
    if (rule && rule->action == AnswerRule::Action::Leave) {
        box.rule = rule->line;
        Finish(tracked, "none");
        tracked.state = State::Left;
        return;
    }
    if (rule) {
        if (std::optional<int> id = FindButton(rule->button, snapshot.buttons)) {
            box.rule = rule->line;
            Press(snapshot.window, *id);
            Finish(tracked, ButtonName(*id));
            tracked.state = State::Pressed;
            return;
        }
        m_transcript.Write(FormatNote("box " + std::to_string(box.number) + ": the rule of line " +
                                      std::to_string(rule->line) + " names no enabled button of the box"));
    }
    // Unanswered boxes stay up a little, as a user would hesitate, then get the Escape answer.
    tracked.state = State::Waiting;
    tracked.firstSeen = now;
}

bool DriverSession::DoActions(Tracked& tracked, const AnswerRule& rule, const WindowSnapshot& snapshot)
{
    TranscriptBox& box = tracked.box;
    for (size_t i = 0; i < rule.actions.size(); ++i) {
        const ControlAction& action = rule.actions[i];
        const SnapshotControl* control = action.verb == ControlAction::Verb::SysCommand
                                             ? nullptr
                                             : snapshot.Control(action.controlId);
        const bool hidden = control && control->record.kind == "password";
        box.actions.push_back(DescribeAction(action, hidden));
        const ActionResult result = PerformControlAction(action, snapshot);
        std::string problem = result.problem;
        if (result.outcome == ActionResult::Outcome::Pending &&
            (i + 1 < rule.actions.size() || rule.action == AnswerRule::Action::Press))
            problem = "the action did not come back within a second (the program may be showing a box), so the "
                      "rest of the rule is not done";
        if (!problem.empty()) {
            box.actions.back() += " (failed)";
            m_transcript.Write(FormatNote("box " + std::to_string(box.number) + ": " + DescribeAction(action, hidden) +
                                          " (rule of line " + std::to_string(rule.line) + "): " + problem));
            return false;
        }
        if (result.outcome == ActionResult::Outcome::Pending)
            break;
    }
    return true;
}

void DriverSession::PressOrLeave(Tracked& tracked, const WindowSnapshot& snapshot, DWORD now)
{
    const AnswerRule& rule = *tracked.rule;
    TranscriptBox& box = tracked.box;
    if (rule.action == AnswerRule::Action::Leave) {
        box.rule = rule.line;
        box.actions.push_back("leave");
        Finish(tracked, "none");
        // The program goes on by itself after what was done: other contents later are a new box.
        tracked.state = State::Pressed;
        tracked.lastSignature = snapshot.Signature();
        return;
    }
    if (std::optional<int> id = FindButton(rule.button, snapshot.buttons)) {
        box.rule = rule.line;
        box.actions.push_back(DescribePress(rule.button));
        Press(snapshot.window, *id);
        Finish(tracked, ButtonName(*id));
        tracked.state = State::Pressed;
        tracked.sawDisabled = false;
        tracked.lastSignature = snapshot.Signature();
        return;
    }
    m_transcript.Write(FormatNote("box " + std::to_string(box.number) + ": the rule of line " +
                                  std::to_string(rule.line) + " names no enabled button of the box"));
    tracked.state = State::Waiting;
    tracked.firstSeen = now;
}

void DriverSession::TakePicture(TranscriptBox& box, HWND window)
{
    const std::wstring folder = Utf8ToWide(m_options.picturesFolder);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::string name = PictureFileName(box.number, box.caption);
    const PictureResult result = SaveWindowPicture(window, folder + L"\\" + Utf8ToWide(name));
    if (!result.problem.empty()) {
        m_transcript.Write(
            FormatNote("box " + std::to_string(box.number) + ": no picture " + name + ": " + result.problem));
        return;
    }
    box.picture = name;
    if (!result.blankBecause.empty() && !m_bBlankPicturesNoted) {
        m_bBlankPicturesNoted = true;
        m_transcript.Write(FormatNote("the pictures are blank: " + result.blankBecause));
    }
}

void DriverSession::Press(HWND dialog, int id)
{
    ButtonSearch search{id, nullptr};
    EnumChildWindows(dialog, FindVisibleButton, reinterpret_cast<LPARAM>(&search));
    HWND target = search.found ? GetParent(search.found) : dialog;
    // Posted, not sent: the click may open the next box, and the dialog must not wait for us meanwhile.
    PostMessageW(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(search.found));
}

void DriverSession::Finish(Tracked& tracked, const std::string& answer)
{
    tracked.box.answer = answer;
    m_transcript.Write(FormatBox(tracked.box));
}

void DriverSession::FinishPending()
{
    for (auto& entry : m_windows) {
        // A box that came up just before the end is what a hung run was waiting for: keep it.
        if (entry.second.state == State::Settling && IsWindow(entry.first)) {
            const WindowSnapshot snapshot = ReadWindowSnapshot(entry.first);
            if (snapshot.isDialog) {
                Describe(entry.second.box, snapshot);
                Finish(entry.second, "none");
                entry.second.state = State::Left;
            }
        }
        if (entry.second.state == State::Waiting || entry.second.state == State::Acting) {
            Finish(entry.second, "none");
            entry.second.state = State::Left;
        }
    }
}

}  // namespace testdriver
