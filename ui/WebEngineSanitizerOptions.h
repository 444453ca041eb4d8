#pragma once

// For a program that loads Qt WebEngine into its own process (the command line's browser
// reading, the tests of the category browser and of the browser fallback). Include it in exactly
// one source file of that program: it defines the sanitizer runtime's hooks.
//
// The engine's own code (Chromium inside Qt WebEngine, not built with the sanitizers) frees one
// of its objects with a mismatched size when a page is destroyed, and leaves objects of its own,
// and of the font library it drives, behind at exit. Those findings are not this program's; every
// other check stays on, leaks from any other code included.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
#endif
