# The layer rule's own test: a small tree with includes of every form the
# compiler takes, upward ones planted among them. The rule passes the tree
# without the plants and names each plant, and only those, once they are in.
#   cmake -DCHECK=<CheckLayers.cmake> -DROOM=<empty folder of its own> -P CheckLayersTest.cmake
if(NOT CHECK OR NOT ROOM)
  message(FATAL_ERROR "CheckLayersTest: CHECK and ROOM are needed")
endif()
set(tree "${ROOM}/tree")
file(REMOVE_RECURSE "${tree}")
set(layers "base,app/commands,app/frame,app")

function(plant path)
  string(REPLACE ";" "\n" lines "${ARGN}")
  file(WRITE "${tree}/${path}" "${lines}\n")
endfunction()

function(check expect_pass what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYERS=${layers} -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expect_pass AND NOT code EQUAL 0)
    message(FATAL_ERROR "${what}: the rule failed a tree whose includes point down:\n${said}")
  endif()
  if(NOT expect_pass AND code EQUAL 0)
    message(FATAL_ERROR "${what}: the rule passed upward includes:\n${said}")
  endif()
  set(said "${said}" PARENT_SCOPE)
endfunction()

# Includes that point down, sideways, beside the file or out of the tree.
plant(base/Base.h "#pragma once" "#include \"base/Other.h\"" "#include <vector>")
plant(base/Other.h "#pragma once")
plant(base/Base.cpp "#include \"Base.h\"" "#include \"../base/Other.h\"" "#include \"../../elsewhere/Outside.h\"")
plant(app/commands/Ids.h "#pragma once" "#include <base/Base.h>")
plant(app/frame/Frame.h "#pragma once" "#include \"app/commands/Ids.h\"" "#include \"../commands/Ids.h\""
      "#include \"Beside.hpp\"")
plant(app/frame/Beside.hpp "#pragma once" "  #  include <base/Other.h>")
plant(app/Main.cpp "#include \"app/frame/Frame.h\"" "#include \"frame/Frame.h\"")
check(TRUE "down only")

# The upward includes: one of each form.
set(plants
  "base/Relative.cpp (base) includes app/frame/Frame.h (app/frame)"
  "app/commands/Sibling.cpp (app/commands) includes app/frame/Frame.h (app/frame)"
  "base/Angle.cpp (base) includes app/commands/Ids.h (app/commands)"
  "base/Planted.hpp (base) includes app/Main.cpp (app)"
  "app/commands/Deep.cxx (app/commands) includes app/frame/Beside.hpp (app/frame)")
plant(base/Relative.cpp "#include \"base/Base.h\"" "#include \"../app/frame/Frame.h\"")
plant(app/commands/Sibling.cpp "#include \"../frame/Frame.h\"")
plant(base/Angle.cpp "# include <app/commands/Ids.h>")
plant(base/Planted.hpp "#pragma once" "#include \"app/Main.cpp\"")
plant(app/commands/Deep.cxx "#include \"./../../app/frame/Beside.hpp\"")
check(FALSE "planted")
foreach(expected IN LISTS plants)
  string(FIND "${said}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the rule did not name '${expected}':\n${said}")
  endif()
endforeach()
string(REGEX MATCHALL "\\) includes [^\n]* \\(" named "${said}")
list(LENGTH named count)
list(LENGTH plants planted)
if(NOT count EQUAL planted)
  message(FATAL_ERROR "the rule named ${count} includes, not the ${planted} planted:\n${said}")
endif()
message(STATUS "The rule names each of the ${planted} upward includes and passes the rest")
