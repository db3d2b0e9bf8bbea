/*
 * Defines the Tcl commands "property new", "delete", "get", "set", "rename" and "copy" and
 * registers them. Each constructor declares its options through the TPropertyCmd helpers. Each
 * DoExecute first validates the names, then resolves the objects from the option values and checks
 * every target: readable properties, an existing or free name, a valid value, and writability.
 * Only after that does it call one TCore operation, so a failing check throws TModelError or
 * returns Fail before that call. Object options come in two shapes: TObjectSetOptions gathers
 * libraries, cells and views into one list without repeats, and TSingleObjectOptions picks one
 * object from three mutually exclusive options.
 */
#include "platform/cmd/PropertyCommands.h"

#include "platform/cmd/Command.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/DesignLookup.h"
#include "platform/cmd/OptionWords.h"

#include "platform/core/TCore.h"

#include "foundation/Format.h"

namespace qor::cmd {

using qor::core::TBaseObject;
using qor::core::TCore;
using qor::core::TPropertyType;

namespace {

using TObjects = std::vector<std::shared_ptr<TBaseObject>>;

/// The three options that name objects by kind with one prefix.
struct TObjectSetOptions {
    // Pointers to the command's declared arguments; Resolve reads their values only after parsing
    // has filled them.
    std::shared_ptr<TStringListArgument> libraries;
    std::shared_ptr<TStringPairListArgument> cells;
    std::shared_ptr<TStringTripleListArgument> views;

    /// Libraries, then cells, then views, each in list order.
    TObjects Resolve() const
    {
        TObjects objects;
        // gRequireLibraries, gRequireCells and gRequireViews turn the parsed names into objects;
        // their results are appended in that fixed order.
        for (const auto& library : gRequireLibraries(libraries->GetValue()))
            objects.push_back(library);
        for (const auto& cell : gRequireCells(cells->GetValue()))
            objects.push_back(cell);
        for (const auto& view : gRequireViews(views->GetValue()))
            objects.push_back(view);
        // The list is empty when no option was given or every given list was empty. The check
        // below compares each object's pointer with all earlier ones, so {A B A} is refused in a
        // message that names A, before any object is checked further.
        if (objects.empty()) {
            throw qor::core::TModelError(gFormat("no object given: use -%s, -%s or -%s", libraries->GetName().GetWord(),
                                                 cells->GetName().GetWord(), views->GetName().GetWord()));
        }
        // A repeated target would fail half-way through the change.
        for (std::size_t i = 0; i < objects.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (objects[i] == objects[j])
                    throw qor::core::TModelError(
                        gFormat("%s is named twice; nothing was changed", gQuotedName(*objects[i])));
        return objects;
    }
};

/// The three options that name one object by kind with one prefix; the
/// command refuses two of them together.
struct TSingleObjectOptions {
    // The library is one string, while cell and view are word lists whose length Resolve checks
    // before indexing them.
    std::shared_ptr<TStringArgument> library;
    std::shared_ptr<TStringListArgument> cell, view;

