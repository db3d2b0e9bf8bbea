/*
 * Defines the "view open" and "dmfile open" commands. Each resolves every named object into one
 * list first, so a missing name throws before any tool starts. The whole list then goes to
 * TAppLauncher::Open in a single call, and a false result becomes the command's failure with
 * Open's message.
 */
#include "platform/cmd/OpenCommands.h"

#include "platform/cmd/AppLauncher.h"
#include "platform/cmd/Command.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/cmd/OptionWords.h"

#include "platform/core/TModelError.h"

#include "foundation/Format.h"

#include <tcl.h>

namespace qor::cmd {

using qor::core::TModelError;

namespace {

using TObjects = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

// Uses a fresh launcher for each call; on false, error holds the text the command fails with.
bool gOpenObjects(const TObjects& objects, CStringU& error) { return TAppLauncher().Open(objects, error); }

// ---- view open ---------------------------------------------------------------

class TViewOpenCmd final : public TCommandImpl<TViewOpenCmd> {
public:
    TViewOpenCmd() : TCommandImpl("view", "open", "__$$Translatable$$_Open views in their associated tools.")
    {
        m_views = AddValue<TStringTripleList, arg::TViews, TRequired>();
    }

private:
    bool DoExecute() override
    {
        TObjects objects;
        // gRequireView throws on the first unknown view, so nothing is opened; each triple is
        // {library cell view}.
        for (const TStringTriple& view : m_views->GetValue())
            objects.push_back(gRequireView(view[0], view[1], view[2]));
        CStringU error;
        if (!gOpenObjects(objects, error))
            return Fail(error);
        return true;
    }

    std::shared_ptr<TStringTripleListArgument> m_views;
};

// ---- dmfile open -------------------------------------------------------------

class TDmFileOpenCmd final : public TCommandImpl<TDmFileOpenCmd> {
public:
    TDmFileOpenCmd() : TCommandImpl("dmfile", "open", "__$$Translatable$$_Open design files in their associated tools.")
    {
        m_libFiles = AddValue<TStringList, arg::TLibFiles>("files of libraries, each {library file}");
        m_cellFiles = AddValue<TStringList, arg::TCellFiles>("files of cells, each {library cell file}");
        m_viewFiles = AddValue<TStringList, arg::TViewFiles>("files of views, each {library cell view file}");
    }

private:
    bool DoExecute() override
    {
        // Each list is optional on its own, but a call with none of them is refused; the message
        // takes its option words from the tags, e.g. "-libfiles".
        if (!IsArgumentGiven(m_libFiles) && !IsArgumentGiven(m_cellFiles) && !IsArgumentGiven(m_viewFiles))
            return Fail(gFormat("dmfile open: give -%s, -%s or -%s", arg::TLibFiles::mfcName.GetWord(),
                                arg::TCellFiles::mfcName.GetWord(), arg::TViewFiles::mfcName.GetWord()));
        TObjects objects;
        // Objects are collected as library files, then cell files, then view files, and are passed
        // to Open in that order.
        Collect(*m_libFiles, 1, objects);
        Collect(*m_cellFiles, 2, objects);
        Collect(*m_viewFiles, 3, objects);
        CStringU error;
        if (!gOpenObjects(objects, error))
            return Fail(error);
        return true;
    }

    // depth tells gRequireDesignFile how many leading words name the container: 1 for {lib file},
    // 2 for {lib cell file}, 3 for {lib cell view file}.
    static void Collect(const TStringListArgument& files, int depth, TObjects& objects)
    {
        for (const CStringU& element : files.GetValue())
            objects.push_back(gRequireDesignFile(gSplitElement(element), depth));
    }

    std::shared_ptr<TStringListArgument> m_libFiles, m_cellFiles, m_viewFiles;
};

} // namespace

void gRegisterViewOpenCommand(TCommandRegistry& registry)
{
    registry.RegisterCommand(std::make_shared<TViewOpenCmd>());
}

void gRegisterDmFileCommands(TCommandRegistry& registry)
{
    registry.RegisterCommand(std::make_shared<TDmFileOpenCmd>());
}

} // namespace qor::cmd
