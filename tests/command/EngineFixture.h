#pragma once
// A real engine over a real log: InitTcl with the log channels, a viewer
// that hands actions back, and helpers to read what the log received.

#include "command/CommandEngine.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = qlog::TLog::CreateLog("engine test");
        m_engine = std::make_unique<qor::gui::TCommandEngine>(m_log.get());
        m_log->RegisterViewer(&m_viewer);
        m_engine->InitTcl();
        m_seen = m_log->GetMessageCount();
    }
    void TearDown() override
    {
        // The interpreter and the channels go before the log they write to.
        m_log->RegisterViewer(nullptr);
        m_engine.reset();
        m_log.reset();
    }

    Tcl_Interp* Interp() const { return m_engine->GetInterp(); }
    int Eval(const std::string& script) { return Tcl_Eval(Interp(), script.c_str()); }
    std::string Result() const { return Tcl_GetStringResult(Interp()); }

    /// Messages added since the last call (or since set-up).
    std::vector<qlog::TLogMessage> NewMessages()
    {
        std::vector<qlog::TLogMessage> messages;
        for (; m_seen < m_log->GetMessageCount(); ++m_seen)
            messages.push_back(m_log->GetMessage(m_seen));
        return messages;
    }

    std::unique_ptr<qlog::TLog> m_log;
    std::unique_ptr<qor::gui::TCommandEngine> m_engine;
    qor::gui::TEngineLogViewer m_viewer;
    std::size_t m_seen = 0;
};