    /// The object of the option given.
    /// @param isGiven the command's test whether an option was given.
    /// @param what "object" or "source object", for the message when none is.
    /// @throws TModelError for a missing object or a malformed name.
    template <class IsGiven>
    std::shared_ptr<TBaseObject> Resolve(const IsGiven& isGiven, const char* what) const
    {
        // The options are tried in the order library, cell, view, and the first given one decides
        // the object. DeclareSingleObject installs the three as mutually exclusive.
        if (isGiven(library))
            return gRequireLibrary(library->GetValue());
        if (isGiven(cell)) {
            // The cell value must have exactly two words, {library cell}; the option's name is
            // passed on for the message.
            const auto words = gRequireWordCount(cell->GetValue(), 2, cell->GetName());
            return gRequireCell(words[0], words[1]);
        }
        if (isGiven(view)) {
            // The view value must have exactly three words, {library cell view}.
            const auto words = gRequireWordCount(view->GetValue(), 3, view->GetName());
            return gRequireView(words[0], words[1], words[2]);
        }
        // This is reached only when none of the three options was given.
        throw qor::core::TModelError(gFormat("no %s given: use -%s, -%s or -%s", what, library->GetName().GetWord(),
                                             cell->GetName().GetWord(), view->GetName().GetWord()));
    }
};

// Container objects get the word for their kind, and any other object gets "object".
const char* gKindWord(const TBaseObject& object)
{
    const auto* container = dynamic_cast<const qor::core::TContainerDmObject*>(&object);
    return container ? qor::core::gKindWord(container->GetKind()) : "object";
}

/// "cell "lib/cell"" for messages.
CStringU gObjectText(const TBaseObject& object) { return gFormat("%s %s", gKindWord(object), gQuotedName(object)); }

/// Refuses an object whose property file could not be read (too large, in
/// conflict, a link that is not followed): its properties are not what the
/// file holds, so neither an answer nor a change can be made from them.
void gRequireReadableProperties(const TBaseObject& object, bool forChange)
{
    // An empty problem string means the properties were read and can be used.
    const std::string& problem = object.GetPropertiesProblem();
    if (problem.empty())
        return;
    // forChange selects the wording: the change message adds "nothing was changed", and the read
    // message says the properties cannot be read.
    if (forChange)
        throw qor::core::TModelError(gFormat("cannot change the properties of %s: %s; nothing was changed",
                                             gObjectText(object), gFromStandardUtf8(problem)));
    throw qor::core::TModelError(
        gFormat("the properties of %s cannot be read: %s", gObjectText(object), gFromStandardUtf8(problem)));
}

// forChange defaults to true; "get" and the source of "copy" pass false because they only read.
std::shared_ptr<qor::core::TProperty> gRequireProperty(const TBaseObject& object, const CStringU& name,
                                                       bool forChange = true)
{
    gRequireReadableProperties(object, forChange);
    auto property = object.FindProperty(name);
    if (!property)
        throw qor::core::TModelError(gFormat("property %s does not exist on %s", gQuoted(name), gObjectText(object)));
    return property;
}

// Checks each object with its own kind word; every command calls this after its other checks.
void gRequireWritableObjects(const TObjects& objects)
{
    for (const auto& object : objects)
        gRequireWritable(*object, gKindWord(*object));
}

// Demands readable properties for a change, then refuses an existing name unless overwrite is set;
// with overwrite an existing property passes.
void gRequireNewName(const TBaseObject& object, const CStringU& name, bool overwrite)
{
    gRequireReadableProperties(object, true);
    if (!overwrite && object.FindProperty(name)) {
        throw qor::core::TModelError(gFormat("property %s exists already on %s (use -%s to replace it)", gQuoted(name),
                                             gObjectText(object), arg::TOverwrite::mfcName.GetWord()));
    }
}

// gIsValidPropertyValue fills reason, and the reason goes into the message unchanged.
void gRequireValidValue(TPropertyType type, const CStringU& value, const CStringU& name)
{
    CStringU reason;
    if (!qor::core::gIsValidPropertyValue(type, value, &reason))
        throw qor::core::TModelError(gFormat("cannot set property %s: %s", gQuoted(name), reason));
}

// Walks the type codes from ePropInteger to ePropEnum inclusive, so the words match the
// enumerators in that range. They form the choices of -type in "property new".
std::vector<CStringU> gTypeWords()
{
    std::vector<CStringU> words;
    for (int code = qor::core::ePropInteger; code <= qor::core::ePropEnum; ++code)
        words.push_back(qor::core::gGetPropertyTypeWord(static_cast<TPropertyType>(code)));
    return words;
}

/// Declares the object options of one prefix on a command.
template <class Libraries, class Cells, class Views, class Command>
TObjectSetOptions gDeclareObjectSet(Command& command, const char* what)
{
    // The Tag classes pick each option's name, and what becomes the description of all three;
    // "copy" passes nullptr.
    TObjectSetOptions options;
    options.libraries = command.template DeclareValue<TStringList, Libraries>(what);
    options.cells = command.template DeclareValue<TStringPairList, Cells>(what);
    options.views = command.template DeclareValue<TStringTripleList, Views>(what);
    return options;
}

} // namespace

/// Base of the property commands: lets the helpers above declare options.
template <class Cmd>
class TPropertyCmd : public TCommandImpl<Cmd> {
public:
    using TCommandImpl<Cmd>::TCommandImpl;

