#pragma once
// The "property" commands: typed properties of libraries, cells and views,
// named by dotted paths ("sim.corner"). The objects are named by kind:
// -inlibraries {L ...}, -incells {{L C} ...}, -inviews {{L C V} ...} (the
// prefixes "to" and, for one source object, "from" likewise).
//
//   property new -name P -type T -value V <in-objects> ?-overwrite?
//   property set -property P -value V <in-objects>
//   property get -property P (-inlibrary L | -incell {L C} | -inview {L C V})
//   property delete -properties {P ...} <in-objects>
//   property rename -property P -newname P2 <in-objects> ?-overwrite?
//   property copy -property P -newname P2 <from-object> <to-objects> ?-overwrite?
//
// T is one of the thirteen type names ("integer", "integer range", ...).
// Results: "property get" returns the value; the others return an empty
// result on success. Every target is checked before any changes: a missing
// object or property, an existing name without -overwrite, a value invalid
// for the property's type or a read-only object fails the command with a
// message naming the object and the reason, and nothing changes. So when
// "property set" fails, the value was not set anywhere.

namespace qor::cmd {

class TCommandRegistry;

/// @brief Registers property new, delete, get, set, rename and copy, in that
/// order.
void gRegisterPropertyCommands(TCommandRegistry& registry);

} // namespace qor::cmd
