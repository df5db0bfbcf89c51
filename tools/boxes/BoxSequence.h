#pragma once
#include <string>
#include <vector>

// What boxes.exe does, step by step, as its arguments ask:
//   caption:T       caption of the boxes that follow
//   box:FLAGS:T     MessageBoxA with MB_ flags (decimal or 0x hex) and text T
//   window:T        a plain top-level window with caption T, shown for half a second
//   pages:N         a wizard-like dialog of N pages ("Страница i из N", Back, Next, Cancel);
//                   its answer is N after Finish, 0 after Cancel
//   form            the two-page form of FormDialog.h; its answer is 12325 after Finish, 2 after Cancel
//   child:ARGS      runs boxes.exe again with ARGS (decoded once) and waits; its answer is
//                   the child's exit code
//   sleep:MS        waits
//   crash:KIND      dies of an exception nobody handles: "write" (to memory that is not there)
//                   or "stack" (overflow); "handled" raises exceptions and handles them itself
//                   (a C++ throw, one continued by a vectored handler, a debug string), then
//                   goes on
//   exit:N          exit code N (signed decimal) instead of the answers
// T is cp1251 text with %XX escapes for any byte (spaces, line breaks, Cyrillic).
// Without exit:N the exit code is the answers' ids as decimal digits: Retry then Cancel gives 42.
struct BoxStep {
    enum class Kind { Caption, Box, Window, Pages, Form, Child, Sleep, Exit, Crash };
    Kind kind = Kind::Box;
    std::string text;
    unsigned flags = 0;
    long number = 0;
};

// False with `error` set for an argument it does not understand.
bool ParseBoxStep(const std::string& argument, BoxStep& step, std::string& error);
std::string PercentDecode(const std::string& text);
