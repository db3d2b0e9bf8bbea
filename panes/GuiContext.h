#pragma once
/// @file GuiContext.h
/// @brief What a pane or dialog needs of the program around it, handed in as
/// one object: the command road, the design model, and the current table's
/// selection. The main frame makes the program's context; a test makes its own
/// (its own engine, a fixed selection, a runner that records the texts).

#include "command/ResultDisplay.h"
#include "foundation/CStringU.h"
#include "panes/SharedObjectList.h"
#include "panes/TableTab.h"
#include "platform/core/TBaseObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qor::core {
class TCore;
}

namespace qor::gui {

/// @brief The current table and its selected objects, in selection order.
struct TTableSelection {
    TTableTab tab = eNoTable;
    TSharedObjectList objects; ///< the table's own list, shared, not copied
};

/// @brief Runs a command text on the command road: logged as an action,
/// evaluated, its result shown by the result-display mode (a TResultDisplay).
/// @return the Tcl completion code of the evaluation; TCL_ERROR when nothing
/// was evaluated (no command engine is running, or it could not evaluate).
using TCommandRunner = std::function<int(const CStringU& command, TResultDisplay mode)>;

/// @brief The current table's selection.
using TSelectionSource = std::function<TTableSelection()>;

/// @brief A number that changes whenever the selection, or what the selected
/// objects are, may have changed (a command ended); never 0.
using TSelectionStamp = std::function<std::uint64_t()>;

/// @brief While one lives (the outermost counts), each context asks its
/// selection source once and answers every later Selection() from that: a
/// pass over the rules of every command reads a large table's selection
/// once, not once per rule.
class TSelectionPass {
public:
    TSelectionPass();
    ~TSelectionPass();
    TSelectionPass(const TSelectionPass&) = delete;
    TSelectionPass& operator=(const TSelectionPass&) = delete;
};

class TGuiContext {
public:
    /// @param runner the command road; an empty one evaluates nothing
    /// @param model the design model; must outlive every copy of the context
    /// @param selection the current table's selection; none: nothing selected
    /// @param stamp tells when the selection changed; none: at every read
    TGuiContext(TCommandRunner runner, qor::core::TCore& model, TSelectionSource selection = {},
                TSelectionStamp stamp = {});

    /// @brief Runs a command text (see TCommandRunner): the Tcl completion
    /// code; TCL_ERROR when nothing was evaluated.
    int Run(const CStringU& command, TResultDisplay mode = eResultLogged) const;
    /// @brief Runs each text in turn with its result logged, whatever the
    /// earlier ones returned (every failure is logged on the road).
    void RunAll(const std::vector<CStringU>& commands) const;

    /// @brief The design model: look-ups, library definitions, locks.
    qor::core::TCore& Model() const { return *m_model; }

    /// @brief The current table and its selection; an empty selection (no
    /// table) without a source.
    TTableSelection Selection() const;
    /// @brief The selection's stamp (TSelectionStamp); 0 when the context
    /// cannot tell, and every read may find another selection.
    std::uint64_t SelectionStamp() const { return m_stamp ? m_stamp() : 0; }
    /// @brief How often the selection source was read (for tests).
    std::uint64_t GetSelectionReads() const { return m_selection ? m_selection->reads : 0; }

private:
    /// The source and, within a selection pass, its answer; shared by the
    /// copies of a context.
    struct TSelectionMemo {
        TSelectionSource source;
        unsigned pass = 0; ///< the pass the answer belongs to (0: none)
        TTableSelection answer;
        std::uint64_t reads = 0;
        TTableSelection Read()
        {
            ++reads;
            return source();
        }
    };

    TCommandRunner m_runner;
    qor::core::TCore* m_model;
    std::shared_ptr<TSelectionMemo> m_selection;
    TSelectionStamp m_stamp;
};

/// @brief What a command's rules derive from the selection, worked out once
/// per change of the selection (at every ask when the context cannot tell):
/// an update pass over a large selection then costs nothing while the
/// selection stays.
template <class TFacts>
class TSelectionFacts {
public:
    explicit TSelectionFacts(std::function<TFacts()> derive) : m_derive(std::move(derive)) {}

    const TFacts& Get(const TGuiContext& context)
    {
        const std::uint64_t stamp = context.SelectionStamp();
        if (stamp == 0 || stamp != m_stamp) {
            m_facts = m_derive();
            m_stamp = stamp;
        }
        return m_facts;
    }

private:
    std::function<TFacts()> m_derive;
    std::uint64_t m_stamp = 0;
    TFacts m_facts{};
};

} // namespace qor::gui
