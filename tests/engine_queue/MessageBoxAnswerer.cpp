#include "MessageBoxAnswerer.h"

#include "app/MessageBoxPrompt.h"

namespace {
const int kMessageTextId = 0xFFFF; // the text control of a message box
// The run's questions become boxes only through a prompt that shows them.
MessageBoxPrompt g_boxes;
}

MessageBoxAnswerer::MessageBoxAnswerer(std::vector<int> answers)
    : m_answers(std::move(answers)), m_thread([this] { Run(); })
{
    SetRunPrompt(&g_boxes);
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    SetRunPrompt(nullptr);
    m_stop = true;
    m_thread.join();
}

std::vector<std::string> MessageBoxAnswerer::Texts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
}

BOOL CALLBACK MessageBoxAnswerer::FindBox(HWND window, LPARAM found) noexcept
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (process == GetCurrentProcessId() && lstrcmpA(className, "#32770") == 0 &&
        GetDlgItem(window, kMessageTextId)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void MessageBoxAnswerer::Run()
{
    HWND answered = nullptr;
    while (!m_stop) {
        Sleep(10);
        if (answered && IsWindow(answered))
            continue; // still closing
        answered = nullptr;
        HWND box = nullptr;
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box)
            continue;
        char text[2048] = "";
        GetDlgItemTextA(box, kMessageTextId, text, sizeof text);
        int answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            answer = m_texts.size() < m_answers.size() ? m_answers[m_texts.size()] : IDNO;
            m_texts.push_back(text);
        }
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        answered = box;
    }
}
