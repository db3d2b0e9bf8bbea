#include "platform/vcs/VcsHelpers.h"

#include "platform/vcs/TVcsPackage.h"

#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"

#include "foundation/Format.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_map>

namespace qvcs_ctrl {

bool gReserveObjects(const qvcs::TToolSpecificVcsObjects& objects, qvcs::TVcsOperationResult* result)
{
    const auto& operations = TVcsPackage::GetInstance().GetToolOperations();
    if (!operations)
        return false;
    qvcs::TVcsOperationResult outcome = operations->ReserveOrDiskLock(objects, true);
    const bool success = outcome.IsSuccessful();
    if (result)
        *result = std::move(outcome);
    return success;
}

CStringU gGetVcsUsername()
{
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_name && *account->pw_name)
        return gFromStandardUtf8(account->pw_name);
    const char* user = std::getenv("USER");
    return user ? gFromStandardUtf8(user) : CStringU();
}

CStringU gFormatObjectTypesAndNames(const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects)
{
    static const char* const singular[] = {"File", "Library", "Cell", "View"};
    static const char* const plural[] = {"Files", "Libraries", "Cells", "Views"};
    if (objects.size() == 1 && objects.front()) {
        const auto object = objects.front()->GetObjectPtr();
        return CStringU(singular[object->GetType()]) + " " + qvcs::TVcsObjectNameFormatter("/").FormatObject(*object);
    }
    int counts[4] = {0, 0, 0, 0};
    for (const auto& object : objects)
        if (object)
            ++counts[object->GetObjectPtr()->GetType()];
    CStringU text;
    for (int kind : {1, 2, 3, 0}) {
        if (!counts[kind])
            continue;
        if (!text.IsEmpty())
            text += ", ";
        text += gFormat("%d %s", counts[kind], counts[kind] == 1 ? singular[kind] : plural[kind]);
    }
    return text;
}

} // namespace qvcs_ctrl

namespace qvcs {

CStringU gEscapeForTclQuotes(const CStringU& text)
{
    std::string out;
    for (char c : gToStandardUtf8(text)) {
        if (c == '"' || c == '\\' || c == '$' || c == '[' || c == ']')
            out += '\\';
        out += c;
    }
    return gFromStandardUtf8(out);
}

CStringU TVcsTclSanitizedFormatter::Format(const TVcsCellView& view) const
{
    return gEscapeForTclQuotes(TVcsObjectNameFormatter::Format(view));
}
CStringU TVcsTclSanitizedFormatter::Format(const TVcsCell& cell) const
{
    return gEscapeForTclQuotes(TVcsObjectNameFormatter::Format(cell));
}
CStringU TVcsTclSanitizedFormatter::Format(const TVcsLib& library) const
{
    return gEscapeForTclQuotes(TVcsObjectNameFormatter::Format(library));
}
CStringU TVcsTclSanitizedFormatter::Format(const TVcsFile& file) const
{
    return gEscapeForTclQuotes(TVcsObjectNameFormatter::Format(file));
}

bool TVcsOperationResult::IsSuccessful() const
{
    for (const auto& entry : objects)
        if (!entry.second.IsSuccessful())
            return false;
    for (const auto& status : statuses)
        if (!status.IsSuccessful())
            return false;
    return true;
}

CStringU TVcsOperationResult::GetFailureText() const
{
    CStringU text;
    auto add = [&text](const TVcsOperationStatus& status) {
        if (status.IsSuccessful())
            return;
        if (!text.IsEmpty())
            text += "\n";
        text += status.GetMessage();
    };
    for (const auto& entry : objects)
        add(entry.second);
    for (const auto& status : statuses)
        add(status);
    return text;
}

} // namespace qvcs

