/*
 * Gives each option its own tag type, which holds the word and the help text as static constexpr
 * members. Such members are implicitly inline, so every file that includes this header sees the
 * same constants without a separate definition. A command passes the tag as a template argument of
 * AddValue, and messages use the same tag for the word, as dmfile open does for -libfiles. The
 * second part of each description is the value hint: "flag" for a switch, "<string>" for one word,
 * "<string list>" for a Tcl list and "<pair list>" for a list of pairs.
 */
#pragma once
// The option words of the library commands, in one place. The command
// declarations and the command-text generators both take their words from
// here, so a generated text always uses the word the command parses.
//
// Each tag carries mfcName (the word without its dash) and mfcDescription
// (help text and value hint). Declare an argument with a tag:
//     m_name = AddValue<CStringU, arg::TName, TRequired>();
// and format its option in a generated text from the same tag:
//     gFormat(" -%s", arg::TName::mfcName.GetWord())
// A declaration may give its own help text for a tag whose general text does
// not fit (AddValue<...>("name of the new cell")).

#include "platform/cmd/ArgumentName.h"

namespace qor::cmd::arg {
// ---- the implicit help flag of every command ----
struct THelp {
    // The help flag has a tag like any option, so help output and parsing share the word "help".
    static constexpr TArgumentName mfcName{"help"};
    static constexpr TArgumentDescription mfcDescription{"show this help", "flag"};
};

// ---- flags ----
struct TManage {
    // The library command's usage lists -manage for new and copy, and its header says the flag is
    // refused there.
    static constexpr TArgumentName mfcName{"manage"};
    static constexpr TArgumentDescription mfcDescription{"put the new objects under version control", "flag"};
};
// Like every switch in this group, it carries the hint "flag" and not a value placeholder such as
// "<string>".
struct TKeepLock {
    static constexpr TArgumentName mfcName{"keeplock"};
    static constexpr TArgumentDescription mfcDescription{"keep the repository locks after the operation", "flag"};
};
// Taken by library copy and rename in the library command's usage.
struct TOverwrite {
    static constexpr TArgumentName mfcName{"overwrite"};
    static constexpr TArgumentDescription mfcDescription{"replace objects that already exist", "flag"};
};
// Its text concerns local changes that would be lost, which sets it apart from -overwrite, whose
// text concerns objects that already exist.
struct TForce {
    static constexpr TArgumentName mfcName{"force"};
    static constexpr TArgumentDescription mfcDescription{"go on even where local changes would be lost", "flag"};
};
// In library copy and rename it may be followed by -inlibraries, which limits the libraries whose
// instances are updated.
struct TReplaceInstances {
    static constexpr TArgumentName mfcName{"replaceinstances"};
    static constexpr TArgumentDescription mfcDescription{"update the instances of the objects to their new names",
                                                         "flag"};
};
// Listed for library delete, next to -preserveinstantiated, whose text says to keep objects that
// are still instantiated.
struct TDeleteInstances {
    static constexpr TArgumentName mfcName{"deleteinstances"};
    static constexpr TArgumentDescription mfcDescription{"delete the instances of the deleted objects", "flag"};
};
// Used by library delete; the word the user types is "preserveinstantiated", whatever the type is
// called.
struct TPreserveIntantiated {
    static constexpr TArgumentName mfcName{"preserveinstantiated"};
    static constexpr TArgumentDescription mfcDescription{"keep objects that are still instantiated", "flag"};
};
// In library delete and copy, -skiplibraries appears only inside this flag's brackets, where it
// names the libraries the hierarchy leaves out.
struct THierarchy {
    static constexpr TArgumentName mfcName{"hierarchy"};
    static constexpr TArgumentDescription mfcDescription{"include the hierarchy below the objects", "flag"};
};
// A flag counterpart of -inlibraries at cell level: its text limits instance updates to the copied
// cells themselves.
struct TInCopiedCells {
    static constexpr TArgumentName mfcName{"incopiedcells"};
    static constexpr TArgumentDescription mfcDescription{"update instances only inside the copied cells", "flag"};
};
// The same limit as -incopiedcells, one level down, for copied views.
struct TInCopiedViews {
    static constexpr TArgumentName mfcName{"incopiedviews"};
    static constexpr TArgumentDescription mfcDescription{"update instances only inside the copied views", "flag"};
};

// ---- values ----
struct TDescriptionMsg {
    // One tag serves both as a description and as a log message, so commands that want either one
    // share the word "description".
    static constexpr TArgumentName mfcName{"description"};
    static constexpr TArgumentDescription mfcDescription{"description or log message", "<string>"};
};
struct TVersion {
    static constexpr TArgumentName mfcName{"version"};
    static constexpr TArgumentDescription mfcDescription{"version of the object", "<string>"};
};
// Its general help is just "name"; library new takes the new library's name through this word, and
// a declaration may give a fuller text.
struct TName {
    static constexpr TArgumentName mfcName{"name"};
    static constexpr TArgumentDescription mfcDescription{"name", "<string>"};
};
// library copy and rename take -newname for the single-object form; rename's -librarymaps names
// many libraries at once instead.
struct TNewName {
    static constexpr TArgumentName mfcName{"newname"};
    static constexpr TArgumentDescription mfcDescription{"new name", "<string>"};
};
// Its text adds one suffix to the names of all the copies, so it can cover many objects where
// -newname covers one.
struct TSuffix {
    static constexpr TArgumentName mfcName{"suffix"};
    static constexpr TArgumentDescription mfcDescription{"suffix added to the names of the copies", "<string>"};
};
// library new and copy take the folder of the library through this word.
struct TPath {
    static constexpr TArgumentName mfcName{"path"};
    static constexpr TArgumentDescription mfcDescription{"path on disk", "<string>"};
};
// Used by library delete, copy, rename and replaceinstances; only in replaceinstances does the
// usage leave it unbracketed.
struct TInLibraries {
    static constexpr TArgumentName mfcName{"inlibraries"};
    static constexpr TArgumentDescription mfcDescription{"libraries in which instances are updated", "<string list>"};
};
// In library delete and copy it sits under -hierarchy.
struct TSkipLibraries {
    static constexpr TArgumentName mfcName{"skiplibraries"};
    static constexpr TArgumentDescription mfcDescription{"libraries left out of the hierarchy", "<string list>"};
};
struct TToLibrary {
    static constexpr TArgumentName mfcName{"tolibrary"};
    static constexpr TArgumentDescription mfcDescription{"destination library", "<string>"};
};
// -tolibrary takes one name and -tocell a {library cell} list, which is why their hints differ.
struct TToCell {
    static constexpr TArgumentName mfcName{"tocell"};
    static constexpr TArgumentDescription mfcDescription{"destination cell {library cell}", "<string list>"};
};
// library new takes it with one of the values reference, attach or local, and may add
// -techlibrary.
struct TTech {
    static constexpr TArgumentName mfcName{"tech"};
    static constexpr TArgumentDescription mfcDescription{"technology mode: reference, attach or local", "<string>"};
};
struct TTechLibrary {
    static constexpr TArgumentName mfcName{"techlibrary"};
    static constexpr TArgumentDescription mfcDescription{"technology library", "<string>"};
};
// Bare words such as "type" and "value" say little alone, so a declaration may pass its own help
// text to AddValue.
struct TType {
    static constexpr TArgumentName mfcName{"type"};
    static constexpr TArgumentDescription mfcDescription{"type", "<string>"};
};
struct TValue {
    static constexpr TArgumentName mfcName{"value"};
    static constexpr TArgumentDescription mfcDescription{"value", "<string>"};
};
// -property names one property and -properties a list of them, by the same plural rule as -cell
// and -cells.
struct TProperty {
    static constexpr TArgumentName mfcName{"property"};
    static constexpr TArgumentDescription mfcDescription{"property name", "<string>"};
};
struct TProperties {
    static constexpr TArgumentName mfcName{"properties"};
    static constexpr TArgumentDescription mfcDescription{"property names", "<string list>"};
};
// Not TCategory: that is the model's category (qor::core::TCategory).
struct TCategoryArg {
    static constexpr TArgumentName mfcName{"category"};
    static constexpr TArgumentDescription mfcDescription{"category {library category}", "<string list>"};
};
// Each element is itself a {library category} list, as with -cells.
struct TCategories {
    static constexpr TArgumentName mfcName{"categories"};
    static constexpr TArgumentDescription mfcDescription{"categories, each {library category}", "<string list>"};
};
// Both this tag and -fromcategory name one category as {library category}: this one receives the
// members, the other gives them up.
struct TIntoCategory {
    static constexpr TArgumentName mfcName{"intocategory"};
    static constexpr TArgumentDescription mfcDescription{"category that receives the members {library category}",
                                                         "<string list>"};
};
struct TFromCategory {
    static constexpr TArgumentName mfcName{"fromcategory"};
    static constexpr TArgumentDescription mfcDescription{"category that loses the members {library category}",
                                                         "<string list>"};
};
// -addcells and -addcategories name the members a new category starts with.
struct TAddCells {
    static constexpr TArgumentName mfcName{"addcells"};
    static constexpr TArgumentDescription mfcDescription{"cells to add to the new category", "<string list>"};
};
struct TAddCategories {
    static constexpr TArgumentName mfcName{"addcategories"};
    static constexpr TArgumentDescription mfcDescription{"categories to add to the new category", "<string list>"};
};
// Takes plain member names, not {library cell} lists, hence "names" in the word; the value is
// still a list.
struct TCellNames {
    static constexpr TArgumentName mfcName{"cellnames"};
    static constexpr TArgumentDescription mfcDescription{"names of member cells", "<string list>"};
};
struct TCategoryNames {
    static constexpr TArgumentName mfcName{"categorynames"};
    static constexpr TArgumentDescription mfcDescription{"names of member categories", "<string list>"};
};
// -viewstocopy picks views by name, while -viewtypestocopy picks them by view type.
struct TViewsToCopy {
    static constexpr TArgumentName mfcName{"viewstocopy"};
    static constexpr TArgumentDescription mfcDescription{"views to copy below the cells", "<string list>"};
};
struct TViewTypesToCopy {
    static constexpr TArgumentName mfcName{"viewtypestocopy"};
    static constexpr TArgumentDescription mfcDescription{"view types to copy below the cells", "<string list>"};
};
// In library rename it replaces -library and -newname: each pair maps an existing library to its
// new name, e.g. {{a a2} {b b2}}.
struct TLibraryMaps {
    static constexpr TArgumentName mfcName{"librarymaps"};
    static constexpr TArgumentDescription mfcDescription{"pairs {library newname}", "<pair list>"};
};
// The first half of each pair is itself a {library cell} list, e.g. {{lib inv} inv2}.
struct TCellMaps {
    static constexpr TArgumentName mfcName{"cellmaps"};
    static constexpr TArgumentDescription mfcDescription{"pairs {{library cell} newname}", "<pair list>"};
};
// As -cellmaps with three names in the first half: {{lib inv sch} sch2}.
struct TViewMaps {
    static constexpr TArgumentName mfcName{"viewmaps"};
    static constexpr TArgumentDescription mfcDescription{"pairs {{library cell view} newname}", "<pair list>"};
};
// The second half renames both cell and view: {{lib inv sch} {inv2 sch2}}.
struct TCellViewMaps {
    static constexpr TArgumentName mfcName{"cellviewmaps"};
    static constexpr TArgumentDescription mfcDescription{"pairs {{library cell view} {newcell newview}}",
                                                         "<pair list>"};
};
// library replaceinstances takes pairs such as {{old new}} to point instances of one library at
// another.
struct TLibPairs {
    static constexpr TArgumentName mfcName{"libpairs"};
    static constexpr TArgumentDescription mfcDescription{"pairs {from to} of libraries", "<pair list>"};
};
// In library replaceinstances each element pairs two {lib cell} lists, as in {{{lib a} {lib b}}}.
struct TCellPairs {
    static constexpr TArgumentName mfcName{"cellpairs"};
    static constexpr TArgumentDescription mfcDescription{"pairs {from to} of cells", "<pair list>"};
};
// As -cellpairs with three names on each side: {{{lib a sch} {lib b sch}}}.
struct TViewPairs {
    static constexpr TArgumentName mfcName{"viewpairs"};
    static constexpr TArgumentDescription mfcDescription{"pairs {from to} of views", "<pair list>"};
};
struct TNameAlias {
    static constexpr TArgumentName mfcName{"namealias"};
    static constexpr TArgumentDescription mfcDescription{"library name (alias) of a definition", "<string>"};
};
// Takes a single two-element list, so its hint is "<string list>"; "<pair list>" is for lists that
// hold many pairs.
struct TItemPair {
    static constexpr TArgumentName mfcName{"itempair"};
    static constexpr TArgumentDescription mfcDescription{"two members {first second} to exchange", "<string list>"};
};

// ---- working copies ----
struct TVcsType {
    // Its text names svn and sos as the values.
    static constexpr TArgumentName mfcName{"vcstype"};
    static constexpr TArgumentDescription mfcDescription{"version control: svn or sos", "<string>"};
};
struct TUrl {
    static constexpr TArgumentName mfcName{"url"};
    static constexpr TArgumentDescription mfcDescription{"repository URL", "<string>"};
};
struct TUserName {
    static constexpr TArgumentName mfcName{"username"};
    static constexpr TArgumentDescription mfcDescription{"user name for the repository", "<string>"};
};
struct TServer {
    static constexpr TArgumentName mfcName{"server"};
    static constexpr TArgumentDescription mfcDescription{"server name", "<string>"};
};
struct TProject {
    static constexpr TArgumentName mfcName{"project"};
    static constexpr TArgumentDescription mfcDescription{"project name", "<string>"};
};

// ---- objects named by kind, with the prefixes "in", "to" and "from" ----
struct TLibrary {
    // A library is named by one word, so its hint is "<string>"; cells and views need lists.
    static constexpr TArgumentName mfcName{"library"};
    static constexpr TArgumentDescription mfcDescription{"the library", "<string>"};
};
// library delete takes its libraries through this word as one Tcl list.
struct TLibraries {
    static constexpr TArgumentName mfcName{"libraries"};
    static constexpr TArgumentDescription mfcDescription{"the libraries", "<string list>"};
};
// A cell is named as {library cell}, two words in one list; -cells takes a list of such lists.
struct TCell {
    static constexpr TArgumentName mfcName{"cell"};
    static constexpr TArgumentDescription mfcDescription{"the cell {library cell}", "<string list>"};
};
struct TCells {
    static constexpr TArgumentName mfcName{"cells"};
    static constexpr TArgumentDescription mfcDescription{"the cells, each {library cell}", "<string list>"};
};
struct TView {
    static constexpr TArgumentName mfcName{"view"};
    static constexpr TArgumentDescription mfcDescription{"the view {library cell view}", "<string list>"};
};
// view open declares it as a required list of string triples, each {library cell view}.
struct TViews {
    static constexpr TArgumentName mfcName{"views"};
    static constexpr TArgumentDescription mfcDescription{"the views, each {library cell view}", "<string list>"};
};
// The file tags carry "<string list>" because each element holds the container names followed by
// the file name.
struct TLibFile {
    static constexpr TArgumentName mfcName{"libfile"};
    static constexpr TArgumentDescription mfcDescription{"the file of a library", "<string list>"};
};
// dmfile open replaces this general text with its own help, "files of libraries, each {library
// file}".
struct TLibFiles {
    static constexpr TArgumentName mfcName{"libfiles"};
    static constexpr TArgumentDescription mfcDescription{"the files of libraries", "<string list>"};
};
struct TCellFile {
    static constexpr TArgumentName mfcName{"cellfile"};
    static constexpr TArgumentDescription mfcDescription{"the file of a cell", "<string list>"};
};
// dmfile open gives its own help here too, which shows the {library cell file} shape.
struct TCellFiles {
    static constexpr TArgumentName mfcName{"cellfiles"};
    static constexpr TArgumentDescription mfcDescription{"the files of cells", "<string list>"};
};
struct TViewFile {
    static constexpr TArgumentName mfcName{"viewfile"};
    static constexpr TArgumentDescription mfcDescription{"the file of a view", "<string list>"};
};
struct TViewFiles {
    static constexpr TArgumentName mfcName{"viewfiles"};
    static constexpr TArgumentDescription mfcDescription{"the files of views", "<string list>"};
};
// The "in" tags name where objects are looked for; their texts begin with "objects in:" to say so.
struct TInLibrary {
    static constexpr TArgumentName mfcName{"inlibrary"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the library", "<string>"};
};
struct TInCell {
    static constexpr TArgumentName mfcName{"incell"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the cell {library cell}", "<string list>"};
};
struct TInCells {
    static constexpr TArgumentName mfcName{"incells"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the cells, each {library cell}", "<string list>"};
};
struct TInView {
    static constexpr TArgumentName mfcName{"inview"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the view {library cell view}", "<string list>"};
};
struct TInViews {
    static constexpr TArgumentName mfcName{"inviews"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the views, each {library cell view}",
                                                         "<string list>"};
};
struct TInLibFile {
    static constexpr TArgumentName mfcName{"inlibfile"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the file of a library", "<string list>"};
};
struct TInLibFiles {
    static constexpr TArgumentName mfcName{"inlibfiles"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the files of libraries", "<string list>"};
};
struct TInCellFile {
    static constexpr TArgumentName mfcName{"incellfile"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the file of a cell", "<string list>"};
};
struct TInCellFiles {
    static constexpr TArgumentName mfcName{"incellfiles"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the files of cells", "<string list>"};
};
struct TInViewFile {
    static constexpr TArgumentName mfcName{"inviewfile"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the file of a view", "<string list>"};
};
struct TInViewFiles {
    static constexpr TArgumentName mfcName{"inviewfiles"};
    static constexpr TArgumentDescription mfcDescription{"objects in: the files of views", "<string list>"};
};
// The "to" tags name destinations; each plural form takes one element per destination.
struct TToLibraries {
    static constexpr TArgumentName mfcName{"tolibraries"};
    static constexpr TArgumentDescription mfcDescription{"destination libraries", "<string list>"};
};
struct TToCells {
    static constexpr TArgumentName mfcName{"tocells"};
    static constexpr TArgumentDescription mfcDescription{"destination cells, each {library cell}", "<string list>"};
};
struct TToView {
    static constexpr TArgumentName mfcName{"toview"};
    static constexpr TArgumentDescription mfcDescription{"destination view {library cell view}", "<string list>"};
};
struct TToViews {
    static constexpr TArgumentName mfcName{"toviews"};
    static constexpr TArgumentDescription mfcDescription{"destination views, each {library cell view}",
                                                         "<string list>"};
};
struct TToLibFile {
    static constexpr TArgumentName mfcName{"tolibfile"};
    static constexpr TArgumentDescription mfcDescription{"destination file of a library", "<string list>"};
};
struct TToLibFiles {
    static constexpr TArgumentName mfcName{"tolibfiles"};
    static constexpr TArgumentDescription mfcDescription{"destination files of libraries", "<string list>"};
};
struct TToCellFile {
    static constexpr TArgumentName mfcName{"tocellfile"};
    static constexpr TArgumentDescription mfcDescription{"destination file of a cell", "<string list>"};
};
struct TToCellFiles {
    static constexpr TArgumentName mfcName{"tocellfiles"};
    static constexpr TArgumentDescription mfcDescription{"destination files of cells", "<string list>"};
};
struct TToViewFile {
    static constexpr TArgumentName mfcName{"toviewfile"};
    static constexpr TArgumentDescription mfcDescription{"destination file of a view", "<string list>"};
};
struct TToViewFiles {
    static constexpr TArgumentName mfcName{"toviewfiles"};
    static constexpr TArgumentDescription mfcDescription{"destination files of views", "<string list>"};
};
// The "from" tags mirror the "to" tags, with source in place of destination, from a single library
// down to view files.
struct TFromLibrary {
    static constexpr TArgumentName mfcName{"fromlibrary"};
    static constexpr TArgumentDescription mfcDescription{"source library", "<string>"};
};
struct TFromLibraries {
    static constexpr TArgumentName mfcName{"fromlibraries"};
    static constexpr TArgumentDescription mfcDescription{"source libraries", "<string list>"};
};
struct TFromCell {
    static constexpr TArgumentName mfcName{"fromcell"};
    static constexpr TArgumentDescription mfcDescription{"source cell {library cell}", "<string list>"};
};
struct TFromCells {
    static constexpr TArgumentName mfcName{"fromcells"};
    static constexpr TArgumentDescription mfcDescription{"source cells, each {library cell}", "<string list>"};
};
struct TFromView {
    static constexpr TArgumentName mfcName{"fromview"};
    static constexpr TArgumentDescription mfcDescription{"source view {library cell view}", "<string list>"};
};
struct TFromViews {
    static constexpr TArgumentName mfcName{"fromviews"};
    static constexpr TArgumentDescription mfcDescription{"source views, each {library cell view}", "<string list>"};
};
struct TFromLibFile {
    static constexpr TArgumentName mfcName{"fromlibfile"};
    static constexpr TArgumentDescription mfcDescription{"source file of a library", "<string list>"};
};
struct TFromLibFiles {
    static constexpr TArgumentName mfcName{"fromlibfiles"};
    static constexpr TArgumentDescription mfcDescription{"source files of libraries", "<string list>"};
};
struct TFromCellFile {
    static constexpr TArgumentName mfcName{"fromcellfile"};
    static constexpr TArgumentDescription mfcDescription{"source file of a cell", "<string list>"};
};
struct TFromCellFiles {
    static constexpr TArgumentName mfcName{"fromcellfiles"};
    static constexpr TArgumentDescription mfcDescription{"source files of cells", "<string list>"};
};
struct TFromViewFile {
    static constexpr TArgumentName mfcName{"fromviewfile"};
    static constexpr TArgumentDescription mfcDescription{"source file of a view", "<string list>"};
};
// Keeps the element shape of -viewfiles: {library cell view file} for each source file.
struct TFromViewFiles {
    static constexpr TArgumentName mfcName{"fromviewfiles"};
    static constexpr TArgumentDescription mfcDescription{"source files of views", "<string list>"};
};

} // namespace qor::cmd::arg
