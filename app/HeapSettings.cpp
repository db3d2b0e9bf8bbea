// The program's heap. A large design is tens of thousands of small objects
// made at once (libraries, cells, rows of the panes); on a heap of 4 KiB
// pages every new page costs the kernel a fault, which made up a fifth of an
// open. Huge pages, where the system allows them, take that cost away.
// jemalloc reads this setting when it starts.

extern "C" {
// NOLINTNEXTLINE: the name is the one jemalloc looks for
const char* malloc_conf = "thp:always,metadata_thp:always,narenas:1";
}
