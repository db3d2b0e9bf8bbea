#pragma once
// The "library" command: libraries of the open design.
//
//   library new -name NAME -path FOLDER [-tech reference|attach|local]
//               [-techlibrary LIB] [-manage]
//   library delete -libraries {LIB ...} [-hierarchy [-skiplibraries {LIB ...}]]
//               [-deleteinstances] [-preserveinstantiated] [-inlibraries {LIB ...}]
//   library copy -library LIB -newname NAME -path FOLDER [-hierarchy
//               [-skiplibraries {LIB ...}]] [-replaceinstances [-inlibraries {LIB ...}]]
//               [-overwrite] [-manage]
//   library rename (-library LIB -newname NAME | -librarymaps {{LIB NAME} ...})
//               [-replaceinstances [-inlibraries {LIB ...}]] [-overwrite]
//   library replaceinstances -inlibraries {LIB ...} [-libpairs {{FROM TO} ...}]
//               [-cellpairs {{{lib cell} {lib cell}} ...}]
//               [-viewpairs {{{lib cell view} {lib cell view}} ...}]
//
// Every name is checked and every object looked up before anything changes;
// a read-only library is refused. The changing verbs return an empty result.
// The technology choice is checked (and the technology library's name) but
// not stored: the design model keeps no technology data. Version control is
// not part of this command set yet, so -manage is refused.

namespace qor::cmd {

class TCommandRegistry;

/// @brief Registers the library verbs in the order of the command list:
/// new, delete, replaceinstances, copy, rename.
void gRegisterLibraryCommands(TCommandRegistry& registry);

} // namespace qor::cmd
