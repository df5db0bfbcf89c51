#pragma once
#include <exception>
#include <utility>

// Carries an exception across the system's frames, which nothing may be thrown through: a
// callback runs its body through Guard and, on a throw, returns what ends the system's call;
// the caller rethrows once that call has returned.
class ExceptionCarrier {
public:
    template <typename Result, typename Body>
    Result Guard(Result ended, Body&& body) noexcept
    {
        try {
            return std::forward<Body>(body)();
        } catch (...) {
            m_pCaught = std::current_exception();
            return ended;
        }
    }

    bool Caught() const { return static_cast<bool>(m_pCaught); }
    void RethrowCaught()
    {
        if (m_pCaught)
            std::rethrow_exception(std::exchange(m_pCaught, nullptr));
    }

private:
    std::exception_ptr m_pCaught;
};
