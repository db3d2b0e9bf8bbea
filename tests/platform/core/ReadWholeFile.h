#pragma once
// Reads a whole file, for a test's look at what a change left behind.

#include <fstream>
#include <sstream>
#include <string>

namespace qor::core::test {

/// @brief The whole content of the file @p path. @return false when it cannot be read.
inline bool ReadWholeFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
    return !in.bad();
}

} // namespace qor::core::test
