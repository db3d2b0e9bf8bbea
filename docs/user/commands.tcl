# Writes the command reference of the user guide as Markdown: every command
# with its options as "help" prints them. Run by the build with the output
# file in the environment variable CELLARIUM_DOC_OUT.
set out [open $env(CELLARIUM_DOC_OUT) w]
fconfigure $out -encoding utf-8
foreach line [split [help] "\n"] {
    if {[regexp {^(\S+) (\S+)\s} $line -> noun verb] && $noun ni {exit help}} {
        puts $out "### $noun $verb\n"
        puts $out "```"
        puts $out [string trimright [help $noun $verb]]
        puts $out "```\n"
    }
}
puts $out "### exit\n\nCloses the program in order: `exit ?returnCode?` (0 when not given).\n"
close $out
exit 0
