/*
 * Builds, for each test, a temporary design on disk, a fresh model singleton and a command engine
 * with its log, and opens the library definitions through that engine. Tests run command texts
 * through Run, or through the TGuiContext handed to dialogs. They read the results back from the
 * log with NewActions, Lines and LogText, and from disk with Exists and Path. NewActions moves a
 * cursor, m_seen, so each call returns only the actions logged since the previous one. The
 * conflict storage and the model are cleared both in SetUp and in TearDown.
 */
#pragma once
// A design on disk, opened in the model through a real engine and log, so a
// dialog's command texts run as they do in the program.
//
// lib1: cellA (layout, schematic), cellB (layout), cellC (symbol)
// lib2: cellA (layout)

#include "command/CommandEngine.h"
#include "foundation/CStringUQt.h"
#include "panes/GuiContext.h"
#include "platform/cmd/NameConflictStorage.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qor::gui::test {

namespace fs = std::filesystem;

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        qor::cmd::TNameConflictStorage::GetInstance().ClearConflicts();
        root = m_dir.path().toStdString();
        MakeView("lib1", "cellA", "layout", "layout");
        MakeView("lib1", "cellA", "schematic", "schematic");
        MakeView("lib1", "cellB", "layout", "layout");
        MakeView("lib1", "cellC", "symbol", "symbol");
        MakeView("lib2", "cellA", "layout", "layout");
        Write("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
        m_log = qlog::TLog::CreateLog("dialog test");
        m_engine = std::make_unique<qor::gui::TCommandEngine>(m_log.get());
        // The viewer is registered before Tcl starts, and it is unregistered in TearDown before
        // the log goes away.
        m_log->RegisterViewer(&m_viewer);
        m_engine->InitTcl();
        ASSERT_EQ(Run("libdefs open -path " + Path("lib.defs")), 0) << LogText();
        // Moving the cursor past setup's own messages makes the first NewActions start after the
        // libdefs open.
        m_seen = m_log->GetMessageCount();
    }
    void TearDown() override
    {
        qor::cmd::TNameConflictStorage::GetInstance().ClearConflicts();
        // The viewer is unhooked and the engine destroyed before the log, since both were given
        // the log's raw pointer.
        m_log->RegisterViewer(nullptr);
        m_engine.reset();
        m_log.reset();
        qor::core::TCore::ResetInstance();
    }

    qor::core::TCore& Core() { return qor::core::TCore::GetInstance(); }
    /// What a dialog is handed: this engine's road, the model, and the
    /// selection Select made (none at first).
    TGuiContext Context()
    {
        // The run callback passes the mode on as a TResultDisplay. The selection callback reads
        // m_selection at each call, so a Select made after Context still shows.
        return TGuiContext(
            [this](const CStringU& text, int mode) {
                return m_engine->ExecuteCommand(text, static_cast<TResultDisplay>(mode));
            },
            Core(), [this] { return m_selection; });
    }
    void Select(TTableTab tab, std::vector<std::shared_ptr<qor::core::TBaseObject>> objects)
    {
        m_selection = {tab, std::move(objects)};
    }
    std::string Path(const std::string& relative) const { return (fs::path(root) / relative).string(); }
    bool Exists(const std::string& relative) const { return fs::exists(fs::path(root) / relative); }
    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path p = fs::path(root) / relative;
        fs::create_directories(p.parent_path());
        // Parent folders are created first, and binary mode writes the text unchanged.
        std::ofstream(p, std::ios::binary) << text;
    }
    void MakeView(const std::string& lib, const std::string& cell, const std::string& view, const std::string& type)
    {
        const std::string dir = lib + "/" + cell + "/" + view;
        // A view folder holds master.tag, which names cellview.cvw; the viewType line in
        // cellview.cvw gives the view's type.
        Write(dir + "/master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
        Write(dir + "/cellview.cvw", "# Cellarium cell view\nviewType " + type + "\n");
    }
    int Run(const std::string& text) { return m_engine->ExecuteCommand(CStringU(text), eResultLogged); }

    /// Actions (command texts) logged since the last call.
    std::vector<std::string> NewActions()
    {
        std::vector<std::string> actions;
        // m_seen advances past every message read, whether it is an action or not.
        for (; m_seen < m_log->GetMessageCount(); ++m_seen) {
            const qlog::TLogMessage m = m_log->GetMessage(m_seen);
            if (m.GetType() == qlog::eLogAction)
                actions.push_back(m.GetText().GetBytes());
        }
        return actions;
    }
    /// Every logged text of a type, for messages.
    std::vector<std::string> Lines(int type) const
    {
        std::vector<std::string> lines;
        // Unlike NewActions, this reads the whole log from its start each time.
        for (std::size_t i = 0; i < m_log->GetMessageCount(); ++i)
            if (static_cast<int>(m_log->GetMessage(i).GetType()) == type)
                lines.push_back(m_log->GetMessage(i).GetText().GetBytes());
        return lines;
    }
    std::string LogText() const
    {
        std::string text;
        for (std::size_t i = 0; i < m_log->GetMessageCount(); ++i)
            text += m_log->GetMessage(i).GetText().GetBytes() + "\n";
        return text;
    }

    std::shared_ptr<qor::core::TContainerDmObject> Cell(const char* lib, const char* cell)
    {
        return Core().FindCell(CStringU(lib), CStringU(cell));
    }
    std::shared_ptr<qor::core::TContainerDmObject> View(const char* lib, const char* cell, const char* view)
    {
        return Core().FindView(CStringU(lib), CStringU(cell), CStringU(view));
    }

    std::string root;
    std::unique_ptr<qlog::TLog> m_log;
    std::unique_ptr<qor::gui::TCommandEngine> m_engine;
    qor::gui::TEngineLogViewer m_viewer;
    std::size_t m_seen = 0;
    TTableSelection m_selection;

private:
    // The temporary folder is removed when the fixture is destroyed.
    QTemporaryDir m_dir;
};

} // namespace qor::gui::test
