// One word per option: the word the command-text generators write, the word
// the commands parse and the word "help" shows are the same, because all
// three come from the shared option-word header.

#include "platform/cmd/OptionWords.h"
#include "command/OptionFormat.h"
#include "command/RegisterCommands.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/TclValue.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

namespace qor::cmd::test {
namespace {

// Each case ties one option word to three places it must agree with: the header's word (name), the
// generator function for the same tag (generated), and the command named by noun and verb, which
// must declare the word, accept the sample text and list the word in its help.
struct TOptionWordCase {
    const char* tag;         ///< for messages
    TArgumentName name;      ///< the header's word
    CStringU (*generated)(); ///< the generators' option text (" -word")
    const char* noun;
    const char* verb;
    const char* text; ///< a text of the generators' shape that uses the option
};

// Builds a case from a tag type, taking both Tag::mfcName and the address of gOption<Tag> from
// that one tag, so a case cannot pair one tag's word with another tag's generated text; being
// constexpr, it lets kCases be filled as a constant table.
template <class Tag>
constexpr TOptionWordCase gCase(const char* tag, const char* noun, const char* verb, const char* text)
{
    return {tag, Tag::mfcName, &qor::gui::gOption<Tag>, noun, verb, text};
}

// Every option word of the generators whose command is registered; the
// version-control words (keeplock, force, description, version) wait for
// their verbs.
const TOptionWordCase kCases[] = {
    gCase<arg::TManage>("TManage", "library", "new", "library new -name a -path b -tech reference -manage"),
    gCase<arg::TOverwrite>("TOverwrite", "library", "copy", "library copy -library a -newname b -path c -overwrite"),
    gCase<arg::TReplaceInstances>("TReplaceInstances", "library", "rename",
                                  "library rename -library a -newname b -replaceinstances"),
    gCase<arg::TDeleteInstances>("TDeleteInstances", "library", "delete",
                                 "library delete -libraries a -deleteinstances"),
    gCase<arg::TPreserveIntantiated>("TPreserveIntantiated", "library", "delete",
                                     "library delete -libraries {a b} -preserveinstantiated -inlibraries {c}"),
    gCase<arg::TName>("TName", "library", "new", "library new -name a -path b -tech local"),
    gCase<arg::TInLibraries>("TInLibraries", "library", "rename",
                             "library rename -library a -newname b -replaceinstances -inlibraries {c d}"),
    gCase<arg::TNewName>("TNewName", "library", "copy", "library copy -library a -newname b -path {c d}"),
    gCase<arg::TSuffix>("TSuffix", "cell", "copy", "cell copy -cells {{a b}} -suffix _x -tolibrary c"),
    gCase<arg::TSkipLibraries>("TSkipLibraries", "library", "delete",
                               "library delete -libraries a -hierarchy -skiplibraries {b c}"),
    gCase<arg::TToLibrary>("TToLibrary", "cell", "copy", "cell copy -cells {{a b}} -tolibrary c"),
    gCase<arg::TToCell>("TToCell", "view", "copy", "view copy -views {{a b c}} -tocell {d e}"),
    gCase<arg::TPath>("TPath", "library", "copy", "library copy -library a -newname b -path c"),
    gCase<arg::THierarchy>("THierarchy", "library", "copy", "library copy -library a -newname b -path c -hierarchy"),
    gCase<arg::TTech>("TTech", "library", "new", "library new -name a -path b -tech attach"),
    gCase<arg::TTechLibrary>("TTechLibrary", "library", "new",
                             "library new -name a -path b -tech reference -techlibrary t"),
    gCase<arg::TNameAlias>("TNameAlias", "libdefs", "add", "libdefs add -namealias a -path {C:/libs/my lib}"),
    gCase<arg::TItemPair>("TItemPair", "libdefs", "swap", "libdefs swap -itempair {lib2 lib1}"),
    gCase<arg::TLibraryMaps>("TLibraryMaps", "library", "rename", "library rename -librarymaps {{a b}} -overwrite"),
    gCase<arg::TLibraries>("TLibraries", "library", "delete", "library delete -libraries {a b}"),
    gCase<arg::TLibrary>("TLibrary", "library", "copy", "library copy -library a -newname b -path c"),
    gCase<arg::TInLibraries>("TInLibraries(replace)", "library", "replaceinstances",
                             "library replaceinstances -inlibraries {a b} -libpairs {{a b}}"),
    gCase<arg::TLibPairs>("TLibPairs", "library", "replaceinstances",
                          "library replaceinstances -inlibraries a -libpairs {{a b} {c d}}"),
    gCase<arg::TCellPairs>("TCellPairs", "library", "replaceinstances",
                           "library replaceinstances -inlibraries a -cellpairs {{{a b} {c d}}}"),
    gCase<arg::TViewPairs>("TViewPairs", "library", "replaceinstances",
                           "library replaceinstances -inlibraries a -viewpairs {{{a b c} {d e f}}}"),
    gCase<arg::TViews>("TViews", "view", "open", "view open -views {{a b c} {a b d}}"),
    gCase<arg::TLibFiles>("TLibFiles", "dmfile", "open", "dmfile open -libfiles {{a f.txt}}"),
    gCase<arg::TCellFiles>("TCellFiles", "dmfile", "open", "dmfile open -cellfiles {{a b f.txt}}"),
    gCase<arg::TViewFiles>("TViewFiles", "dmfile", "open", "dmfile open -viewfiles {{a b c f.txt}}"),
};

// Gives each test a fresh interpreter, log, empty model and registry holding the program's
// commands, so a count or lookup in one test does not see what another test registered.
class OptionWordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The initializer of a function-local static runs only on the first SetUp, so
        // Tcl_FindExecutable is called once per process, before the first interpreter is created;
        // the comma expression turns the void call into a value the static can hold.
        static const bool found = (Tcl_FindExecutable(nullptr), true);
        (void)found;
        m_log = qlog::TLog::CreateLog(CStringU("option-words-test"));
        m_interp = Tcl_CreateInterp();
        // The model is reset before the registry and commands are created, so no command is built
        // over model state left by an earlier test.
        qor::core::TCore::ResetInstance();
        TCommandRegistry::Create(m_interp, m_log.get());
        // The program's commands are registered only after the registry has been created for this
        // interpreter and log.
        qor::gui::gRegisterCommands();
    }
    // Undoes SetUp in reverse: the registry goes before the interpreter it was created for, and
    // the model is reset again so the next test starts empty.
    void TearDown() override
    {
        TCommandRegistry::Destroy();
        Tcl_DeleteInterp(m_interp);
        qor::core::TCore::ResetInstance();
    }

