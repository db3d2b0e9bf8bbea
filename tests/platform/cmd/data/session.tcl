# A design session through the library commands, as a user would script it.
# The test sets ::root to an empty private folder and then compares every
# folder and file below it with session.expected.

set defs [file join $::root lib.defs]

# A new library definitions file, opened, with two libraries.
libdefs new -path $::root -name lib.defs
libdefs open -path $defs
library new -name alpha -path [file join $::root alpha] -tech reference
library new -name beta -path [file join $::root beta] -tech reference

# Cells and views: top places inv.
cell new -name inv -inlibrary alpha
cell new -name top -inlibrary alpha
view new -name symbol -incell {alpha inv} -type symbol
view new -name schematic -incell {alpha inv} -type schematic
view new -name schematic -incell {alpha top} -type schematic
set placed [open [file join $::root alpha top schematic .cellarium-instances] w]
puts $placed "alpha inv symbol"
close $placed

# Copy top with its hierarchy into beta; the copies place the copies.
cell copy -cells {{alpha top}} -tolibrary beta -hierarchy -replaceinstances -incopiedcells

# Rename the copy, updating the instances that place it.
cell rename -cell {beta top} -newname chip -replaceinstances -inlibraries beta

# Categories (members are plain names in the category's library) and properties.
category new -name logic -inlibrary beta -addcells inv
category add -intocategory {beta logic} -cellnames chip
property new -name owner -type string -value alice -incells {{beta chip}}
property new -name sim.runs -type {integer} -value 12 -inlibraries beta
property set -property owner -value bob -incells {{beta chip}}

# Deletes: a view of the copy, then the whole first library under a new name.
view delete -views {{beta inv schematic}}
library rename -library alpha -newname gamma
library delete -libraries gamma
