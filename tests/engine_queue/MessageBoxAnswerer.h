#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers the message boxes this process shows while it lives, in order, and keeps their texts:
// a test of a path that asks never blocks, and can check what was asked. Boxes beyond the
// planned answers get IDNO (which also ends a box with only OK).
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(std::vector<int> answers = {});
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    std::vector<std::string> Texts() const;

private:
    void Run();
    static BOOL CALLBACK FindBox(HWND window, LPARAM found) noexcept;

    std::vector<int> m_answers;
    std::vector<std::string> m_texts;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