    // A failed "help" is recorded as a non-fatal expectation, and the interpreter's result, then
    // an error text, is still returned, so the caller's search of it fails and prints that text.
    std::string Help(const char* noun, const char* verb)
    {
        const std::string script = std::string("help ") + noun + " " + verb;
        EXPECT_EQ(Tcl_Eval(m_interp, script.c_str()), TCL_OK) << Tcl_GetStringResult(m_interp);
        return Tcl_GetStringResult(m_interp);
    }

    // Owned here and handed to the registry as a raw pointer; since members outlive TearDown, the
    // log is still alive when the registry is destroyed.
    std::unique_ptr<qlog::TLog> m_log;
    Tcl_Interp* m_interp = nullptr;
};

TEST_F(OptionWordsTest, GeneratedParsedAndShownWordsAreTheSame)
{
    const TCommandRegistry& registry = *TCommandRegistry::GetInstance();
    for (const TOptionWordCase& c : kCases) {
        SCOPED_TRACE(c.tag);
        // The word with no dash; the generator must return exactly a space, a dash and this word,
        // so a word "path" must be generated as " -path".
        const std::string word = c.name.GetWord();
        // Generated.
        EXPECT_EQ(std::string(c.generated().GetContent()), " -" + word);
        // Parsed: the command declares it and accepts a text that uses it.
        const auto command = registry.FindCommand(c.noun, c.verb);
        ASSERT_NE(command, nullptr) << c.noun << " " << c.verb;
        // Two separate checks: the command declares the option, and the registry's parser accepts
        // a whole text that uses it, reporting its reason in error when it does not.
        EXPECT_TRUE(command->GetArgumentsIfc()->GetArguments().Contains(c.name));
        CStringU error;
        EXPECT_TRUE(registry.CheckCommandText(CStringU(c.text), error)) << c.text << ": " << error.GetContent();
        // A sample that parsed without using the option would check nothing, so the text must
        // contain " -word"; the help check below searches for "-word " with a trailing space, so
        // that "-library" is not taken as found inside "-libraries".
        EXPECT_NE(std::string(c.text).find(" -" + word), std::string::npos) << "the sample text uses the word";
        // Shown.
        EXPECT_NE(Help(c.noun, c.verb).find("-" + word + " "), std::string::npos) << Help(c.noun, c.verb);
    }
}

// Counts every registered verb over all nouns except "help" against a fixed number, then checks
// that "workingcopy cleanup" is neither registered nor mentioned anywhere in the full help
// listing, while "workingcopy refresh" is listed.
TEST_F(OptionWordsTest, TheCommandSetIsTheFixedOneAndHelpListsIt)
{
    const TCommandRegistry& registry = *TCommandRegistry::GetInstance();
    // No verb beyond the set the program ships ("help" aside): one more
    // must be a deliberate change of this count.
    std::size_t commands = 0;
    // "help" is left out of the sum, so the expected count covers only the verbs of the other
    // nouns.
    for (const std::string& noun : registry.GetNouns())
        if (noun != "help")
            commands += registry.GetCommands(noun).size();
    EXPECT_EQ(commands, 96u);
    EXPECT_FALSE(registry.FindCommand("workingcopy", "cleanup"));
    ASSERT_EQ(Tcl_Eval(m_interp, "help"), TCL_OK) << Tcl_GetStringResult(m_interp);
    const std::string help = Tcl_GetStringResult(m_interp);
    EXPECT_EQ(help.find("cleanup"), std::string::npos) << help;
    EXPECT_NE(help.find("workingcopy refresh"), std::string::npos) << help;
}

} // namespace
} // namespace qor::cmd::test
