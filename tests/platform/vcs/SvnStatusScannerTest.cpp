// Reading "svn status --xml" piece by piece: names that need escaping, every
// place a piece can end, and answers that are cut short or malformed. Then
// the real client on a working copy of such names.

#include "platform/vcs/SvnStatusScanner.h"
#include "platform/vcs/SvnClient.h"
#include "platform/vcs/SvnProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qvcs::svn;

/// The fields of an entry that are set, as one line, for comparing.
std::string gLine(const TSvnStatusEntry& e)
{
    QString line = e.path;
    const std::pair<const char*, const QString*> fields[] = {
        {"item", &e.item},
        {"props", &e.props},
        {"revision", &e.revision},
        {"changed", &e.commitRevision},
        {"lock", &e.ownLockOwner},
        {"token", &e.ownLockToken},
        {"repos", &e.reposItem},
        {"repos-lock", &e.reposLockOwner},
        {"repos-token", &e.reposLockToken},
    };
    for (const auto& [name, value] : fields)
        if (!value->isEmpty())
            line += QString(" %1=%2").arg(QLatin1String(name), *value);
    if (e.treeConflicted)
        line += " tree-conflicted";
    return line.toStdString();
}

/// Scans the text cut into pieces at the given offsets.
bool gScan(const std::string& xml, const std::vector<std::size_t>& cuts, std::vector<TSvnStatusEntry>& entries,
           QString& error)
{
    TSvnStatusScanner scanner;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        scanner.Append(QByteArrayView(xml.data() + from, static_cast<qsizetype>(cut - from)));
        from = cut;
    }
    scanner.Append(QByteArrayView(xml.data() + from, static_cast<qsizetype>(xml.size() - from)));
    return scanner.Finish(entries, error);
}

std::vector<std::string> gLines(const std::vector<TSvnStatusEntry>& entries)
{
    std::vector<std::string> lines;
    for (const auto& entry : entries)
        lines.push_back(gLine(entry));
    return lines;
}

