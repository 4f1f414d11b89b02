// Preloaded (LD_PRELOAD) into the processes of the sanitizer test run and of
// the valgrind run: a dlclose() that unloads nothing, so every shared library
// stays mapped until the process ends. Both tools look for leaks at exit; a
// library unloaded before then (the GL driver when the window goes, the X and
// Wayland libraries SDL loads and drops at run time) takes its globals with
// it, so the memory they pointed to looks lost, and the allocating frames
// have no name ("<unknown module>"), so it could neither be told apart from
// the game's own memory nor suppressed by library. With the library still
// mapped, memory it keeps through its own globals is reachable again, and what
// it really leaks carries its name for the suppression files. The game's own
// code lives in the executable and is checked exactly as before.
extern "C" int dlclose(void*)
{
    return 0;
}
