#pragma once
// "test commandgenerator": prints the texts the command-text generators
// build for a small throw-away design, so they can be reviewed (and pinned
// by a test). None of the texts is executed.

#include "platform/cmd/Command.h"

#include "foundation/CStringU.h"

#include <vector>

namespace qor::gui {

/// @brief The self-test command. It takes no argument of its own (only
/// -help). Each run makes its design in a new private folder below the
/// system's temporary folder and removes that folder at the end, also when
/// the run fails. It first removes the folders that killed runs of this user
/// left behind (see gRemoveLeftoverFolders).
///
/// Output: every generated text, written by itself to the interpreter's
/// standard output (one write per text, no separator), in a fixed order.
/// Result: empty on success; on failure the message, and the command fails.
class TTestCommandGeneratorCmd final : public qor::cmd::TCommandImpl<TTestCommandGeneratorCmd> {
public:
    TTestCommandGeneratorCmd();

private:
    bool DoExecute() override;
    /// Writes one text (nothing for an empty one) to standard output.
    /// Throws when the write fails, with the reason set as the result.
    void Write(const CStringU& text) const;
    void WriteAll(const std::vector<CStringU>& texts) const;
    /// The generator calls over the design (everything after the first two texts).
    void WriteTexts(const CStringU& folder) const;
};

/// @brief prefix (a folder ending with '/') followed by the library name.
CStringU gMakeTestLibraryPath(const CStringU& prefix, const CStringU& libraryName);

} // namespace qor::gui
