#pragma once
// The program's `window` commands: activate, dump, select and setflag. They
// let a script drive the main window and read back what it shows; they act
// on the parts registered in the frame's window registry.

#include "command/WindowArguments.h"
#include "command/WindowRegistry.h"
#include "command/WindowTargets.h"

#include "platform/cmd/Command.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qor::gui {

/// @brief Where the `window` commands find the window: the registry of the
/// frame that is there now; null (or no source) while there is none.
using TWindowsSource = std::function<TWindowRegistry*()>;

/// @brief A `window` command: each call's fresh instance finds the window
/// through the same source as the registered one.
template <class Cmd>
class TWindowCommand : public qor::cmd::TCommandBase {
protected:
    TWindowCommand(const char* noun, const char* verb, const char* summary, TWindowsSource windows)
        : TCommandBase(noun, verb, summary), m_windows(std::move(windows))
    {}

    TWindowsSource m_windows;

private:
    std::shared_ptr<qor::cmd::TCommandIfc> DoInstantiate(Tcl_Interp* interp) const override
    {
        auto command = std::make_shared<Cmd>(m_windows);
        command->SetInterpreter(interp);
        return command;
    }
};

/// @brief One comma-separated field: quotes doubled, and the whole enclosed
/// in quotes when the text holds a comma or a line feed.
CStringU gCsvEscape(const CStringU& text);

/// @brief The dump text of a table: a header line with the chosen columns,
/// then one line per visible object, every line ending with a line feed.
/// Columns: by name (case folded, first match, hidden ones too, the caption's
/// spelling) when names are given, else the visible ones. Unknown names are
/// skipped and reported through unknown (the last one stays).
/// @return nothing when there is no column, the names are an empty list, or
/// no name matched.
std::optional<CStringU> gDumpTable(TWindowTableTarget& table, const std::optional<std::vector<CStringU>>& names,
                                   CStringU* unknown);

/// @brief Writes a dump to a file the user named, whole or not at all,
/// UTF-8 with LF line ends, where such a file may land (RequestedFiles.h).
/// @throws TModelError naming the file and the reason it is not written.
void gWriteDumpFile(const CStringU& text, const CStringU& path);

/// @brief window activate ?-<pane>?
class TWindowActivateCmd final : public TWindowCommand<TWindowActivateCmd> {
public:
    explicit TWindowActivateCmd(TWindowsSource windows);

private:
    bool DoExecute() override;
    TPaneFlags m_panes;
};

/// @brief window dump ?-<pane>? ?-attributes names? ?-output file?
class TWindowDumpCmd final : public TWindowCommand<TWindowDumpCmd> {
public:
    explicit TWindowDumpCmd(TWindowsSource windows);

private:
    bool DoExecute() override;
    bool Write(const std::optional<CStringU>& text);
    TDumpArguments m_arguments;
};

/// @brief window select ?-<pane> items?
class TWindowSelectCmd final : public TWindowCommand<TWindowSelectCmd> {
public:
    explicit TWindowSelectCmd(TWindowsSource windows);

private:
    bool DoExecute() override;
    TPaneItems m_items;
};

/// @brief window setflag ?-showfiles|-hidefiles?
class TWindowSetFlagCmd final : public TWindowCommand<TWindowSetFlagCmd> {
public:
    explicit TWindowSetFlagCmd(TWindowsSource windows);

private:
    bool DoExecute() override;
    TFileFlags m_flags;
};

} // namespace qor::gui
