#pragma once
/// @file ScopedEnv.h
/// @brief An environment variable set for the scope of a test, given back
/// however the test ends (a failed ASSERT returns early).

#include <cstdlib>
#include <string>

namespace qor::test {

class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace qor::test
