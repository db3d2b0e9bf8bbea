/*
 * Turns the versioned links reported by the version-control client into messages.
 * TArrivedLinkWatch::Take keeps the links that lead outside the working copy or now stand where a
 * cell or view was. Outside and Hold put those links into words, and Hold also asks the core to
 * hold the library found for each link. gOutsideLinksOfCheckout takes the client's links directly
 * and reports only the outside ones.
 */
#include "platform/cmd/ArrivedLinks.h"

#include "platform/cmd/ModelLookup.h"

#include "platform/core/HeldFolders.h"
#include "platform/core/TCore.h"
#include "platform/vcs/SvnClient.h"

#include "foundation/CStringUQt.h"
#include "foundation/Format.h"

#include <algorithm>

namespace qor::cmd {

namespace {

using qor::core::TContainerDmObject;
using qor::core::TContainerKind;

/// At most this many links are named; the others are counted.
constexpr std::size_t cNamedLinks = 10;

CStringU gOutsideText(const CStringU& target)
{
    return gFormat(" leading outside the working copy (to %s)", gQuoted(target));
}

CStringU gHeldText(const CStringU& library)
{
    return gFormat("; library %s is not changed until the design is opened again (libdefs open)", library);
}

/// The sentences "; "-joined, the first few named and the others counted.
CStringU gJoinCounted(const std::vector<CStringU>& sentences)
{
    CStringU text;
    // For example, 12 sentences give the first 10 joined with "; ", followed by " and 2 more links
    // like these".
    for (std::size_t i = 0; i < sentences.size() && i < cNamedLinks; ++i)
        text += (i ? CStringU("; ") : CStringU()) + sentences[i];
    if (sentences.size() > cNamedLinks)
        text += gFormat(" and %u more links like these", sentences.size() - cNamedLinks);
    return text;
}

/// "cell lib/name" or "view lib/cell/name" for a cell or view, else "".
CStringU gKindAndName(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    // Only containers that have a parent are named, and a view also needs a grandparent; any other
    // object gives an empty text.
    if (!object || object->GetType() != qor::core::eContainerObject)
        return CStringU();
    const auto container = std::static_pointer_cast<TContainerDmObject>(object);
    const auto parent = container->GetParent();
    if (!parent)
        return CStringU();
    if (container->GetKind() == TContainerKind::Cell)
        return gFormat("cell %s/%s", parent->GetName(), container->GetName());
    if (container->GetKind() == TContainerKind::View && parent->GetParent())
        return gFormat("view %s/%s/%s", parent->GetParent()->GetName(), parent->GetName(), container->GetName());
    return CStringU();
}

} // namespace

void TArrivedLinkWatch::Take()
{
    auto& core = qor::core::TCore::GetInstance();
    for (const auto& arrived : qvcs::svn::TSvnClient::TakeArrivedLinks()) {
        TLink link{gFromQString(arrived.path), gFromQString(arrived.target), arrived.outside, CStringU()};
        link.replaced = gKindAndName(core.FindObjectByPath(link.path));
        // Links that stay inside the working copy and replace no cell or view are dropped, because
        // neither message has anything to say about them.
        if (link.outside || !link.replaced.IsEmpty())
            m_links.push_back(std::move(link));
    }
}

CStringU TArrivedLinkWatch::Outside(const CStringU& path) const
{
    // The first link with an exactly equal path that leads outside decides the result.
    for (const TLink& link : m_links)
        if (link.path == path && link.outside)
            return gOutsideText(link.target);
    return CStringU();
}

CStringU TArrivedLinkWatch::Hold(const std::vector<CStringU>& namedLibraries) const
{
    std::vector<CStringU> sentences;
    for (const TLink& link : m_links) {
        // Paths the caller already names as libraries get neither a sentence nor a hold.
        if (std::find(namedLibraries.begin(), namedLibraries.end(), link.path) != namedLibraries.end())
            continue;
        std::string below;
        // When LibraryHolding yields a library, that library is held with the below text it filled
        // in, and the sentence gets a clause about it; otherwise no hold clause is added.
        const auto library = qor::core::detail::LibraryHolding(gToStandardUtf8(link.path), below);
        if (library)
            qor::core::detail::HoldForArrivedLink(*library, below);
        const CStringU held = library ? gHeldText(library->GetName()) : CStringU();
        const CStringU outside = link.outside ? gOutsideText(link.target) : CStringU();
        // A link that replaced a cell or view leads with that object's kind and name, because the
        // model object at that path is now a link on disk.
        if (!link.replaced.IsEmpty())
            sentences.push_back(gFormat("%s was replaced on disk: %s is now a link%s%s", link.replaced,
                                        gQuoted(link.path), outside, held));
        else
            sentences.push_back(gFormat("%s is a versioned link%s%s", gQuoted(link.path), outside, held));
    }
    return gJoinCounted(sentences);
}

CStringU gOutsideLinksOfCheckout()
{
    std::vector<CStringU> sentences;
    // Only outside links produce sentences here, and the other links that are taken are neither
    // reported nor held.
    for (const auto& link : qvcs::svn::TSvnClient::TakeArrivedLinks())
        if (link.outside)
            sentences.push_back(gFormat("%s is a versioned link%s", gQuoted(gFromQString(link.path)),
                                        gOutsideText(gFromQString(link.target))));
    return gJoinCounted(sentences);
}

} // namespace qor::cmd
