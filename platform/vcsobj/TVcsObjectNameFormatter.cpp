/*
 * Builds names by joining an object's names with the separator. A file with a parent first names
 * that parent through FormatObject, so with "/" a file f in view v of cell c of library l becomes
 * "l/c/v/f". A file without a parent is just its file name.
 */
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include "platform/vcsobj/TVcsObjectVisitor.h"

namespace qvcs {

CStringU TVcsObjectNameFormatter::Format(const TVcsCellView& view) const
{
    return view.GetLibName() + m_separator + view.GetCellName() + m_separator + view.GetViewName();
}

CStringU TVcsObjectNameFormatter::Format(const TVcsCell& cell) const
{
    return cell.GetLibName() + m_separator + cell.GetName();
}

CStringU TVcsObjectNameFormatter::Format(const TVcsLib& library) const { return library.GetName(); }

CStringU TVcsObjectNameFormatter::Format(const TVcsFile& file) const
{
    if (!file.GetParent())
        return file.GetFileName();
    // The parent goes through FormatObject rather than a direct Format call, so its runtime kind
    // picks the overload, including a subclass override.
    return FormatObject(*file.GetParent()) + m_separator + file.GetFileName();
}

namespace {

// Routes each kind to the formatter's virtual overload, so subclasses that
// override some overloads are honoured.
class TFormatDispatcher : public TConstVcsObjectVisitor {
public:
    explicit TFormatDispatcher(const TVcsObjectNameFormatter& formatter) : m_formatter(formatter) {}
    void Visit(const TVcsCellView& view) override { result = m_formatter.Format(view); }
    void Visit(const TVcsCell& cell) override { result = m_formatter.Format(cell); }
    void Visit(const TVcsLib& library) override { result = m_formatter.Format(library); }
    void Visit(const TVcsFile& file) override { result = m_formatter.Format(file); }
    CStringU result;

private:
    const TVcsObjectNameFormatter& m_formatter;
};

} // namespace

// A fresh dispatcher per call keeps each result separate, so the nested call made for a file's
// parent does not overwrite the caller's result.
CStringU TVcsObjectNameFormatter::FormatObject(const TVcsObject& object) const
{
    TFormatDispatcher dispatcher(*this);
    object.Accept(dispatcher);
    return dispatcher.result;
}

} // namespace qvcs
