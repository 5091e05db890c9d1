#pragma once
// Runs an action when the scope is left, by return or by an exception.

#include <functional>
#include <utility>

class ScopeExit
{
public:
    explicit ScopeExit(std::function<void()> action)
        : m_action(std::move(action))
    {}
    ~ScopeExit() { m_action(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    std::function<void()> m_action;
};
