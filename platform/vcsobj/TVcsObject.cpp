/*
 * Sends each object kind to the matching slot of the two visitor styles. Equality and
 * TVcsObjectLess both rest on one three-way Compare, so they always agree.
 */
#include "platform/vcsobj/TVcsObject.h"

#include "platform/vcsobj/TVcsObjectKinds.h"
#include "platform/vcsobj/TVcsObjectVisitor.h"

#include <string_view>

namespace qvcs {

void TVcsLib::Accept(TVcsObjectVisitor& visitor) const { visitor.VisitLibrary(*this); }
void TVcsLib::Accept(TConstVcsObjectVisitor& visitor) const { visitor.Visit(*this); }
void TVcsCell::Accept(TVcsObjectVisitor& visitor) const { visitor.VisitCell(*this); }
void TVcsCell::Accept(TConstVcsObjectVisitor& visitor) const { visitor.Visit(*this); }
void TVcsCellView::Accept(TVcsObjectVisitor& visitor) const { visitor.VisitCellView(*this); }
void TVcsCellView::Accept(TConstVcsObjectVisitor& visitor) const { visitor.Visit(*this); }
void TVcsFile::Accept(TVcsObjectVisitor& visitor) const { visitor.VisitVcsFile(*this); }
void TVcsFile::Accept(TConstVcsObjectVisitor& visitor) const { visitor.Visit(*this); }

namespace {

// Three-way comparison of two objects of any kinds: kind first, then the
// names from the library down (files: parent first, then file name).
int Compare(const TVcsObject& a, const TVcsObject& b)
{
    // Kinds order by their enum values: a file (0) comes before a library (1), a cell (2) and a
    // view (3).
    if (a.GetType() != b.GetType())
        return a.GetType() < b.GetType() ? -1 : 1;
    // Folds the string comparison to -1, 0 or 1 so results can be chained and returned as they
    // are.
    auto cmp = [](const CStringU& x, const CStringU& y) {
        const int c = x.GetContent().compare(y.GetContent());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    switch (a.GetType()) {
    case eVcsLibrary:
        return cmp(static_cast<const TVcsLib&>(a).GetName(), static_cast<const TVcsLib&>(b).GetName());
    case eVcsCell: {
        const auto& x = static_cast<const TVcsCell&>(a);
        const auto& y = static_cast<const TVcsCell&>(b);
        // A nonzero library result decides; only equal library names go on to compare cell names.
        if (int c = cmp(x.GetLibName(), y.GetLibName()))
            return c;
        return cmp(x.GetName(), y.GetName());
    }
    case eVcsCellView: {
        const auto& x = static_cast<const TVcsCellView&>(a);
        const auto& y = static_cast<const TVcsCellView&>(b);
        if (int c = cmp(x.GetLibName(), y.GetLibName()))
            return c;
        if (int c = cmp(x.GetCellName(), y.GetCellName()))
            return c;
        return cmp(x.GetViewName(), y.GetViewName());
    }
    case eVcsFile: {
        const auto& x = static_cast<const TVcsFile&>(a);
        const auto& y = static_cast<const TVcsFile&>(b);
        const bool xp = static_cast<bool>(x.GetParent());
        const bool yp = static_cast<bool>(y.GetParent());
        // A file without a parent (named by an absolute path) sorts before any file that has one.
        if (xp != yp)
            return xp ? 1 : -1;
        if (xp)
            if (int c = Compare(*x.GetParent(), *y.GetParent()))
                return c;
        return cmp(x.GetFileName(), y.GetFileName());
    }
    }
    // Reached only when both types are equal but match none of the four cases; both then count as
    // equal.
    return 0;
}

} // namespace

bool operator==(const TVcsObject& a, const TVcsObject& b) { return Compare(a, b) == 0; }

bool TVcsObjectLess::operator()(const TVcsObject& a, const TVcsObject& b) const { return Compare(a, b) < 0; }

bool TVcsObjectLess::operator()(const std::shared_ptr<TVcsObject>& a, const std::shared_ptr<TVcsObject>& b) const
{
    // A null pointer sorts before any object, and two nulls are equivalent: (null, x) gives true,
    // while (x, null) and (null, null) give false.
    if (!a || !b)
        return !a && b;
    return Compare(*a, *b) < 0;
}

} // namespace qvcs
