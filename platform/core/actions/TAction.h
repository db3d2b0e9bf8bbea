#pragma once
// The base of the model's actions: a change that is checked when it is made
// (initiated), prepared (Preprocess) and then carried out (Run).

#include "foundation/CStringU.h"

namespace qor::core {

class TAction {
public:
    virtual ~TAction() = default;

    /// @brief Why the action cannot be carried out, or empty when it can.
    /// After a failed Run() it says what went wrong and what was left undone.
    const CStringU& GetErrorMessage() const { return m_error; }

    /// @brief Works out everything the action will do, without changing
    /// anything. Calling it again does nothing. A problem found here is left
    /// in GetErrorMessage().
    virtual void Preprocess() = 0;

    /// @brief Carries the action out (preprocessing first when needed).
    /// Results: true on success; false with GetErrorMessage() set.
    /// Side effects: the disk changes as a whole or not at all; the model
    /// follows with its change messages only after the disk has changed.
    virtual bool Run() = 0;

protected:
    CStringU m_error;
};

} // namespace qor::core