namespace qor::gui {

using qor::core::TBaseObject;

std::vector<std::shared_ptr<TBaseObject>> gToBaseObjects(const qvcs::TToolSpecificVcsObjects& objects)
{
    std::vector<std::shared_ptr<TBaseObject>> result;
    for (const auto& object : objects)
        if (auto base = std::dynamic_pointer_cast<TBaseObject>(object))
            result.push_back(std::move(base));
    return result;
}

qvcs::TToolSpecificVcsObjects gToToolSpecificVcsObjects(const std::vector<std::shared_ptr<TBaseObject>>& objects)
{
    qvcs::TToolSpecificVcsObjects result;
    for (const auto& object : objects)
        result.Add(object);
    return result;
}

namespace {

void gCollectContainerObjects(const std::shared_ptr<TBaseObject>& object,
                              std::vector<std::shared_ptr<TBaseObject>>& out)
{
    out.push_back(object);
    if (object->GetType() != qor::core::eContainerObject)
        return;
    // A view that has not listed its files holds none a record could name
    // (a refresh of them lists them first): it is not made to list them.
    const auto& container = static_cast<const qor::core::TContainerDmObject&>(*object);
    if (!container.HasReadFiles())
        return;
    for (const auto& child : container.GetObjects())
        gCollectContainerObjects(child, out);
}

void gCollectLibDefsObjects(const std::shared_ptr<qor::core::TLibDefs>& libDefs,
                            std::vector<std::shared_ptr<TBaseObject>>& out)
{
    out.push_back(libDefs);
    for (const auto& member : libDefs->GetMembers()) {
        if (!member)
            continue;
        if (member->GetType() == qor::core::eLibDefsObject)
            gCollectLibDefsObjects(std::static_pointer_cast<qor::core::TLibDefs>(member), out);
        else
            gCollectContainerObjects(member, out);
    }
}

} // namespace

std::vector<std::shared_ptr<TBaseObject>>
gApplyVcsInfo(const qvcs::TVcsInfoRecords& records,
              const std::function<void(const CStringU& source, const std::vector<CStringU>& lines)>& log)
{
    std::vector<std::shared_ptr<TBaseObject>> matched;
    auto& core = qor::core::TCore::GetInstance();
    if (!core.IsLibDefsLoaded())
        return matched;
    std::vector<std::shared_ptr<TBaseObject>> objects;
    gCollectLibDefsObjects(core.GetLibDefs(), objects);
    // "/" name -> first object of that name, built once per call.
    const qvcs::TVcsObjectNameFormatter slash("/");
    std::unordered_map<std::string, std::shared_ptr<TBaseObject>> byName;
    for (const auto& object : objects)
        byName.emplace(gToStandardUtf8(object->GetName(slash)), object);

    std::vector<CStringU> lines;
    if (log)
        lines.reserve(records.size());
    for (const qvcs::TVcsInfoRecord& record : records) {
        if (log)
            lines.push_back(
                gFormat("%s, %s, %s, %s", record.status, record.version1, record.version2, record.lockedBy));
        matched.emplace_back();
        if (!record.object)
            continue;
        const auto found = byName.find(gToStandardUtf8(slash.FormatObject(*record.object)));
        if (found == byName.end())
            continue;
        matched.back() = found->second;
        // Libraries and cells show no version-control columns.
        const int kind = record.object->GetType();
        if (kind == qvcs::eVcsLibrary || kind == qvcs::eVcsCell)
            continue;
        qor::core::TAttributes& attributes = found->second->GetAttributes();
        if (attributes.Contains(qor::core::attr::kRepoLockedBy))
            attributes.Get(qor::core::attr::kRepoLockedBy)->SetValue(record.lockedBy);
        if (attributes.Contains(qor::core::attr::kVcStatus))
            attributes.Get(qor::core::attr::kVcStatus)->SetValue(record.status);
        if (attributes.Contains(qor::core::attr::kBranch))
            attributes.Get(qor::core::attr::kBranch)->SetValue(record.branch);
        if (attributes.Contains(qor::core::attr::kVersion))
            attributes.Get(qor::core::attr::kVersion)->SetValue(record.version1 + record.version2);
    }
    // One batch: the log shows thousands of records with one repaint.
    if (log && !lines.empty())
        log("VCSINF", lines);
    return matched;
}

} // namespace qor::gui
