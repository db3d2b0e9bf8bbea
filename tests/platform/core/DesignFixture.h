/*
 * Each test gets a freshly reset model singleton and its own temporary folder, with helpers that
 * lay out design files in that folder and open a lib.defs from it. MessageLog receives the model's
 * change messages through its OnMessage overrides and turns each into a short text entry. Each
 * entry is appended to entries and then passed to hook. SetUp resets the model before the folder
 * exists, and TearDown resets it again before the folder is deleted.
 */
#pragma once
// A private temporary folder with helpers to lay out designs, and a fresh
// model for every test.

#include "platform/core/TChangeMessages.h"
#include "platform/core/TCore.h"
#include "platform/core/TMessageBroadcaster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_core {

namespace fs = std::filesystem;

class DesignFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, so nothing a previous test left in the singleton model is seen by
        // this one.
        qor::core::TCore::ResetInstance();
        // mkdtemp rewrites the trailing XXXXXX of the buffer in place, which is why the mutable
        // buffer is passed and pattern is then read back as the root; a null return means no
        // folder was made, and the fatal assertion ends SetUp.
        std::string pattern = (fs::temp_directory_path() / "cellarium-core-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // The model is reset while the folder and its files still exist, and only then is the
        // folder removed.
        qor::core::TCore::ResetInstance();
        std::error_code ec;
        // Owner read, write and execute are added back on root only, so a test that took them away
        // from the root does not block removal; entries below root keep their modes, and the
        // error_code overloads keep teardown from throwing.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    qor::core::TCore& Core() { return qor::core::TCore::GetInstance(); }

    // Joins onto root, e.g. Path("lib.defs") gives root + "/lib.defs"; an absolute argument would
    // replace root under std::filesystem joining rules.
    std::string Path(const std::string& relative) const { return (fs::path(root) / relative).string(); }

    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path p = fs::path(root) / relative;
        // Missing parent folders are created first, so Write("a/b/c.txt", ...) works in an empty
        // root; an existing file is overwritten, and binary mode keeps the text byte for byte.
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string Read(const std::string& relative) const
    {
        // A file that cannot be opened yields an empty string, since nothing is streamed into s.
        std::ifstream in(fs::path(root) / relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void MakeDir(const std::string& relative) { fs::create_directories(fs::path(root) / relative); }
    bool Exists(const std::string& relative) const { return fs::exists(fs::path(root) / relative); }

    /// A view folder whose master.tag names our master file of the type.
    void MakeView(const std::string& lib, const std::string& cell, const std::string& view, const std::string& type)
    {
        // For example MakeView("lib", "cell", "layout", "maskLayout") writes
        // lib/cell/layout/master.tag, whose second line names cellview.cvw, and
        // lib/cell/layout/cellview.cvw, whose second line is "viewType maskLayout".
        const std::string dir = lib + "/" + cell + "/" + view;
        Write(dir + "/master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
        Write(dir + "/cellview.cvw", "# Cellarium cell view\nviewType " + type + "\n");
    }

    /// Opens root/name and fails the test when the file itself cannot be read.
    qor::core::TOpenReport Open(const std::string& name = "lib.defs")
    {
        // EXPECT_TRUE is non-fatal, so the report is still returned and the test can go on to
        // check its other fields.
        auto report = Core().OpenLibDefs(CStringU(Path(name)));
        EXPECT_TRUE(report.opened);
        return report;
    }

    // Absolute path of the folder made in SetUp; every helper resolves its relative names against
    // it.
    std::string root;
};

// Copies the content of a CStringU into a std::string so it can be concatenated and compared in
// tests.
inline std::string Str(const CStringU& s) { return std::string(s.GetContent()); }

/// Records the change messages of the model in the order they arrive, as
/// short texts ("postCreate lib/cell"); a hook may look at the model then.
class MessageLog
    : qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TDmObject>>,
      qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TLibDefs>>,
      qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TCategory>>,
      qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TLibraryCategories>>,
      qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectAttributesChanged>>,
      qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>>,
      qor::core::TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>>,
      qor::core::TMessageListener<qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>>,
      qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>>,
      qor::core::TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeAdded>>,
      qor::core::TMessageListener<qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>>,
      qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>>,
      qor::core::TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>>,
      qor::core::TMessageListener<qor::core::TPostModifyMessage<qor::core::TProperty, qor::core::ePropertiesChanged>>,
      qor::core::TMessageListener<qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberAdded>>,
      qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberRemoved>>,
      qor::core::TMessageListener<qor::core::TPreModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>>,
      qor::core::TMessageListener<qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>>,
      qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TDmObject>>,
      qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TLibDefs>>,
      qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TCategory>>,
      qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TLibraryCategories>>,
      qor::core::TMessageListener<qor::core::TPreLoadObjectMessage>,
      qor::core::TMessageListener<qor::core::TPostLoadObjectMessage> {
public:
    std::vector<std::string> entries;
    bool withLoads = false;
    /// Called with each entry as it arrives.
    std::function<void(const std::string&)> hook;

private:
    void Add(const std::string& what, const qor::core::TBaseObject* object, const std::string& extra = {})
    {
        // Parts are joined by single spaces, and an empty extra adds nothing, so Add("libDefs4",
        // nullptr) records just "libDefs4".
        std::string text = what;
        if (object)
            text += " " + Str(object->GetName(qvcs::TVcsObjectNameFormatter("/")));
        if (!extra.empty())
            text += " " + extra;
        entries.push_back(text);
        // The hook runs after the entry is stored, so inside the hook entries already ends with
        // this text.
        if (hook)
            hook(text);
    }
    using Slash = qvcs::TVcsObjectNameFormatter;
    template <class M>
    std::string Lib(const M& m)
    {
        // Prefers the library's name, falls back to the lib.defs file name, and gives "" when the
        // message carries neither, which leaves the entry as the bare tag.
        return m.GetLibrary()   ? Str(m.GetLibrary()->GetName())
               : m.GetLibDefs() ? Str(m.GetLibDefs()->GetFileName())
                                : "";
    }
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TDmObject>& m) override
    {
        Add("postCreate", m.GetObject().get());
    }
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibDefs>& m) override
    {
        Add("postCreateLibDefs", nullptr, Str(m.GetObject()->GetFileName()));
    }
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TCategory>& m) override
    {
        Add("postCreateCategory", nullptr, Str(m.GetObject()->GetName()));
    }
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TLibraryCategories>& m) override
    {
        Add("postCreateLibraryCategories", nullptr, Str(m.GetObject()->GetLibraryName()));
    }
    void OnMessage(
        const qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectAttributesChanged>& m) override
    {
        // Attribute changes are tagged postModify0 and contents changes postModify1, so tests can
        // tell the two kinds apart by text alone.
        Add("postModify0", m.GetObject().get());
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>& m) override
    {
        Add("postModify1", m.GetObject().get());
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>& m) override
    {
        // The lib.defs tags are numbered libDefs0 library added, libDefs1 include added, libDefs2
        // library removed, libDefs3 include removed and libDefs4 list changed; the before-messages
        // carry the same number with a "pre" prefix.
        Add("libDefs0", nullptr, Lib(m));
    }
    void
    OnMessage(const qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& m) override
    {
        Add("preLibDefs2", nullptr, Lib(m));
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& m) override
    {
        Add("libDefs2", nullptr, Lib(m));
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeAdded>& m) override
    {
        Add("libDefs1", nullptr, Lib(m));
    }
    void
    OnMessage(const qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>& m) override
    {
        Add("preLibDefs3", nullptr, Lib(m));
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsIncludeRemoved>& m) override
    {
        Add("libDefs3", nullptr, Lib(m));
    }
    void OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsListChanged>&) override
    {
        Add("libDefs4", nullptr);
    }
    void OnMessage(const qor::core::TPostModifyMessage<qor::core::TProperty, qor::core::ePropertiesChanged>& m) override
    {
        // Records the owner's name, then "name=value" while the property exists or "name deleted"
        // when the message carries none, e.g. "property lib/cell width=3".
        Add("property", m.GetOwner().get(),
            Str(m.GetPropertyName()) + (m.GetProperty() ? "=" + Str(m.GetProperty()->GetValue()) : " deleted"));
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberAdded>& m) override
    {
        // Extra text is the category name followed by the member name, so a test sees which member
        // moved in which category.
        Add("memberAdded", nullptr, Str(m.GetObject()->GetName()) + " " + Str(m.GetMember()->GetName()));
    }
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryMemberRemoved>& m) override
    {
        Add("memberRemoved", nullptr, Str(m.GetObject()->GetName()) + " " + Str(m.GetMember()->GetName()));
    }
    void OnMessage(const qor::core::TPreModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>& m) override
    {
        // Both rename entries read GetObject()->GetName() at the moment of the message, so a test
        // can compare the name before and after the rename.
        Add("preRenameCategory", nullptr, Str(m.GetObject()->GetName()));
    }
    void OnMessage(const qor::core::TPostModifyMessage<qor::core::TCategory, qor::core::eCategoryRenamed>& m) override
    {
        Add("renameCategory", nullptr, Str(m.GetObject()->GetName()));
    }
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TDmObject>& m) override
    {
        Add("preDestroy", m.GetObject().get());
    }
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TLibDefs>& m) override
    {
        Add("preDestroyLibDefs", nullptr, Str(m.GetObject()->GetFileName()));
    }
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TCategory>& m) override
    {
        Add("preDestroyCategory", nullptr, Str(m.GetObject()->GetName()));
    }
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TLibraryCategories>& m) override
    {
        Add("preDestroyLibraryCategories", nullptr, Str(m.GetObject()->GetLibraryName()));
    }
    void OnMessage(const qor::core::TPreLoadObjectMessage& m) override
    {
        // Load messages are skipped unless withLoads was set, which is false by default, so
        // ordinary logs hold only create, modify and destroy entries.
        if (withLoads)
            Add("preLoad", nullptr, Str(m.GetName()));
    }
    void OnMessage(const qor::core::TPostLoadObjectMessage& m) override
    {
        if (withLoads)
            Add("postLoad", nullptr, Str(m.GetName()));
    }
};

} // namespace testing_core
