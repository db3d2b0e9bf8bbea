#pragma once
// The one error type of the model's changing operations.

#include "foundation/CStringU.h"

#include <stdexcept>

namespace qor::core {

/// @brief Thrown by an operation that refused bad input or failed on disk.
/// The message says what and where (file, line, reason); when it is thrown,
/// nothing on disk or in the model has changed unless the message says so.
class TModelError : public std::runtime_error {
public:
    explicit TModelError(const CStringU& message)
        : std::runtime_error(std::string(message.GetContent())), m_message(message)
    {}
    const CStringU& GetMessage() const { return m_message; }

private:
    CStringU m_message;
};

} // namespace qor::core
