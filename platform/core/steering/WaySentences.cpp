// The sentences that name who steers a refused way, and why.

#include "platform/core/steering/SteeringInternals.h"

#include "foundation/MessageQuote.h"

namespace qor::core::detail::steering {

// Converts the native path with FromNative and wraps it in single quotes, bounded by
// cMessageQuoteLimit, for use inside a message.
CStringU Quoted(const std::string& path) { return gQuoteForMessage(FromNative(path), cMessageQuoteLimit, "'"); }
// The same quoted form as Quoted, as a plain std::string for the text of reasons built elsewhere.
std::string QuotedText(const std::string& path) { return std::string(Quoted(path).GetContent()); }

} // namespace qor::core::detail::steering

namespace qor::core::detail {

using namespace steering;

CStringU QuotedPath(const std::string& path) { return Quoted(path); }

// Chooses which steerer to name: a way that resolves to no single folder is reported on its own,
// with the reason it gave.
CStringU WaySentence(const CStringU& what, const TWayVerdict& verdict, bool read)
{
    if (!verdict.unresolved.empty())
        return what + " cannot be followed to one folder (" + FromNative(verdict.unresolved) + ")" +
               (read ? CStringU(": nothing is copied out of it")
                     : CStringU(": it is shown read-only and takes no change"));
    // Only a write whose change was refused names verdict.by with the read-only outcome; every
    // other case names verdict.readBy. For example, read false and changeRefused false gives
    // readBy, read passed as true and the outcome "nothing is copied out of it".
    const bool change = !read && verdict.changeRefused;
    return WaySentence(what, verdict.leadsTo, change ? verdict.by : verdict.readBy, !change,
                       change ? CStringU(": it is shown read-only and takes no change")
                              : CStringU(": nothing is copied out of it"));
}

// Builds one sentence of the form what, where, "by a way that", who, steer or steers, "and", why,
// then outcome, which the caller supplies with its leading colon.
CStringU WaySentence(const CStringU& what, const std::string& leadsTo, const TSteerer& by, bool read,
                     const CStringU& outcome)
{
    // The step is named by what lets the steerer change it: the folder that holds it, or else the
    // link or the definitions file itself.
    const CStringU step = by.viaFolder ? CStringU("the folder holding ") + Quoted(by.step)
                                       : CStringU(by.viaLink ? "the link " : "the definitions file ") + Quoted(by.step);
    CStringU who;
    CStringU why;
    CStringU steer = " steers";
    // Each kind sets who and why; only Group switches the verb to the plural "steer".
    switch (by.kind) {
    case TSteerer::EKind::User:
        who = FromNative("user " + UserName(by.id)) + (by.viaFolder ? " (who may write " : " (who owns ") + step + ")";
        why = read ? "that user may not read there" : "that user may not write there";
        break;
    case TSteerer::EKind::Group:
        who = FromNative("the members of group " + GroupName(by.id)) + " (who may write " + step + ")";
        steer = " steer";
        why = read ? "they may not read there" : "they may not write there";
        break;
    case TSteerer::EKind::Everyone:
        who = CStringU("everyone on this host (who may write ") + step + ")";
        why = read ? "not everyone may read there" : "not everyone may write there";
        break;
    case TSteerer::EKind::Repository:
        who = CStringU("whoever may commit to the working copy ") + Quoted(by.workingCopy) + " (" + step +
              " may be versioned)";
        why = read ? "svn could not change that folder (no versioned folder of a working copy that only you "
                     "steer), and not everyone may read it"
                   : "svn could not change that folder (no versioned folder of a working copy that only you steer)";
        // A committed definition of a folder svn does not know (a scratch
        // of one's own, an svn:externals library): what the user may do.
        if (!read && !by.viaLink)
            why = why + " (put the folder under version control with `library manage`, or define the library in "
                        "a definitions file of your own that INCLUDEs the team's)";
        break;
    }
    // At most one of these branches changes why, and the first that matches wins. A replaced own
    // folder is reported this way only when none of the first two branches applied.
    if (by.viaFolder && !by.folderStep && by.kind != TSteerer::EKind::Repository)
        why = why + (by.viaLink ? " (keep such a link in a folder only you may change, or in a sticky one)"
                                : " (keep such a file in a folder only you may change, or in a sticky one; or "
                                  "define the library in a definitions file of your own that INCLUDEs this one)");
    // What a team meets in ordinary work names its way out: others' definitions
    // file, or a folder on the way that others may write.
    else if (!read && by.kind != TSteerer::EKind::Repository && !by.viaLink && !by.viaFolder)
        why = why + " (define the library in a definitions file of your own that INCLUDEs this one" +
              (by.kind == TSteerer::EKind::Group ? CStringU(", or let them write there: umask 002, or group write)")
                                                 : CStringU(")"));
    else if (by.replaced) {
        // The user's own folder, exchanged with another: no umask mends that.
        const std::string record = OwnFoldersRecordPath();
        // Unlike the other branches, this one overwrites why rather than adding to it. When
        // OwnFoldersRecordPath gives an empty path, the advice is only to open the definitions
        // again.
        why = Quoted(by.step) + " is not the folder you last had there: it was replaced since this program last " +
              "saw it (if you put it there yourself, " +
              (record.empty() ? CStringU("open the definitions again")
                              : CStringU("delete ") + Quoted(record) + " and open the definitions again") +
              ")";
    } else if (!read && by.kind == TSteerer::EKind::Group && by.folderStep)
        why = why + " (let them write there: umask 002, or group write on that folder)";
    // An empty leadsTo gives " is reached" in place of naming the target.
    const CStringU where = leadsTo.empty() ? CStringU(" is reached") : CStringU(" leads to ") + Quoted(leadsTo);
    return what + where + " by a way that " + who + steer + ", and " + why + outcome;
}

} // namespace qor::core::detail
