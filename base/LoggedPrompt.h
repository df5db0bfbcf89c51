#pragma once
#include "base/Prompt.h"

#include <string>

class SetupLog;

// Puts each question to another prompt and writes its answer to the run's log, so that a log
// shows what was asked and answered, also in a run nobody watched.
class LoggedPrompt final : public Prompt {
public:
    LoggedPrompt(Prompt& inner, SetupLog& log) : m_inner(inner), m_log(log) {}

    int Ask(const PromptQuestion& question) override;

private:
    Prompt& m_inner;
    SetupLog& m_log;
};

// The log line of an answer: "Answered <button> to: <text>".
std::string AnswerLine(int answer, const std::string& text);
