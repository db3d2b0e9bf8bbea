#pragma once
// Messages of the library definitions commands, broadcast through
// qor::core::TMessageBroadcaster<message type> while "libdefs new" and
// "libdefs open" run, so the main window can follow the opening and the
// creation of a library definitions file.
//
// Order per command:
//  libdefs open: TBeginOpenLibDefsMsg, then the model's messages of the
//      opening (pre-destroy of the replaced file, pre-load and post-load per
//      object), then TEndOpenLibDefsMsg, which always follows a begin, also
//      when the opening failed.
//  libdefs new:  TBeginCreateLibDefsMsg, then either the model's
//      TPostCreateMessage<TLibDefs> of the new file or TCreateLibDefsFailedMsg.
//      The command does not open the new file.

#include "foundation/CStringU.h"

#include <memory>
#include <vector>

namespace qor::core {
class TContainerDmObject;
}

namespace qor::cmd {

/// @brief Opening of a library definitions file begins.
class TBeginOpenLibDefsMsg {
public:
    explicit TBeginOpenLibDefsMsg(CStringU path) : m_path(std::move(path)) {}
    /// @brief The file as given to the command.
    const CStringU& GetPath() const { return m_path; }

private:
    CStringU m_path;
};

/// @brief Opening of a library definitions file ended.
class TEndOpenLibDefsMsg {
public:
    using TLibraries = std::vector<std::shared_ptr<qor::core::TContainerDmObject>>;

    TEndOpenLibDefsMsg(bool successful, TLibraries libraries)
        : m_successful(successful), m_libraries(std::move(libraries))
    {}
    /// @brief Whether the file is open now.
    bool IsSuccessful() const { return m_successful; }
    /// @brief All libraries of the opened design in file order, included
    /// files' libraries too; empty after a failure.
    const TLibraries& GetLibraries() const { return m_libraries; }

private:
    bool m_successful;
    TLibraries m_libraries;
};

/// @brief Creation of a library definitions file "path/name" begins.
class TBeginCreateLibDefsMsg {
public:
    TBeginCreateLibDefsMsg(CStringU path, CStringU name) : m_path(std::move(path)), m_name(std::move(name)) {}
    /// @brief The folder of the new file.
    const CStringU& GetPath() const { return m_path; }
    /// @brief The file name of the new file.
    const CStringU& GetName() const { return m_name; }

private:
    CStringU m_path;
    CStringU m_name;
};

/// @brief The creation announced by the last TBeginCreateLibDefsMsg failed;
/// nothing was written.
class TCreateLibDefsFailedMsg {};

} // namespace qor::cmd