    // Forwards to AddValue so gDeclareObjectSet, a free function, can declare options on the
    // command.
    template <class T, class Tag>
    std::shared_ptr<TArgument<T>> DeclareValue(const char* description)
    {
        return this->template AddValue<T, Tag>(description);
    }

protected:
    // Declares the -in... options that the new, delete, set and rename commands use for their
    // targets.
    TObjectSetOptions DeclareTargets(const char* what)
    {
        return gDeclareObjectSet<arg::TInLibraries, arg::TInCells, arg::TInViews>(*this, what);
    }

    /// Declares the three options that name one object, mutually exclusive.
    template <class Library, class Cell, class View>
    TSingleObjectOptions DeclareSingleObject(const char* library, const char* cell, const char* view)
    {
        TSingleObjectOptions options;
        options.library = this->template AddValue<CStringU, Library>(library);
        options.cell = this->template AddValue<TStringList, Cell>(cell);
        options.view = this->template AddValue<TStringList, View>(view);
        // Declared mutually exclusive, so the parse of a command refuses two of them together.
        this->InstallMutuallyExclusive(TArguments{options.library, options.cell, options.view});
        return options;
    }

    std::shared_ptr<TBaseObject> ResolveSingleObject(const TSingleObjectOptions& options, const char* what) const
    {
        // The lambda captures this so that TSingleObjectOptions can ask the command which option
        // was given.
        return options.Resolve([this](const std::shared_ptr<TArgumentIfc>& a) { return this->IsArgumentGiven(a); },
                               what);
    }
};

// property new -name P -type T -value V <in-objects> ?-overwrite?
class TPropertyNewCmd final : public TPropertyCmd<TPropertyNewCmd> {
public:
    TPropertyNewCmd() : TPropertyCmd("property", "new", "__$$Translatable$$_Add a property to objects.")
    {
        // Name, type and value are all required, so a missing one fails in the parse before
        // DoExecute runs.
        m_name = AddValue<CStringU, arg::TName, TRequired>("dotted name of the new property");
        m_type = AddChoice<arg::TType, TRequired>(gTypeWords(), "property type");
        m_value = AddValue<CStringU, arg::TValue, TRequired>("value of the new property");
        m_targets = DeclareTargets("objects that get the property");
        m_overwrite = AddFlag<arg::TOverwrite>();
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        gRequireValidPropertyName(name);
        // ePropString is the starting value; the word from -type is one of the gTypeWords choices,
        // which the lookup maps back to its type.
        TPropertyType type = qor::core::ePropString;
        qor::core::gGetPropertyTypeOfWord(m_type->GetValue(), type);
        // The value is checked against the type before any object is resolved, so a bad value
        // fails without touching the model.
        gRequireValidValue(type, m_value->GetValue(), name);
        const TObjects objects = m_targets.Resolve();
        // Every target must be free of the name, or overwrite must be given, before any
        // writability check.
        for (const auto& object : objects)
            gRequireNewName(*object, name, m_overwrite->GetValue());
        gRequireWritableObjects(objects);
        TCore::GetInstance().SetProperty(objects, name, type, m_value->GetValue(), m_overwrite->GetValue());
        return true;
    }

