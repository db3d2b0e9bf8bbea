/*
 * Sorts objects into command templates by double dispatch: File stores the current object and has
 * it Accept the generator, each visit method picks a kind template and option words, and FileUnder
 * records the object in both maps. The two builders each use a fresh generator, so the maps start
 * empty; one reads the single filed template, the other turns each plural entry into one command.
 */
#include "command/CommandNameGenerator.h"

#include "platform/cmd/OptionWords.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

#include "foundation/Format.h"

namespace qor::gui {

namespace arg = qor::cmd::arg;

TCommandNameGenerator::TCommandNameGenerator(const CStringU& prefix) : m_prefix(prefix) {}

void TCommandNameGenerator::File(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    // The visit methods only read m_current, so it must be set before Accept runs; a null object
    // files nothing.
    m_current = object;
    if (object)
        object->Accept(*this);
}

void TCommandNameGenerator::FileUnder(const char* kindTemplate, const char* singularOption, const char* pluralOption)
{
    // The option words are the command library's, with the prefix in front:
    // "cells" with "in" gives " -incells".
    const CStringU singular = CStringU(kindTemplate) + " -" + m_prefix + singularOption;
    const CStringU plural = CStringU(kindTemplate) + " -" + m_prefix + pluralOption;
    // emplace leaves an existing key alone, so the first object filed under a template stays,
    // while the plural list collects every object in visit order.
    m_singular.emplace(singular, m_current);
    m_plural[plural].push_back(m_current);
}

void TCommandNameGenerator::VisitLibDefs(const qor::core::TLibDefs&)
{
    // The library definitions object is named by no option: its command has
    // no object list.
    m_singular.emplace("libdefs %s", m_current);
    // try_emplace adds the key only when it is missing and appends no object, so libdefs appears
    // in the plural map with an empty list.
    m_plural.try_emplace("libdefs %s");
}

void TCommandNameGenerator::VisitDmFile(const qor::core::TDmFile& file)
{
    // The cast picks the VCS visitor side, so the wrapped VCS object's own visit method chooses
    // the kind.
    file.GetObjectPtr()->Accept(static_cast<qvcs::TVcsObjectVisitor&>(*this));
}

void TCommandNameGenerator::VisitContainer(const qor::core::TContainerDmObject& container)
{
    container.GetObjectPtr()->Accept(static_cast<qvcs::TVcsObjectVisitor&>(*this));
}

void TCommandNameGenerator::VisitCellView(const qvcs::TVcsCellView&)
{
    FileUnder("view %s", arg::TView::mfcName.GetWord(), arg::TViews::mfcName.GetWord());
}

void TCommandNameGenerator::VisitCell(const qvcs::TVcsCell&)
{
    FileUnder("cell %s", arg::TCell::mfcName.GetWord(), arg::TCells::mfcName.GetWord());
}

void TCommandNameGenerator::VisitLibrary(const qvcs::TVcsLib&)
{
    FileUnder("library %s", arg::TLibrary::mfcName.GetWord(), arg::TLibraries::mfcName.GetWord());
}

void TCommandNameGenerator::VisitVcsFile(const qvcs::TVcsFile& file)
{
    const auto& parent = file.GetParent();
    // A file without a parent, or under any other parent type, is not filed, so
    // gBuildCommandForObject then returns empty text.
    if (!parent)
        return;
    switch (parent->GetType()) {
    case qvcs::eVcsLibrary:
        FileUnder("dmfile %s", arg::TLibFile::mfcName.GetWord(), arg::TLibFiles::mfcName.GetWord());
        break;
    case qvcs::eVcsCell:
        FileUnder("dmfile %s", arg::TCellFile::mfcName.GetWord(), arg::TCellFiles::mfcName.GetWord());
        break;
    case qvcs::eVcsCellView:
        FileUnder("dmfile %s", arg::TViewFile::mfcName.GetWord(), arg::TViewFiles::mfcName.GetWord());
        break;
    default:
        break;
    }
}

CStringU gBuildCommandForObject(const CStringU& verb, const std::shared_ptr<qor::core::TBaseObject>& object,
                                const TObjectNameFormatter& formatter, const CStringU& prefix)
{
    TCommandNameGenerator generator(prefix);
    generator.File(object);
    if (generator.GetSingular().empty())
        return CStringU();
    // A single File call files at most one singular template, so begin() is that object's
    // template.
    const auto& [commandTemplate, filed] = *generator.GetSingular().begin();
    CStringU text = gFormat(commandTemplate, verb);
    const CStringU name = gGetQuotedObjectName(filed, formatter);
    // An object without a name gets no option value, as in "libdefs commit".
    if (!name.IsEmpty())
        text += " " + name;
    return text;
}

std::vector<CStringU> gBuildCommandsForObjects(const CStringU& verb,
                                               const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects,
                                               const TObjectNameFormatter& formatter, const CStringU& prefix)
{
    TCommandNameGenerator generator(prefix);
    for (const auto& object : objects)
        generator.File(object);
    std::vector<CStringU> texts;
    for (const auto& [commandTemplate, filed] : generator.GetPlural())
        texts.push_back(gFormat(commandTemplate, verb) + " " + gGetQuotedObjectNameList(filed, formatter));
    return texts;
}

} // namespace qor::gui
