# Turns one Markdown page into a standalone HTML page with cmark.
#   cmake -DCMARK=... -DINPUT=page.md [-DINSERT=commands.md] -DOUTPUT=page.html -P render.cmake
# INSERT, when given, replaces the line "<!-- commands -->" of the page.
file(READ "${INPUT}" text)
if(INSERT)
  file(READ "${INSERT}" inserted)
  string(REPLACE "<!-- commands -->" "${inserted}" text "${text}")
endif()
get_filename_component(name "${OUTPUT}" NAME_WE)
set(markdown "${OUTPUT}.md")
file(WRITE "${markdown}" "${text}")
execute_process(COMMAND "${CMARK}" --to html "${markdown}" OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmark failed on ${INPUT}")
endif()
string(REGEX MATCH "^# ([^\n]*)" heading "${text}")
set(title "${CMAKE_MATCH_1}")
file(WRITE "${OUTPUT}.tmp" "<!DOCTYPE html>
<html lang=\"en\"><head><meta charset=\"utf-8\"><title>${title}</title>
<style>
body { font-family: sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
code, pre { font-family: monospace; } pre { background: #f4f4f4; padding: .6em; overflow-x: auto; }
table { border-collapse: collapse; } td, th { border: 1px solid #ccc; padding: .2em .6em; text-align: left; }
</style></head><body>
${body}</body></html>
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${markdown}")
