// The `window` commands without a window: the field rule of dumps, the
// dump file, and the clear error for a part of the window that is not there.
#include "EngineFixture.h"

#include "command/WindowCommands.h"
#include "command/WindowRegistry.h"

#include "platform/core/TModelError.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using qor::gui::gCsvEscape;

// The cases trace the rule. A field is quoted only when it holds a comma or a newline. Each inner
// quote is doubled whether or not the field gets quoted. A lone carriage return does not cause
// quoting, and an empty field stays empty.
TEST(CsvEscapeTest, QuotesOnlyWhatNeedsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc"},
        {"a,b", "\"a,b\""},
        {"a\nb", "\"a\nb\""},
        {"x\"y", "x\"\"y"},
        {"\"x\",y", "\"\"\"x\"\",y\""},
        {"a\rb", "a\rb"},
        {"", ""},
        {"\xC3\xA9,", "\"\xC3\xA9,\""},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(gCsvEscape(CStringU(text)), CStringU(escaped)) << text;
}

TEST(DumpFileTest, WritesWholeFilesAndNamesTheFileItCannotWrite)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cellarium-dump-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs the writable buffer from pattern.data().
    // It returns null on failure.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string file = (folder / "out.csv").string();
    // The old content is longer than the new text, so a write that kept any tail of it would fail
    // the equality check below.
    std::ofstream(file) << "old text that is longer than the new one\n";
    qor::gui::gWriteDumpFile(CStringU("Library\nlib1\n"), CStringU(file));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "Library\nlib1\n");
    // Exactly one entry in the folder means no temporary file was left beside the result.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary left";

    // Its parent folder does not exist, so the write must throw TModelError with this path in its
    // message.
    const std::string missing = (folder / "no" / "out.csv").string();
    try {
        qor::gui::gWriteDumpFile(CStringU("x\n"), CStringU(missing));
        ADD_FAILURE() << "no error";
    } catch (const qor::core::TModelError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    std::filesystem::remove_all(folder);
}

class WindowCommandsTest : public EngineTest {};

TEST_F(WindowCommandsTest, PartsNotThereGiveAClearError)
{
    // No window is registered, so each part of the window must fail with its own message and never
    // succeed quietly.
    const std::pair<const char*, const char*> cases[] = {
        {"window dump -viewspane", "the Views table is not available"},
        {"window activate", "the Categories pane is not available yet"},
        {"window dump -availablelibrariespane", "the Available Libraries pane is not available yet"},
        {"window select -propertiespane {a}", "the Properties pane is not available yet"},
        {"window setflag -showfiles", "the tables are not available"},
    };
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(Eval(script), TCL_ERROR) << script;
        EXPECT_NE(Result().find(message), std::string::npos) << script << ": " << Result();
    }
    // setflag with no flag succeeds because there is nothing to apply.
    EXPECT_EQ(Eval("window setflag"), TCL_OK) << "no flag: nothing to do";
}

TEST(WindowRegistryTest, AFaceIsFoundWhileItsHandleLivesAndALaterPartTakesItsPlace)
{
    using qor::gui::TWindowRegistry;
    struct TFace {
        virtual ~TFace() = default;
    };
    struct TOtherFace {
        virtual ~TOtherFace() = default;
    };
    // TPart derives from both faces. Find<TOtherFace> still finds nothing, so lookup goes by the
    // type the part was registered under.
    struct TPart : TOtherFace, TFace {};
    TPart first, second;
    TWindowRegistry windows;
    auto handle = windows.Register<TFace>(first);
    // The static_cast is needed because TFace is TPart's second base, so its address can differ
    // from &first.
    EXPECT_EQ(windows.Find<TFace>(), static_cast<TFace*>(&first));
    // Slot 1 was never registered, so it is empty even though slot 0 holds first.
    EXPECT_EQ(windows.Find<TFace>(1), nullptr) << "another slot";
    EXPECT_EQ(windows.Find<TOtherFace>(), nullptr) << "another face of the same part";

    TWindowRegistry::TRegistration moved = std::move(handle);
    // Clearing the moved-from handle must not remove the registration that moved carries.
    handle = {};
    EXPECT_EQ(windows.Find<TFace>(), static_cast<TFace*>(&first)) << "the moved handle keeps it";
    {
        auto later = windows.Register<TFace>(second);
        // Dropping the first registration leaves the later one in place rather than emptying the
        // slot.
        moved = {};
        EXPECT_EQ(windows.Find<TFace>(), static_cast<TFace*>(&second)) << "the first part's going leaves the later";
    }
    // Once `later` goes out of scope, no registration remains.
    EXPECT_EQ(windows.Find<TFace>(), nullptr);

    // A part that outlives the registry lets go of nothing.
    std::optional<TWindowRegistry::TRegistration> outliving;
    {
        TWindowRegistry gone;
        outliving = gone.Register<TFace>(first);
    }
    // Resetting a handle after its registry is gone must not reach back into that registry.
    outliving.reset();
}

TEST_F(WindowCommandsTest, TheCommandsReachAPaneThroughTheEnginesRegistryWhileThePaneIsThere)
{
    struct TPane : qor::gui::TWindowPaneTarget {
        void Activate() override { ++activations; }
        void Select(const std::vector<std::vector<CStringU>>& items) override { selected = items; }
        std::optional<CStringU> Dump() override { return CStringU("lib1"); }
        int activations = 0;
        std::vector<std::vector<CStringU>> selected;
    } pane;
    qor::gui::TWindowRegistry windows;
    // The engine reaches panes only through the registry passed here. The final
    // SetWindows(nullptr) leaves it no pointer to this local registry.
    m_engine->SetWindows(&windows);
    {
        // gWindowSlot maps the pane id to the slot the `window` commands look in for that pane.
        const auto handle = windows.Register<qor::gui::TWindowPaneTarget>(
            pane, qor::gui::gWindowSlot(qor::gui::TWindowPaneId::AvailableLibraries));
        EXPECT_EQ(Eval("window activate -availablelibrariespane"), TCL_OK) << Result();
        EXPECT_EQ(Eval("window select -availablelibrariespane {lib1 lib2}"), TCL_OK) << Result();
        EXPECT_EQ(pane.activations, 1);
        // A string list given to select reaches the pane as one single-element row per name.
        EXPECT_EQ(pane.selected, (std::vector<std::vector<CStringU>>{{CStringU("lib1")}, {CStringU("lib2")}}));
        EXPECT_EQ(Eval("window dump -categoriespane"), TCL_ERROR) << "a pane nobody registered";
    }
    // The handle has left its scope, so the same command now fails and the pane's count stays at
    // one.
    EXPECT_EQ(Eval("window activate -availablelibrariespane"), TCL_ERROR) << "the pane has gone";
    EXPECT_NE(Result().find("the Available Libraries pane is not available yet"), std::string::npos) << Result();
    EXPECT_EQ(pane.activations, 1);
    m_engine->SetWindows(nullptr);
}

} // namespace