    std::shared_ptr<TStringArgument> m_name, m_value;
    std::shared_ptr<TChoiceArgument> m_type;
    TObjectSetOptions m_targets;
    std::shared_ptr<TFlagArgument> m_overwrite;
};

// property delete -properties {P ...} <in-objects>
class TPropertyDeleteCmd final : public TPropertyCmd<TPropertyDeleteCmd> {
public:
    TPropertyDeleteCmd() : TPropertyCmd("property", "delete", "__$$Translatable$$_Delete properties of objects.")
    {
        m_names = AddValue<TStringList, arg::TProperties, TRequired>();
        m_targets = DeclareTargets("objects that lose the properties");
    }

private:
    bool DoExecute() override
    {
        // An empty list still counts as a given option and passes the required check, so it is
        // refused here.
        if (m_names->GetValue().empty())
            return Fail(CStringU("no property given: -properties is an empty list"));
        for (const CStringU& name : m_names->GetValue())
            gRequireValidPropertyName(name);
        const TObjects objects = m_targets.Resolve();
        // Every name must exist on every target; for two names and three objects that makes six
        // checks, and the first missing pair stops the command.
        for (const auto& object : objects)
            for (const CStringU& name : m_names->GetValue())
                gRequireProperty(*object, name);
        gRequireWritableObjects(objects);
        const auto& names = m_names->GetValue();
        // The names are handed over as a container built from the vector's range.
        TCore::GetInstance().DeleteProperties(objects, {names.begin(), names.end()});
        return true;
    }

    std::shared_ptr<TStringListArgument> m_names;
    TObjectSetOptions m_targets;
};

// property get -property P (-inlibrary L | -incell {L C} | -inview {L C V})
class TPropertyGetCmd final : public TPropertyCmd<TPropertyGetCmd> {
public:
    TPropertyGetCmd() : TPropertyCmd("property", "get", "__$$Translatable$$_Return the value of a property.")
    {
        m_name = AddValue<CStringU, arg::TProperty, TRequired>();
        m_object = DeclareSingleObject<arg::TInLibrary, arg::TInCell, arg::TInView>(
            "the library", "the cell {library cell}", "the view {library cell view}");
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        gRequireValidPropertyName(name);
        const auto object = ResolveSingleObject(m_object, "object");
        // forChange is false because nothing changes, so an unreadable property file gives the
        // read message.
        const CStringU value = gRequireProperty(*object, name, false)->GetValue();
        // The property value becomes the command's Tcl result.
        SetResult(value);
        return true;
    }

    std::shared_ptr<TStringArgument> m_name;
    TSingleObjectOptions m_object;
};

// property set -property P -value V <in-objects>
class TPropertySetCmd final : public TPropertyCmd<TPropertySetCmd> {
public:
    TPropertySetCmd() : TPropertyCmd("property", "set", "__$$Translatable$$_Set the value of a property of objects.")
    {
        m_name = AddValue<CStringU, arg::TProperty, TRequired>();
        m_value = AddValue<CStringU, arg::TValue, TRequired>("new value");
        m_targets = DeclareTargets("objects whose property changes");
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        gRequireValidPropertyName(name);
        const TObjects objects = m_targets.Resolve();
        for (const auto& object : objects)
            gRequireValidValue(gRequireProperty(*object, name)->GetType(), m_value->GetValue(), name);
        gRequireWritableObjects(objects);
        TCore::GetInstance().SetPropertyValue(objects, name, m_value->GetValue());
        return true;
    }

    std::shared_ptr<TStringArgument> m_name, m_value;
    TObjectSetOptions m_targets;
};

// property rename -property P -newname P2 <in-objects> ?-overwrite?
class TPropertyRenameCmd final : public TPropertyCmd<TPropertyRenameCmd> {
public:
    TPropertyRenameCmd() : TPropertyCmd("property", "rename", "__$$Translatable$$_Rename a property of objects.")
    {
        m_name = AddValue<CStringU, arg::TProperty, TRequired>();
        m_newName = AddValue<CStringU, arg::TNewName, TRequired>("new dotted name of the property");
        m_targets = DeclareTargets("objects whose property is renamed");
        m_overwrite = AddFlag<arg::TOverwrite>();
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        const CStringU& newName = m_newName->GetValue();
        gRequireValidPropertyName(name);
        gRequireValidPropertyName(newName);
        const TObjects objects = m_targets.Resolve();
        for (const auto& object : objects) {
            gRequireProperty(*object, name);
            // Renaming to the same name still requires the property to exist on each target but
            // skips the free-name check.
            if (newName != name)
                gRequireNewName(*object, newName, m_overwrite->GetValue());
        }
        // A rename to the same name succeeds here without a writability check or a TCore call.
        if (newName == name)
            return true;
        gRequireWritableObjects(objects);
        TCore::GetInstance().RenameProperty(objects, name, newName, m_overwrite->GetValue());
        return true;
    }

