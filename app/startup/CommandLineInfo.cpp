/*
 * Parses the process arguments one at a time. gParseCommandLine strips a leading '-' and marks the
 * parameter as a switch. TCommandLineInfo::ParseParam takes -t, -r/-R, -shellopen and the script
 * after -t, and passes everything else to the standard parser. That parser records the
 * registration switches and the first plain parameter. Each path ends in ParseLast, so the final
 * parameter can turn a remembered file name into an open request.
 */
#include "app/startup/CommandLineInfo.h"

namespace qor::gui {

namespace {

// Only ASCII A to Z are folded, so lowerWord must already be lower case.
bool gEqualsNoCaseAscii(std::u16string_view text, std::u16string_view lowerWord)
{
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lowerWord[i])
            return false;
    }
    return true;
}

} // namespace

void TStandardCommandLine::ParseParam(std::u16string_view param, bool flag, bool last)
{
    if (flag) {
        if (gEqualsNoCaseAscii(param, u"register") || gEqualsNoCaseAscii(param, u"regserver"))
            m_nShellCommand = EShellCommand::AppRegister;
        // Switches the framework does not know are ignored.
    } else if (m_strFileName.IsEmpty()) {
        // Later plain parameters are dropped here; only the first becomes the file to open.
        m_strFileName = CStringU(param);
    }
    ParseLast(last);
}

void TStandardCommandLine::ParseLast(bool last)
{
    // Registration is never turned into an open: with "a.defs -r" the command stays AppRegister.
    if (last && m_nShellCommand == EShellCommand::FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = EShellCommand::FileOpen;
}

void TCommandLineInfo::ParseParam(std::u16string_view param, bool flag, bool last)
{
    if (flag && param.size() == 1) {
        if (param[0] == u'r' || param[0] == u'R') {
            m_nShellCommand = EShellCommand::AppRegister;
            m_bRegisterPerUser = true;
            ParseLast(last);
            return;
        }
        // Only lower case: "-T" falls through to the standard parser and is ignored.
        if (param[0] == u't') {
            m_scriptPending = true;
            ParseLast(last);
            return;
        }
    }
    // A switch after -t leaves the script pending, so "-t -x s.tcl" still takes s.tcl as the
    // script.
    if (!flag && m_scriptPending) {
        AddScript(param);
        m_scriptPending = false;
        ParseLast(last);
        return;
    }
    if (flag && gEqualsNoCaseAscii(param, u"shellopen")) {
        m_shellOpen = true;
        ParseLast(last);
        return;
    }
    // Files after -shellopen also go on to the standard parser, so the first of them becomes
    // m_strFileName too.
    if (!flag && m_shellOpen && !param.empty())
        m_shellOpenFiles.emplace_back(param);
    TStandardCommandLine::ParseParam(param, flag, last);
}

void TCommandLineInfo::AddScript(std::u16string_view path) { m_scripts.emplace_back(path); }

void gParseCommandLine(TCommandLineInfo& info, const std::vector<std::u16string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::u16string& arg = args[i];
        const bool last = i + 1 == args.size();
        // A lone "-" arrives as an empty switch and is ignored.
        if (!arg.empty() && arg[0] == u'-')
            info.ParseParam(std::u16string_view(arg).substr(1), true, last);
        else
            info.ParseParam(arg, false, last);
    }
}

} // namespace qor::gui