TEST(SvnStatusScanner, ReadsEveryFieldWhereverThePiecesEnd)
{
    const struct {
        const char* name;
        std::string xml;
        std::vector<std::string> lines;
    } cases[] = {
        {"svn's own layout: attributes on lines of their own, any order",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<status>\n<target\n   path=\"/w\">\n<entry\n"
         "   path=\"/w/lib/cell/view/file.txt\">\n<wc-status\n   props=\"none\"\n   item=\"normal\"\n"
         "   revision=\"3\">\n<commit\n   revision=\"2\">\n<author>a&amp;b</author>\n"
         "<date>2026-01-01T00:00:00.000000Z</date>\n</commit>\n</wc-status>\n</entry>\n"
         "<against\n   revision=\"4\"/>\n</target>\n</status>\n",
         {"/w/lib/cell/view/file.txt item=normal props=none revision=3 changed=2"}},
        {"locks of the working copy and of the repository, out of date, conflicts",
         "<status><target path='/w'><entry path='/w/a'><wc-status item='modified' revision='3' props='modified'>"
         "<commit revision='2'/><lock><token>opaquelocktoken:1</token><owner>me &lt;m&gt;</owner>"
         "<created>d</created></lock></wc-status><repos-status item='modified' props='none'><lock>"
         "<token>t</token><owner><![CDATA[you & <them>]]></owner></lock></repos-status></entry>"
         "<entry path='/w/b'><wc-status item='conflicted' props='none' tree-conflicted='true'/></entry>"
         "<entry path='/w/c'><wc-status item='unversioned' props='none'/></entry></target></status>",
         {"/w/a item=modified props=modified revision=3 changed=2 lock=me <m> token=opaquelocktoken:1 repos=modified "
          "repos-lock=you & <them> repos-token=t",
          "/w/b item=conflicted props=none tree-conflicted", "/w/c item=unversioned props=none"}},
        {"names with entities, '@', blanks and characters beyond ASCII",
         "<status><target path=\"/w\">"
         "<entry path=\"/w/a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;\"><wc-status item=\"added\"/></entry>"
         "<entry path=\"/w/x@y.oa\"><wc-status item=\"normal\"/></entry>"
         "<entry path=\"/w/my cell/lay out\"><wc-status item=\"normal\"/></entry>"
         "<entry path=\"/w/Zelle-\xC3\xA4/\xE8\xA6\x96\xE5\x9B\xB3\"><wc-status item=\"normal\"/></entry>"
         "<entry path=\"/w/&#xE4;&#228;&#x1F600;&#9;tab\"><wc-status item=\"normal\"/></entry>"
         "<entry path=\"/w/line\n\tend\"><wc-status item=\"normal\"/></entry>"
         "</target></status>",
         {"/w/a&b <c> \"d\" 'e' item=added", "/w/x@y.oa item=normal", "/w/my cell/lay out item=normal",
          "/w/Zelle-\xC3\xA4/\xE8\xA6\x96\xE5\x9B\xB3 item=normal",
          "/w/\xC3\xA4\xC3\xA4\xF0\x9F\x98\x80\ttab item=normal", "/w/line  end item=normal"}},
        {"comments, several targets, elements svn may add later",
         "<!-- a comment --><status><target path=\"/a\"><entry path=\"/a/f\"><wc-status item=\"missing\">"
         "<new-thing x=\"1\"><deeper/></new-thing></wc-status></entry></target><changelist name=\"cl\">"
         "<entry path=\"/b/g\"><wc-status item=\"deleted\" props=\"none\" revision=\"7\"/></entry></changelist>"
         "</status>",
         {"/a/f item=missing", "/b/g item=deleted props=none revision=7"}},
        {"no entries", "<status><target path=\"/w\"></target></status>", {}},
    };
    for (const auto& c : cases) {
        std::vector<TSvnStatusEntry> entries;
        QString error;
        ASSERT_TRUE(gScan(c.xml, {}, entries, error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(gLines(entries), c.lines) << c.name;
        // Cut anywhere: inside a name, a tag, a reference, a character.
        for (std::size_t cut = 1; cut < c.xml.size(); ++cut) {
            std::vector<TSvnStatusEntry> pieces;
            ASSERT_TRUE(gScan(c.xml, {cut}, pieces, error)) << c.name << " cut at " << cut;
            EXPECT_EQ(gLines(pieces), c.lines) << c.name << " cut at " << cut;
        }
        std::vector<std::size_t> everyByte(c.xml.size() - 1);
        for (std::size_t i = 0; i < everyByte.size(); ++i)
            everyByte[i] = i + 1;
        std::vector<TSvnStatusEntry> bytes;
        ASSERT_TRUE(gScan(c.xml, everyByte, bytes, error)) << c.name;
        EXPECT_EQ(gLines(bytes), c.lines) << c.name << " a byte at a time";
    }
}

TEST(SvnStatusScanner, MalformedAnswersFailClearlyAndGiveNothing)
{
    const std::string entry = "<entry path=\"/w/a\"><wc-status item=\"normal\"/></entry>";
    const struct {
        std::string xml;
        const char* why; ///< part of the message
    } cases[] = {
        {"", "empty"},
        {"   \n", "empty"},
        {"<status><target path=\"/w\">" + entry, "ends before </target>"},
        {"<status><target path=\"/w\">" + entry + "</target>", "ends before </status>"},
        {"<status><entry path=\"/w/a", "inside a tag"},
        {"<status><entry", "inside a tag"},
        {"<status><target path=\"/w\"></entry></target></status>", "</entry> closes no open element"},
        {"<status></target></status>", "</target> closes no open element"},
        {"<status><entry path=\"a&nbsp;b\"/></status>", "unknown reference '&nbsp;'"},
        {"<status><entry path=\"a&amp b\"/></status>", "without its ';'"},
        {"<status><entry path=\"a & b;\"/></status>", "unknown reference '& b;'"},
        {"<status><entry path=\"a&b\"/></status>", "without its ';'"},
        {"<status><entry path=\"&#0;\"/></status>", "unknown reference '&#0;'"},
        {"<status><entry path=\"&#xD800;\"/></status>", "unknown reference"},
        {"<status><entry path=\"&#x110000;\"/></status>", "unknown reference"},
        {"<status><entry path=\"&#;\"/></status>", "unknown reference"},
        {"<status><entry path=\"&#12a;\"/></status>", "unknown reference"},
        {"<status><entry><wc-status item=\"a&#x;\"/></entry></status>", "unknown reference"},
        {"<status><entry path=a/></status>", "without quotes"},
        {"<status><entry path=\"a<b\"/></status>", "'<' in an attribute value"},
        {"<status><entry path=\"a\"item=\"b\"/></status>", "without a blank"},
        {"<status><entry path/></status>", "malformed attribute"},
        {"<status><entry path=\"/w/a\"><wc-status><lock><owner>a<b/></owner></lock></wc-status></entry></status>",
         "inside a lock's owner"},
        {"<status/>junk", "text after"},
        {"junk<status/>", "text outside"},
        {"<status/><status/>", "second element"},
        {"<status><!DOCTYPE x></status>", "unexpected markup"},
        {"<status>< entry/></status>", "malformed tag"},
        {"<status><entry/ ></status>", "malformed tag"},
        {"<status><target path=\"/w\">" + entry + "</target ", "inside a tag"},
        {"<status><date>a &unknown; b</date></status>", "unknown reference '&unknown;'"},
    };
    for (const auto& c : cases) {
        // A well-formed entry comes first in most: nothing of it is given.
        std::vector<TSvnStatusEntry> entries(1);
        entries[0].path = "kept";
        QString error;
        EXPECT_FALSE(gScan(c.xml, {}, entries, error)) << c.xml;
        EXPECT_TRUE(error.startsWith("unreadable answer of the Subversion client: ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << c.xml << " gave: " << error.toStdString();
        ASSERT_EQ(entries.size(), 1u) << c.xml;
        EXPECT_EQ(entries[0].path.toStdString(), "kept");
        // Cut into pieces it fails all the same.
        for (std::size_t cut = 1; cut < c.xml.size(); ++cut) {
            std::vector<TSvnStatusEntry> pieces;
            EXPECT_FALSE(gScan(c.xml, {cut}, pieces, error)) << c.xml << " cut at " << cut;
            EXPECT_TRUE(pieces.empty());
        }
    }
}

TEST(SvnStatusScanner, TheRealClientsNamesComeBackExactly)
{
    if (!gIsSvnAvailable())
        GTEST_SKIP() << "no svn client";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString repository = dir.filePath("repo");
    const QString wc = dir.filePath("wc");
    QProcess create;
    create.start("svnadmin", {"create", repository});
    ASSERT_TRUE(create.waitForFinished() && create.exitCode() == 0);
    ASSERT_TRUE(gRunSvn({"checkout", "-q", "--", "file://" + repository + "@", wc}).Succeeded());
    const QStringList names{"a&b <c> \"d\" 'e'.txt",
                            "x@y.oa",
                            "my cell",
                            "my cell/lay out.txt",
                            "Zelle-\u00e4",
                            "Zelle-\u00e4/\u8996\u56f3.txt",
                            "tab\there.txt",
                            "semi;colon&amp;.txt"};
    for (const QString& name : names) {
        const QString path = wc + "/" + name;
        if (!name.contains('.'))
            ASSERT_TRUE(QDir().mkpath(path));
        else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
            file.write("x\n");
        }
    }
    const QString added = names.front();
    ASSERT_TRUE(gRunSvn({"add", "-q", "--", wc + "/" + added + "@"}).Succeeded());
    for (const bool remote : {false, true}) {
        std::set<std::string> seen;
        for (const TSvnStatusEntry& entry : TSvnClient::Status({wc}, remote)) {
            seen.insert(entry.path.toStdString());
            const QString relative = entry.path.mid(wc.size() + 1);
            if (entry.path == wc)
                EXPECT_EQ(entry.item.toStdString(), "normal");
            else if (relative == added)
                EXPECT_EQ(entry.item.toStdString(), "added");
            else
                EXPECT_EQ(entry.item.toStdString(), "unversioned") << relative.toStdString();
        }
        // Unversioned folders are reported without what they hold.
        std::set<std::string> expected{wc.toStdString()};
        for (const QString& name : names)
            if (!name.contains('/'))
                expected.insert((wc + "/" + name).toStdString());
        EXPECT_EQ(seen, expected) << (remote ? "with the repository" : "local");
    }
}

} // namespace