    std::shared_ptr<TStringArgument> m_name, m_newName;
    TObjectSetOptions m_targets;
    std::shared_ptr<TFlagArgument> m_overwrite;
};

// property copy -property P -newname P2 <from-object> <to-objects> ?-overwrite?
class TPropertyCopyCmd final : public TPropertyCmd<TPropertyCopyCmd> {
public:
    TPropertyCopyCmd() : TPropertyCmd("property", "copy", "__$$Translatable$$_Copy a property to objects.")
    {
        m_name = AddValue<CStringU, arg::TProperty, TRequired>();
        m_newName = AddValue<CStringU, arg::TNewName, TRequired>("dotted name of the copies");
        // No descriptions are passed for the -from... options, and the -to... options below are
        // declared with gDeclareObjectSet using their own tags.
        m_source = DeclareSingleObject<arg::TFromLibrary, arg::TFromCell, arg::TFromView>(nullptr, nullptr, nullptr);
        m_targets = gDeclareObjectSet<arg::TToLibraries, arg::TToCells, arg::TToViews>(*this, nullptr);
        m_overwrite = AddFlag<arg::TOverwrite>();
    }

private:
    bool DoExecute() override
    {
        const CStringU& name = m_name->GetValue();
        const CStringU& newName = m_newName->GetValue();
        gRequireValidPropertyName(name);
        gRequireValidPropertyName(newName);
        // The source is resolved and read before the targets, and its type and value are copied
        // out, so the targets receive the source's current type and value.
        const auto source = ResolveSingleObject(m_source, "source object");
        const auto property = gRequireProperty(*source, name, false);
        const TPropertyType type = property->GetType();
        const CStringU value = property->GetValue();
        const TObjects objects = m_targets.Resolve();
        for (const auto& object : objects) {
            // Only the same object under the same name is refused; copying onto the source under a
            // new name goes through the free-name check like any other target.
            if (object == source && newName == name)
                return Fail(
                    gFormat("property %s of %s cannot be copied onto itself", gQuoted(name), gObjectText(*object)));
            gRequireNewName(*object, newName, m_overwrite->GetValue());
        }
        gRequireWritableObjects(objects);
        // The copy is created as a new property through SetProperty, with the source's type and
        // value and the overwrite flag.
        TCore::GetInstance().SetProperty(objects, newName, type, value, m_overwrite->GetValue());
        return true;
    }

    std::shared_ptr<TStringArgument> m_name, m_newName;
    TSingleObjectOptions m_source;
    TObjectSetOptions m_targets;
    std::shared_ptr<TFlagArgument> m_overwrite;
};

// Each of the six commands is registered as its own instance.
void gRegisterPropertyCommands(TCommandRegistry& registry)
{
    registry.RegisterCommand(std::make_shared<TPropertyNewCmd>());
    registry.RegisterCommand(std::make_shared<TPropertyDeleteCmd>());
    registry.RegisterCommand(std::make_shared<TPropertyGetCmd>());
    registry.RegisterCommand(std::make_shared<TPropertySetCmd>());
    registry.RegisterCommand(std::make_shared<TPropertyRenameCmd>());
    registry.RegisterCommand(std::make_shared<TPropertyCopyCmd>());
}

} // namespace qor::cmd
