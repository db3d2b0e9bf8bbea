#pragma once
// What version control asks of the program around it: logging, running a
// command text, reservations and disk locks, quoting, and taking refreshed
// version-control values into the model. The program installs one object at
// start-up (TToolSpecificsProvider); the package keeps it as its tool
// operations.

#include "platform/vcs/VcsTypes.h"

#include <memory>

namespace qvc_tcl_link {

/// @brief Name space of the tool's names; on Linux names are file names as
/// they stand, so it only says so.
class TUnixNameSpace {
public:
    const char* GetName() const { return "unix"; }
};

class TToolSpecificVcsOperations {
public:
    virtual ~TToolSpecificVcsOperations() = default;

    /// @param vcsSource true: source "VCS", else the program's own
    /// @param severity 1 warning, 2 error, else information
    virtual void LogMessage(const CStringU& text, bool vcsSource, int level, int severity) = 0;
    /// @brief Runs a command text through the command road. @return the Tcl code.
    virtual int RunCommand(const CStringU& text) = 0;
    /// @brief Reserves (reserve) or disk-locks the objects.
    virtual qvcs::TVcsOperationResult ReserveOrDiskLock(const qvcs::TToolSpecificVcsObjects& objects, bool reserve) = 0;
    /// @brief Releases them; failures are logged as warnings.
    virtual void UnreserveOrDiskUnlock(const qvcs::TToolSpecificVcsObjects& objects, bool reserve) = 0;
    virtual bool IsReservedOrDiskLocked(const std::shared_ptr<qvcs::TToolSpecificVcsObject>& object, bool reserve) = 0;
    /// @brief "-lcvs { "lib cell view" ... }" for the views among the objects.
    virtual CStringU FormatCellViewsArgument(const qvcs::TToolSpecificVcsObjects& objects) = 0;
    /// @brief Takes refreshed values into the objects' attributes and tells
    /// the program's windows.
    virtual void UpdateVcsInfo(const qvcs::TVcsInfoRecords& records) = 0;
    virtual qvcs::TVcsOperationResult GetEmptyResult() const { return {}; }
    virtual qvcs::TVcsOperationStatus GetSuccessStatus() const { return {true, CStringU()}; }
};

class TToolSpecifics {
public:
    virtual ~TToolSpecifics() = default;
    virtual const TUnixNameSpace& GetNameSpace() const = 0;
};

/// @brief Holds the program's tool specifics (not owned elsewhere).
class TToolSpecificsProvider {
public:
    static TToolSpecificsProvider& GetInstance();
    void SetToolSpecifics(std::shared_ptr<TToolSpecifics> specifics) { m_specifics = std::move(specifics); }
    const std::shared_ptr<TToolSpecifics>& GetToolSpecifics() const { return m_specifics; }

private:
    std::shared_ptr<TToolSpecifics> m_specifics;
};

} // namespace qvc_tcl_link
